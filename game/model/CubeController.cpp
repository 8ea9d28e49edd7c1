/*
 * Switches one cube between its body, its painted faces and its rebuild state. Face objects sit in
 * a container, the cube's first child, and are made late: pendingFaces_ holds one bit for each
 * face not made yet, and FaceMask and CollectFaces join those bits with the face objects present.
 * ChangeColor leaves the tint in materialPropertyBlock, where ActiveObject and BuildFaces pick it
 * up. A painted cube is drawn by its group's face mesh where that has a place for it, otherwise by
 * its own faces.
 */
#include "game/model/CubeController.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/BlockOfCube.h"
#include "game/model/ColorController.h"
#include "game/model/CubeTemplate.h"
#include "game/model/SharedMaterials.h"

namespace tessera {

void CubeController::Awake() { faces = Owner()->GetChild(0); }

void CubeController::InitialSetting() {
  isCurrentRender = false;
  // A colour already applied, such as a restored one, is kept; only an untouched cube gets its
  // own.
  if (!hasChangeColor) ChangeColor(color);
}

void CubeController::ApplyColor(engine::MeshRenderer& renderer, const engine::MaterialPtr& material,
                                const engine::Color& colorChange) {
  // The block is rebuilt from the renderer's own overrides each time, as a fresh block would be;
  // reusing the member keeps set-up free of allocations.
  renderer.SetSharedMaterial(material);
  renderer.GetPropertyBlock(materialPropertyBlock);
  materialPropertyBlock.SetColor(engine::COLOR_PROPERTY, colorChange);
  renderer.SetPropertyBlock(materialPropertyBlock);
}

void CubeController::ChangeColor(const engine::Color& colorChange) {
  hasChangeColor = true;
  const engine::MaterialPtr material = SharedMaterials::CurrentColor();
  if (engine::SceneObject* container = faces.Get()) {
    const size_t n = container->ChildCount();
    for (size_t i = 0; i < n; ++i)
      if (auto* r = container->GetChild(i)->GetComponent<engine::MeshRenderer>())
        ApplyColor(*r, material, colorChange);
  }
  if (auto* body = BodyRenderer()) ApplyColor(*body, material, colorChange);
  // Only a painted cube may write to the face mesh; otherwise recolouring the group would show
  // unpainted cubes as painted.
  if (hasColored)
    if (ColorController* group = Group()) group->PaintInFaceMesh(*this, colorChange);
}

void CubeController::ActiveObject() {
  hasColored = true;
  if (!hasChangeColor) ChangeColor(color);
  // Where the group face mesh draws painted cubes, the container only records that the cube is
  // shown; its face objects are not made.
  engine::Color tint = color;
  // The block holds the colour last applied, which after a recolour differs from the cube's own.
  materialPropertyBlock.GetColor(engine::COLOR_PROPERTY, tint);
  if (ColorController* group = Group(); group && group->PaintInFaceMesh(*this, tint)) {
    if (engine::SceneObject* container = Container()) container->SetActive(true);
    return;
  }
  if (engine::SceneObject* container = BuildFaces()) container->SetActive(true);
}

engine::SceneObject* CubeController::Container() const {
  if (engine::SceneObject* container = faces.Get()) return container;
  return Owner()->GetChild(0);  // before Awake, inside the creation batch
}

engine::SceneObject* CubeController::BuildFaces() {
  engine::SceneObject* container = Container();
  // No pending bit means the faces exist already or there are none to make, so repeated calls cost
  // little.
  if (!container || pendingFaces_ == 0) return container;
  const engine::MaterialPtr material = SharedMaterials::CurrentColor();
  engine::Color tint;
  // Faces made after ChangeColor missed its loop, so the kept tint is put on them here.
  const bool tinted = hasChangeColor && materialPropertyBlock.GetColor(engine::COLOR_PROPERTY, tint);
  for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f) {
    // Bit f stands for face f: a mask of 5 makes faces 0 and 2.
    if (!(pendingFaces_ & (1u << f))) continue;
    engine::SceneObject* face =
        GetScene().CreateObject(std::string(CubeTemplate::FACE_NAMES[static_cast<size_t>(f)]), container);
    face->AddComponent<engine::MeshFilter>(CubeTemplate::FaceMesh(f));
    auto* renderer = face->AddComponent<engine::MeshRenderer>(material);
    if (tinted) renderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, tint);
  }
  pendingFaces_ = 0;
  return container;
}

uint8_t CubeController::FaceMask() const {
  // Pending bits and existing face objects are joined: bits 0 and 2 pending and an object for face
  // 1 give 7.
  uint8_t mask = pendingFaces_;
  if (const engine::SceneObject* container = Container())
    for (const auto& face : container->Children())
      if (const int f = CubeTemplate::FaceFromName(face->Name()); f >= 0)
        mask = static_cast<uint8_t>(mask | (1u << f));
  return mask;
}

// Faces still pending count as shown, so activeOnly leaves out only face objects that were
// switched off.
void CubeController::CollectFaces(std::vector<engine::CombineInstance>& out, bool activeOnly) const {
  if (const engine::SceneObject* container = Container())
    for (const auto& face : container->Children()) {
      if (activeOnly && !face->ActiveSelf()) continue;
      if (auto* filter = face->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh())
        out.push_back({filter->SharedMesh().get(), face->GetTransform().LocalToWorld()});
    }
  if (pendingFaces_ == 0) return;
  // A face object would sit at the cube's own placement (identity under the container), so the
  // cube's matrix is the face's to the bit.
  const glm::mat4& world = GetTransform().LocalToWorld();
  for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f)
    if (pendingFaces_ & (1u << f)) out.push_back({CubeTemplate::FaceMesh(f).get(), world});
}

void CubeController::ActiveBlock() {
  hasActiveBlock = true;
  engine::SceneObject* blockObject = currentBlockObject.Get();
  if (!blockObject) return;
  auto* block = blockObject->GetComponent<BlockOfCube>();
  ColorController* group = Group();
  if (block && group) block->ActiceBlock(group->currentColor);
}

void CubeController::SetCurrentBlock(engine::SceneObject* currentBlock) {
  currentBlockObject = currentBlock;
  if (!currentBlock) return;
  if (auto* block = currentBlock->GetComponent<BlockOfCube>()) block->AddToThisBlock(this);
}

void CubeController::FindVisibleFace() {
  // Built first so that pending faces are judged too.
  engine::SceneObject* container = BuildFaces();
  if (!container) return;
  // Destruction waits for the end of the frame, so the count stays put and every face is seen.
  for (size_t i = 0; i < container->ChildCount(); ++i) {
    engine::SceneObject* face = container->GetChild(i);
    const int f = CubeTemplate::FaceFromName(face->Name());
    if (f < 0) continue;
    const glm::vec3 direction = CubeTemplate::FaceDirection(f);
    // visibleFaces must be filled beforehand, since an empty list drops every face, and with
    // exactly the values FaceDirection gives, as they are compared for equality.
    if (std::find(visibleFaces.begin(), visibleFaces.end(), direction) != visibleFaces.end()) continue;
    // Hidden at once, because the destroyed object lasts until the end of the frame.
    face->SetActive(false);
    GetScene().Destroy(face);
  }
}

void CubeController::StartRebuild() {
  engine::SceneObject* container = faces.Get();
  // Remembers for EndRebuild whether the faces were shown. A second StartRebuild in between would
  // record them as hidden.
  isCurrentRender = container && container->ActiveSelf();
  if (auto* body = BodyRenderer()) body->SetEnabled(false);
  if (container) container->SetActive(false);
}

void CubeController::EndRebuild() {
  if (auto* body = BodyRenderer()) body->SetEnabled(false);
  if (engine::SceneObject* container = faces.Get()) container->SetActive(isCurrentRender);
}

int CubeController::ChildIndex() const {
  engine::SceneObject* self = Owner();
  engine::SceneObject* parent = self->Parent();
  // The last known place is used only if this cube is still there; otherwise the index is looked
  // up again.
  if (parent && childIndexHint_ >= 0 && parent->GetChild(static_cast<size_t>(childIndexHint_)) == self)
    return childIndexHint_;
  childIndexHint_ = self->SiblingIndex();
  return childIndexHint_;
}

engine::MeshRenderer* CubeController::BodyRenderer() const {
  return Owner()->GetComponent<engine::MeshRenderer>();
}

ColorController* CubeController::Group() const {
  engine::SceneObject* parent = Owner()->Parent();
  return parent ? parent->GetComponent<ColorController>() : nullptr;
}

}  // namespace tessera
