// CubeController: one cube of a model — its colour number and colour, the sides it is seen from,
// whether it is painted or bombed, and the block it belongs to. Shows a painted cube by switching
// on its faces, tinted through a per-renderer colour override of the one shared colour material.
// A loaded cube's face objects are made the first time they are needed (BuildFaces): most cubes
// are never shown on their own, and faces are most of a cube's memory. Does not count or record
// painting: its colour group (ColorController) does.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MeshCombine.h"

namespace engine {
class MeshRenderer;
class SceneObject;
}  // namespace engine

namespace tessera {

class ColorController;

class CubeController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> currentBlockObject;
  int colorIndex = 0;
  engine::Color color{0, 0, 0, 0};
  glm::vec3 visibleFace{0.0f};
  std::vector<glm::vec3> visibleFaces;
  engine::MaterialPropertyBlock materialPropertyBlock;
  bool hasChangeColor = false;
  bool isCurrentRender = false;
  bool hasColored = false;
  bool hasActiveBlock = false;
  engine::Ref<engine::SceneObject> faces;

  // Set-up of one cube by the model's batches; a second call does no harm.
  void InitialSetting();
  // The faces and the body get the shared colour material with "_Color" = colorChange.
  void ChangeColor(const engine::Color& colorChange);
  // Painted: marks the cube and shows its faces (in the colour it already has, if any).
  void ActiveObject();
  // Bomb on this cube: paints its whole block.
  void ActiveBlock();
  void SetCurrentBlock(engine::SceneObject* currentBlock);
  // Removes the faces whose direction is not among visibleFaces (authoring).
  void FindVisibleFace();
  void StartRebuild();
  void EndRebuild();

  // Makes the face objects still waiting to be made (see SetPendingFaces), in the faces
  // container, tinted as the last ChangeColor left the cube; returns the container.
  engine::SceneObject* BuildFaces();
  // Faces that exist or wait to be made: bit f for CubeTemplate::FACE_NAMES[f].
  [[nodiscard]] uint8_t FaceMask() const;
  // Appends the cube's faces as merge instances (shared mesh, world matrix) in face order, made
  // or not; activeOnly skips made faces that are inactive. Waiting faces count as active, as
  // they will be once made.
  void CollectFaces(std::vector<engine::CombineInstance>& out, bool activeOnly) const;
  // The loader's handle: these faces of the template are to be made when first needed.
  void SetPendingFaces(uint8_t mask) { pendingFaces_ = mask; }
  // The loader's handle: where it put the cube among the group's children, so the first
  // ChildIndex of a cube in a group of many thousands does not search the whole list.
  void SetChildIndexHint(int index) const { childIndexHint_ = index; }

  // Index among its colour group's children: its address in save records.
  [[nodiscard]] int ChildIndex() const;
  [[nodiscard]] engine::MeshRenderer* BodyRenderer() const;
  // The colour group this cube belongs to (its parent's ColorController), or nullptr.
  [[nodiscard]] ColorController* Group() const;

 protected:
  void Awake() override;

 private:
  friend class ColorController;

  void ApplyColor(engine::MeshRenderer& renderer, const engine::MaterialPtr& material,
                  const engine::Color& colorChange);
  [[nodiscard]] engine::SceneObject* Container() const;

  // Cubes keep their place among the group's children (later children are appended after
  // them), so the last answer is checked and normally reused.
  mutable int childIndexHint_ = -1;
  // Where this cube stood in its group's listCubeRemains when the group first looked; removals
  // only move it towards the front, so the search starts there.
  int remainIndexHint_ = -1;
  // Marked for removal from the group's remaining list during a batched restore.
  bool pendingRemoval_ = false;
  uint8_t pendingFaces_ = 0;
};

}  // namespace tessera
