/*
 * Handles a block of cubes that is painted as one piece. Cubes are gathered and blocks merged
 * first; ActiceBlock then colours every cube, records it as progress and takes it off its group's
 * list. The colour appears in one of two ways: in the group's own face mesh, or in a mesh that
 * CombineMesh builds from the cubes' faces. Whichever is used, the cubes' own renderers are
 * switched off so they do not draw over the result.
 */
#include "game/model/BlockOfCube.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void BlockOfCube::AddToThisBlock(CubeController* cube) {
  if (!cube) return;
  // A cube listed twice would have its faces merged twice and be recorded twice when the block is
  // painted.
  for (const auto& ref : cubeInBlock)
    if (ref.Get() == cube) return;
  cubeInBlock.emplace_back(cube);
}

void BlockOfCube::CombineBlock(BlockOfCube* otherBlock) {
  // Merging a block with itself would end in destroying its own object.
  if (!otherBlock || otherBlock == this) return;
  // The cubes are handed over through SetCurrentBlock; this method does not edit either cube list
  // itself. The emptied block's object is destroyed only after every cube has been pointed here.
  for (const auto& ref : otherBlock->cubeInBlock)
    if (CubeController* cube = ref.Get()) cube->SetCurrentBlock(Owner());
  GetScene().Destroy(otherBlock->Owner());
}

void BlockOfCube::ActiceBlock(const engine::Color& currentColor) {
  engine::SceneObject* groupObject = Owner()->Parent();
  ColorController* group = groupObject ? groupObject->GetComponent<ColorController>() : nullptr;
  if (group) group->tempMeshObjects.emplace_back(Owner());
  // A group that paints in its own face mesh needs no block mesh over it.
  const bool inPlace = group && group->PaintsInFaceMesh();
  if (!inPlace) CombineMesh(cubeInBlock, currentColor);

  PlayerController* player = PlayerController::Current();
  const int groupIndex = groupObject ? groupObject->SiblingIndex() : 0;
  // The list may change while we go (a finished group destroys its blocks at the end of the
  // frame only), so walk a copy.
  const std::vector<engine::Ref<CubeController>> cubes = cubeInBlock;
  for (const auto& ref : cubes) {
    CubeController* cube = ref.Get();
    if (!cube) continue;
    cube->hasColored = true;
    if (player) {
      player->coloredObject.emplace_back(cube->Owner());
      player->coloredObjectCount = static_cast<int>(player->coloredObject.size());
    }
    if (Model::currentData) {
      // The saved list is optional and is created with the first painted cube. Each entry pairs
      // the group's sibling index with the cube's child index, so a saved game depends on that
      // order staying the same.
      auto& list = Model::currentData->listColoredObjectIndex;
      if (!list) list.emplace();
      list->push_back({groupIndex, cube->ChildIndex()});
    }
    if (inPlace) {
      // Success is decided per cube, so one block can mix cubes shown by the face mesh with cubes
      // showing their own faces.
      if (group->PaintInFaceMesh(*cube, currentColor)) {
        if (engine::SceneObject* container = cube->faces.Get()) container->SetActive(false);
      } else {
        cube->ActiveObject();  // not laid out in the face mesh: its own faces show it
      }
    }
    if (group) group->RemoveFromList(cube, false, false);
    if (auto* body = cube->BodyRenderer()) body->SetEnabled(false);
  }
  if (inPlace) return;
  // CombineMesh fills the renderer but does not enable it, so a block whose renderer was off would
  // stay invisible without this.
  if (auto* renderer = GetComponent<engine::MeshRenderer>()) renderer->SetEnabled(true);
}

void BlockOfCube::StartCombineMesh(engine::Transform* parent) {
  (void)parent;
  // Builds the mesh ahead of painting with all colour components at zero; ActiceBlock later
  // rebuilds it with the real colour.
  CombineMesh(cubeInBlock, engine::Color{0, 0, 0, 0});
}

void BlockOfCube::CombineMesh(const std::vector<engine::Ref<CubeController>>& objectCombine,
                              const engine::Color& color) {
  engine::Transform& transform = GetTransform();
  // The position and scale are reset before the faces are collected, so the block's own placement
  // does not shift or stretch the merged mesh.
  transform.SetPosition(glm::vec3(0.0f));
  transform.SetLocalScale(glm::vec3(1.0f));

  std::vector<engine::CombineInstance> instances;
  for (const auto& ref : objectCombine)
    if (CubeController* cube = ref.Get()) cube->CollectFaces(instances, false);

  // Existing components are reused, because the mesh may be built more than once for the same
  // block.
  auto* filter = GetComponent<engine::MeshFilter>();
  if (!filter) filter = Owner()->AddComponent<engine::MeshFilter>();
  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (!renderer) renderer = Owner()->AddComponent<engine::MeshRenderer>();
  renderer->SetCastShadows(false);
  renderer->SetReceiveShadows(false);

  auto mesh = engine::CombineMeshes(instances);
  mesh->SetName(Owner()->Name());
  renderer->SetSharedMaterial(SharedMaterials::CurrentColor());
  // The colour is set on this renderer alone, so blocks can share one material and still differ in
  // colour.
  renderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, color);
  filter->SetSharedMesh(std::move(mesh));

  // The sources are hidden only after their faces have been merged; left visible, they would be
  // drawn in the same place as the new mesh.
  for (const auto& ref : objectCombine) {
    CubeController* cube = ref.Get();
    if (!cube) continue;
    if (auto* body = cube->BodyRenderer()) body->SetEnabled(false);
    if (engine::SceneObject* container = cube->faces.Get()) container->SetActive(false);
  }
}

}  // namespace tessera
