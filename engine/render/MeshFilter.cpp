#include "engine/render/MeshFilter.h"

#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

MeshFilter::~MeshFilter() {
  Unlink();
}

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
  if (mesh_ == mesh) return;
  mesh_ = std::move(mesh);
  if (renderer_) renderer_->Sync();
}

void MeshFilter::Awake() {
  // Whichever of the pair wakes second links them; both look, so the order of AddComponent
  // does not matter.
  if (auto* renderer = GetComponent<MeshRenderer>()) {
    if (renderer->filter_ && renderer->filter_ != this) renderer->filter_->renderer_ = nullptr;
    renderer->filter_ = this;
    renderer_ = renderer;
    renderer->Sync();
  }
}

void MeshFilter::OnDestroy() {
  Unlink();
}

void MeshFilter::Unlink() {
  if (!renderer_) return;
  MeshRenderer* renderer = renderer_;
  renderer_ = nullptr;
  if (renderer->filter_ == this) {
    renderer->filter_ = nullptr;
    renderer->Sync();
  }
}

}  // namespace engine
