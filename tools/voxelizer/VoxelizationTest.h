// VoxelizationTest: the authoring tool that turns a textured source mesh (the first child of its
// object, with a renderer and a mesh collider) into a cube model in the layout the game loads. When
// its object is active it switches the game around it off, scans the source with rays from six
// sides in its first frame, colours and groups every cube, and then in frame tasks strips hidden
// faces, builds each group's meshes and level-of-detail objects, lays the ground plate and
// partitions the groups into blocks. Finally the model is saved as a model asset.
// Does not import files (see MeshImporter) and does not draw.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/math/Color.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/model/ColorList.h"
#include "game/model/ModelAsset.h"
#include "voxelizer/CubePositionIndex.h"
#include "voxelizer/GridModel.h"
#include "voxelizer/SightGrid.h"

namespace engine {
class Mesh;
class MeshRenderer;
class Physics;
class SceneObject;
}  // namespace engine

namespace tessera {
class BlockOfCube;
class CubeController;
}  // namespace tessera

namespace voxelizer {

class VoxelizationTest : public engine::Component {
 public:
  static constexpr float SET_PARENT_DELAY = 0.01f;
  static constexpr float COMBINE_DELAY = 0.2f;
  static constexpr float FINISH_DELAY = 1.0f;
  static constexpr float SIDE_RAY_LENGTH = 10.0f;
  static constexpr float PLATE_MARGIN = 0.2f;

  // --- Scan (scene-set references first) -----------------------------------------------------
  std::string modelName = "NewModel";
  engine::Ref<engine::SceneObject> player;
  engine::Ref<engine::SceneObject> characterSelectionUI;
  engine::Ref<engine::SceneObject> gameplayUi;
  engine::Ref<engine::SceneObject> popUp;
  engine::Ref<engine::SceneObject> mainCanvas;
  engine::Ref<engine::SceneObject> objectTest;
  engine::Ref<engine::SceneObject> objectVoxelization;
  engine::Ref<engine::SceneObject> parent;
  engine::Ref<engine::MeshRenderer> mRenderer;
  float modelVoxelSize = 0.01f;
  float cubeSize = 0.04f;
  glm::vec3 currentPosition{0.0f};
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  bool isNormalMesh = false;
  float sizeX = 0;
  float sizeZ = 0;
  engine::TexturePtr mainTexture;
  std::vector<engine::Ref<tessera::CubeController>> oldPositionsObject;

  // --- Assembly ------------------------------------------------------------------------------
  engine::Ref<engine::SceneObject> quadTemplate;
  std::vector<engine::MaterialPtr> lODMaterial;
  std::vector<tessera::ColorList> colors;
  // Grows with the colours found: every group keeps its own colour index and number material.
  std::vector<engine::MaterialPtr> numberMaterial;
  int colorCount = 0;
  int currentLODMaterialIndex = 0;
  int blockCount = 0;

  // --- Options beyond the scan above, all off by default ------------------------------------
  // At most this many colours (0: every distinct 8-bit colour is a group): the surface colours
  // are gathered first and reduced in a perceptual colour space.
  int maxColors = 0;
  // Hits on texels whose alpha is below this make no cube (0: keep all).
  float alphaCutoff = 0;
  // Duplicates by scanning the list (as slow as it sounds); the spatial hash gives the same
  // answers and stays in use unless this is set.
  bool useLinearDuplicateSearch = false;
  // Cube centres on the voxel grid (cells of cubeSize from min), so that cubes reached from
  // several sides coincide and merge; after the scan every cube shows each face whose neighbour
  // cell is empty, which closes the surface (no see-through cracks between staircase steps).
  bool snapToGrid = false;
  // Grid mode: cubes none of whose faces can be reached from outside the model (inner walls,
  // sealed hollows) are left out, and only faces toward the outside are shown, so that every
  // cube a player has to paint can be seen from one of the camera's views. Colours left
  // without cubes are dropped.
  bool dropHidden = false;
  // Grid mode with dropHidden makes no scene object per cube: the scan fills a grid of cells and
  // the model asset is built from it directly (BuildGridModel), the same asset as the scene build
  // gives. Set this to build the model in the scene all the same (to look at its objects).
  bool buildInScene = false;
  // A voxel grid to build instead of scanning the source (a voxel editor's model): every cell
  // becomes a cube of its colour on the grid, hidden cubes go as in grid mode with dropHidden.
  struct GridVoxel {
    glm::ivec3 cell{0};
    engine::Color color;
  };
  std::vector<GridVoxel> gridVoxels;
  // Where the finished model is written; empty: not saved.
  std::string assetPath;
  // Seconds the game waits before each set-up batch of the saved model (its batches keep
  // SETUP_BATCH cubes); negative: paced by PaceSetup.
  float setupDelay = -1;
  // Scan progress: phase ("palette", "front", "right", "left", "top", "bottom", "back") and the
  // fraction of it done.
  std::function<void(std::string_view phase, float fraction)> onProgress;
  // Set from any thread to stop a long scan at the next row; the tool then never finishes.
  const std::atomic<bool>* cancel = nullptr;

  // The set-up pace written into the model asset: the game sets a model up in batches of
  // `numberOfCubeEachSetting` children of each root child, waiting `delayTime` before each. A
  // model that the default pace would keep waiting longer than SETUP_SECONDS gets shorter waits
  // and, past one batch a frame at 30 frames a second, bigger batches.
  static constexpr int SETUP_BATCH = 200;
  static constexpr float SETUP_DELAY = 0.1f;
  static constexpr float SETUP_SECONDS = 2.5f;
  static constexpr float MIN_SETUP_DELAY = 1.0f / 30.0f;
  static constexpr int MAX_SETUP_BATCH = 1 << 16;
  struct SetupPace {
    int numberOfCubeEachSetting = SETUP_BATCH;
    float delayTime = SETUP_DELAY;
  };
  // From the child count of each root child (ground plate included).
  [[nodiscard]] static SetupPace PaceSetup(const std::vector<size_t>& childCounts);
  [[nodiscard]] static size_t SetupBatches(const std::vector<size_t>& childCounts, int batch);

  // --- Operations ------------------------------------------------------------------------------
  void ShowGameUI(bool isShow);
  void StartCreateMesh();
  void CreateFrontVoxel();
  void CreateRightVoxel();
  void CreateLeftVoxel();
  void CreateTopVoxel();
  void CreateBottomVoxel();
  void CreateBackVoxel();
  void CreateCubeByRayCast(std::vector<engine::Ref<tessera::CubeController>>& newPosition,
                           const glm::vec3& currentHitPosition, const glm::vec3& direction);
  bool IsInsideModel(const glm::vec3& position, int orderOfHit, const glm::vec3& direction);
  bool CheckDuplicate(const glm::vec3& position,
                      const std::vector<engine::Ref<tessera::CubeController>>& oldPositionObject,
                      const glm::vec3& direction, int orderOfHit);
  void ChangeColor(engine::SceneObject* cube, const engine::RaycastHit& hit, const glm::vec3& visibleFace);
  void CreateNewColorList(tessera::CubeController* cube, const engine::Color& currentColor);

  engine::Task SetParent(engine::Ref<engine::SceneObject> parentObject, engine::Ref<engine::SceneObject> child);
  engine::Task WaitCombine(engine::Ref<engine::SceneObject> parentObject, engine::MaterialPtr material,
                           float timeDelay);
  void CombineMesh(engine::SceneObject* objectCombine, const engine::MaterialPtr& material);
  void CreateNewMesh(const engine::MaterialPtr& material, engine::SceneObject* objectUseMesh);
  void CreateLodGroup(engine::SceneObject* objectAddLOD, const std::shared_ptr<engine::Mesh>& lODMesh);
  engine::Task DisableOriginalMesh();
  engine::Task WaitCreateBlock();
  void CreateBlock();
  void AddToBlock(tessera::CubeController* cube, int index, engine::SceneObject* unusedParent, int& blocks,
                  std::vector<engine::Ref<tessera::BlockOfCube>>& blockList);

  // Saving: the model asset of the finished subtree, and writing it.
  engine::Result<tessera::ModelAsset> PrepareSave() const;
  static engine::Result<void> SaveAsset(const tessera::ModelAsset& asset, const std::string& path);
  engine::Result<void> SaveModel();

  // --- What happened -----------------------------------------------------------------------------
  // Blocks are built and the destructions they caused have taken effect: the model can be saved.
  [[nodiscard]] bool IsFinished() const { return finished_; }
  [[nodiscard]] bool Cancelled() const { return cancelled_; }
  [[nodiscard]] size_t CubeCount() const { return cubeTotal_; }
  [[nodiscard]] const std::vector<engine::Color>& Palette() const { return palette_; }
  // Set once the save at the end has run (when assetPath was given).
  [[nodiscard]] bool Saved() const { return saved_; }
  [[nodiscard]] const std::string& SaveError() const { return saveError_; }
  // The model asset when it was built straight from the grid (no model in the scene, and
  // `colors` stays empty); null otherwise.
  [[nodiscard]] const tessera::ModelAsset* BuiltAsset() const {
    return builtAsset_ ? &*builtAsset_ : nullptr;
  }
  // The colour a hit would give a cube (8 bits per channel, reduced to the palette if any).
  [[nodiscard]] engine::Color SampleColor(const engine::RaycastHit& hit) const;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  // The loop along one ray of a pass: `front` is the first pass (enclosure test, shared list).
  void CastAlong(const glm::vec3& origin, const glm::vec3& direction, float length, bool front,
                 std::vector<engine::Ref<tessera::CubeController>>* newCubes);
  engine::SceneObject* MakeCube(const engine::RaycastHit& hit, const glm::vec3& direction, const glm::vec3& p);
  // The direct build's MakeCube: a cell of gridScan_.
  void PlaceOnGrid(const engine::RaycastHit& hit, const glm::vec3& direction, const glm::vec3& p);
  // The end of a direct build: the asset from gridScan_, saved when asked.
  void FinishOnGrid();
  void AppendToOld(const std::vector<engine::Ref<tessera::CubeController>>& cubes);
  // CheckDuplicate, optionally without its enclosure test (the front pass has done its own).
  bool CheckDuplicate(const glm::vec3& position,
                      const std::vector<engine::Ref<tessera::CubeController>>& oldPositionObject,
                      const glm::vec3& direction, int orderOfHit, bool enclosureTest);
  // Grid mode: the cell holding a point, the centre of a cell, and the faces closing the surface.
  [[nodiscard]] glm::ivec3 GridCellOf(const glm::vec3& p) const;
  [[nodiscard]] glm::vec3 GridCenterOf(const glm::ivec3& cell) const;
  void CloseSurface();
  // Grid mode with dropHidden: marks the empty cells joined to the outside in dense_ (filling it
  // from the cubes first when it is empty).
  void FloodOutside();
  void DropEmptyColours();
  [[nodiscard]] engine::Color RawColor(const engine::RaycastHit& hit) const;
  [[nodiscard]] bool KeepsHit(const engine::RaycastHit& hit) const;
  void BuildPalette();
  void StartFromGrid();
  // The end of the scan: surface closing and the frame tasks that finish the model.
  void FinishScan();
  [[nodiscard]] engine::Color MapToPalette(const engine::Color& c) const;
  void AddColoredCube(engine::SceneObject* cube, const engine::Color& c, const glm::vec3& visibleFace);
  void Progress(std::string_view phase, float fraction);
  bool Cast(const glm::vec3& origin, const glm::vec3& direction, engine::RaycastHit& hit,
            float length);
  engine::Task CR_Finish();
  // SetParent for every new cube, as one task and one pass over the lists they leave.
  void QueueSetParent(const engine::Ref<engine::SceneObject>& parentObject,
                      engine::SceneObject* child);
  engine::Task CR_SetParents();
  void JoinBlock(tessera::CubeController& cube, tessera::BlockOfCube& block);
  void CombineBlocks(tessera::BlockOfCube& into, tessera::BlockOfCube& other);

  engine::Physics* physics_ = nullptr;
  // (group, cube) in the order the cubes were made, until CR_SetParents moves them.
  std::vector<std::pair<engine::Ref<engine::SceneObject>, engine::Ref<engine::SceneObject>>>
      pendingParents_;
  CubePositionIndex positionIndex_;
  // Grid mode: every cube placed so far by its cell, and the cells in placement order.
  std::unordered_map<uint64_t, engine::Ref<tessera::CubeController>> gridCells_;
  std::vector<glm::ivec3> gridOrder_;
  // Grid mode with dropHidden: the cubes' box one cell wider, a byte per cell.
  SightGrid dense_;
  // The direct build (grid mode with dropHidden, not buildInScene): the cells placed so far,
  // each cell's entry, the colours by their 8-bit key, and the finished asset.
  bool direct_ = false;
  ScannedGrid gridScan_;
  std::unordered_map<uint64_t, uint32_t> gridScanCells_;
  std::unordered_map<uint32_t, uint32_t> gridScanColors_;
  std::optional<tessera::ModelAsset> builtAsset_;
  std::vector<engine::Color> palette_;
  mutable std::unordered_map<uint32_t, engine::Color> paletteCache_;
  size_t cubeTotal_ = 0;
  bool scanned_ = false;
  bool blocksBuilt_ = false;
  bool finished_ = false;
  bool cancelled_ = false;
  bool saved_ = false;
  std::string saveError_;
};

}  // namespace voxelizer
