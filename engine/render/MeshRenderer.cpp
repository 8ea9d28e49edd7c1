/*
 * Keeps one renderer's draw settings and passes changes on to the render world. Setters return
 * early when nothing changes; otherwise they store the value and call Sync, which does nothing
 * while world_ is null. Enabling registers the renderer, and disabling or destroying it
 * unregisters it. The link to the MeshFilter is a pair of raw pointers, so whichever side goes
 * away or is re-paired must clear the other's pointer.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"

namespace engine {

// The filter's back pointer is cleared only if it still names this renderer, since the filter may
// have been linked to another one since.
MeshRenderer::~MeshRenderer() {
  if (world_) world_->Unregister(*this);
  if (filter_ && filter_->renderer_ == this) filter_->renderer_ = nullptr;
  filter_ = nullptr;
}

void MeshRenderer::SetSharedMaterial(MaterialPtr material) {
  if (material_ == material) return;
  // The old material stays alive until the render world has moved this renderer off it.
  MaterialPtr previous = std::move(material_);
  material_ = std::move(material);
  Sync();
}

void MeshRenderer::SetPropertyBlockColor(std::string_view property, const Color& color) {
  if (property != COLOR_PROPERTY) {
    LogWarning("MeshRenderer '", Owner() ? Owner()->Name() : std::string("?"),
               "': colour property '", property, "' is not drawn; only ", COLOR_PROPERTY,
               " can be overridden");
    return;
  }
  // The flag is tested as well as the colour: colorOverride_ is white when there is no override,
  // so overriding with white must still count as a change.
  if (hasColorOverride_ && colorOverride_ == color) return;
  hasColorOverride_ = true;
  colorOverride_ = color;
  Sync();
}

void MeshRenderer::ClearPropertyBlock() {
  if (!hasColorOverride_) return;
  hasColorOverride_ = false;
  colorOverride_ = Color::White();
  Sync();
}

void MeshRenderer::GetPropertyBlock(MaterialPropertyBlock& out) const {
  out.Clear();
  if (hasColorOverride_) out.SetColor(COLOR_PROPERTY, colorOverride_);
}

// Goes through the two methods above, so a block that matches the current state causes no Sync.
void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
  Color color;
  if (block.GetColor(COLOR_PROPERTY, color))
    SetPropertyBlockColor(COLOR_PROPERTY, color);
  else
    ClearPropertyBlock();
}

Color MeshRenderer::DrawColor() const {
  if (hasColorOverride_) return colorOverride_;
  return material_ ? material_->GetColor() : Color::White();
}

void MeshRenderer::SetCastShadows(bool cast) {
  if (castShadows_ == cast) return;
  castShadows_ = cast;
  Sync();
}

void MeshRenderer::SetReceiveShadows(bool receive) {
  if (receiveShadows_ == receive) return;
  receiveShadows_ = receive;
  Sync();
}

// The pointer is borrowed from the filter's shared_ptr, so don't keep it across a mesh change. A
// filter already marked destroyed counts as having no mesh, even while still linked.
const Mesh* MeshRenderer::DrawnMesh() const {
  return filter_ && !filter_->IsDestroyed() ? filter_->SharedMesh().get() : nullptr;
}

Bounds MeshRenderer::WorldBounds() const {
  if (!Owner()) return {};
  const glm::mat4& world = GetTransform().LocalToWorld();
  if (const Mesh* mesh = DrawnMesh()) return mesh->GetBounds().TransformBounds(world);
  return Bounds{glm::vec3(world[3]), glm::vec3(0.0f)};
}

void MeshRenderer::Awake() {
  WantTransformChanges();
  // The filter woke first and linked the pair already: no second look (a model wakes a
  // hundred thousand pairs at once).
  if (filter_ && filter_->renderer_ == this && !filter_->IsDestroyed()) return;
  if (auto* filter = GetComponent<MeshFilter>()) {
    // If the filter was paired with another renderer, that one loses its link first, so two
    // renderers never both point at this filter.
    if (filter->renderer_ && filter->renderer_ != this) filter->renderer_->filter_ = nullptr;
    filter->renderer_ = this;
    filter_ = filter;
  }
}

void MeshRenderer::OnEnable() {
  GetEngine().Get<RenderWorld>().Register(*this);
}

void MeshRenderer::OnDisable() {
  if (world_) world_->Unregister(*this);
}

void MeshRenderer::OnTransformChanged() {
  // Movement only marks the placement dirty; it doesn't go through Sync as changed settings do.
  if (world_) world_->MarkPlacementDirty(*this);
}

void MeshRenderer::Sync() {
  if (world_) world_->Sync(*this);
}

}  // namespace engine
