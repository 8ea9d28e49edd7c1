// ColorController: one colour group of a model — the cubes still to paint, the group's part of
// the save record, the restore of painted cubes, recolouring, the zoom-dependent number view,
// the batched merging of painted cubes and the group's drawing states (numbers, far view,
// complete, rebuild). Does not handle touches or choose colours: the painting controller does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "game/persistence/JsonData.h"

namespace engine {
class LODGroup;
class Mesh;
class SceneObject;
}  // namespace engine

namespace tessera {

class ColorButtonController;
class CubeController;

class ColorController : public engine::Component {
 public:
  static constexpr int REBUILD_BATCH_SIZE = 150;
  static constexpr int DEFAULT_COMBINE_MESH_COUNT = 50;  // used when there is no game state
  static constexpr const char* LOD_OBJECT = "LODObject";
  static constexpr const char* LOD_OBJECT_ORG = "LODObjectOrg";
  static constexpr const char* NEW_MESH = "newMesh";

  engine::Ref<ColorButtonController> thisColorBtnController;
  int cubeRemain = 0;
  engine::Color originalColor{0, 0, 0, 0};
  engine::Color currentColor{0, 0, 0, 0};
  int colorIndex = 0;
  bool showRemain = false;
  std::vector<engine::Ref<CubeController>> coloredObject;
  std::vector<engine::Ref<CubeController>> listCubeRemains;
  std::vector<engine::Ref<CubeController>> cubeRebuilds;
  std::vector<engine::Ref<engine::SceneObject>> tempMeshObjects;
  std::vector<int> paintedObject;
  bool first = true;
  bool startCombineMesh = false;
  int count = 0;
  int rebuildCount = 0;
  int combineMeshCount = 0;
  int cubeCount = 0;
  int originalCubeCount = 0;
  bool bePainted = false;
  ColoredObject currentColoredObject;
  bool isActiveLOD = true;
  engine::Ref<engine::LODGroup> lodGroup;

  // Restore from the group's save entry; runs before the group is first enabled.
  void LoadData(const ColoredObject& coloredObj);
  // The same in steps, so that a large restore can be spread over frames: BeginLoadData does
  // everything but showing the painted cubes (a group painted to the end is finished at once),
  // then each LoadDataStep shows up to maxCubes of them; true once the group is restored.
  void BeginLoadData(const ColoredObject& coloredObj);
  bool LoadDataStep(size_t maxCubes);
  // Painted cubes that LoadDataStep has still to show.
  [[nodiscard]] size_t CubesToRestore() const { return restoreCubes_.size() - restoreNext_; }
  // Shows the whole group in colorChange, or in originalColor when isOriginal.
  void ChangeColor(bool isOriginal, const engine::Color& colorChange);
  // One cube of this group has been painted.
  void RemoveFromList(CubeController* objectRemove, bool isLoadData, bool checkCombineMesh);
  // Makes this the group that updates the badge; returns the cubes still to paint.
  int ShowRemain();
  // Cubes of the group, and how many of them are painted (for the palette's progress ring).
  [[nodiscard]] int TotalCubes() const { return originalCubeCount; }
  [[nodiscard]] int PaintedCubes() const {
    return std::max(0, originalCubeCount - static_cast<int>(listCubeRemains.size()));
  }
  // Tells the group's palette button how far the group is painted.
  void UpdateButtonProgress();
  // The first cube still to paint, or nullptr.
  [[nodiscard]] CubeController* CubeLeft() const;
  void ZoomIn();
  void ZoomOut();
  // Zoomed out no digits show: the far view of the selected colour carries its highlight. White
  // takes the tint away.
  void TintFarView(const engine::Color& color);

  // Mesh operations.
  engine::SceneObject* CombineMesh(const std::vector<engine::Ref<CubeController>>& objectCombine,
                                   bool isFullRender);
  void ReplaceMesh(bool replaceByLoad, bool removeFromPlayer);
  void ChangeMaterialAndColor(const engine::Color& colorChange, bool changeMaterial,
                              engine::SceneObject* objectChange);
  void CheckReplaceMesh();
  void StartRebuild();
  void EndRebuild();
  void RebuildCube(CubeController* cube);

  // Child index under the model root, which is the colour index and the save-entry index.
  [[nodiscard]] int GroupIndex() const;

  // Painted cubes are drawn by the group face mesh itself, through its paint, once the loader
  // has said where each cube's faces lie in it (cube c: vertices [start[c], start[c + 1])), so
  // that a nearly finished model draws no more than a fresh one. Without a layout painted cubes
  // show their own faces and merged meshes. With `cellOfQuad` (the face mesh merged into
  // rectangles, FaceRectangles) the face of vertices 4q..4q+3 is painted as cell cellOfQuad[q].
  void SetFaceMeshLayout(const std::shared_ptr<engine::Mesh>& mesh,
                         std::vector<uint32_t> cubeVertexStart,
                         std::vector<uint32_t> cellOfQuad = {});
  // Where cube `index`'s paint lies in the face mesh: vertex or cell numbers, one a face vertex
  // (unmerged) or one a face (merged). Empty for a cube it did not lay out.
  [[nodiscard]] std::vector<uint32_t> FaceMeshPaintSlots(int index) const;
  [[nodiscard]] bool PaintsInFaceMesh() const { return !faceMesh_.expired(); }
  // Shows `cube`'s faces painted in `color` (its alpha aside) in the group face mesh; false when
  // the group does not paint in place or the cube is not one it laid out.
  bool PaintInFaceMesh(const CubeController& cube, const engine::Color& color);

 protected:
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;

 private:
  // The group's entry in the model's save record, or nullptr when there is none.
  [[nodiscard]] ColoredObject* SaveEntry() const;
  void WriteBackSaveEntry();
  void RemoveFromRemains(CubeController* cube);
  void ForceLevel(int level);
  // While a whole group is recoloured or restored, the face-mesh paint of its cubes is gathered
  // and written at once (FlushFaceMeshPaint), in the order it was asked for.
  void BeginFaceMeshPaint() { batchPaint_ = true; }
  void FlushFaceMeshPaint();

  engine::Connection zoomIn_;
  engine::Connection zoomOut_;
  engine::Connection rebuild_;
  engine::Connection endRebuild_;
  // While true, RemoveFromList only marks cubes; the restore removes them all in one pass.
  bool deferRemoval_ = false;
  // The painted cubes of a restore in steps, and how many of them are shown.
  std::vector<engine::Ref<CubeController>> restoreCubes_;
  size_t restoreNext_ = 0;
  bool remainHintsReady_ = false;
  bool batchPaint_ = false;
  std::vector<uint32_t> pendingPaint_;
  engine::Color pendingPaintColor_;
  std::weak_ptr<engine::Mesh> faceMesh_;
  std::vector<uint32_t> cubeVertexStart_;
  std::vector<uint32_t> cellOfQuad_;
};

}  // namespace tessera
