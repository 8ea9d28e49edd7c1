// MeshFilter: the component that holds the mesh an object draws (its MeshRenderer reads it) and
// that combining and colliders read. Does not draw; meshes are shared, never copied.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer;

class MeshFilter final : public Component {
 public:
  MeshFilter() = default;
  explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}
  ~MeshFilter() override;

  [[nodiscard]] const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
  // The renderer on the same object draws the new mesh from the next frame.
  void SetSharedMesh(std::shared_ptr<Mesh> mesh);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class MeshRenderer;
  void Unlink();

  std::shared_ptr<Mesh> mesh_;
  MeshRenderer* renderer_ = nullptr;  // the renderer on the same object, linked both ways
};

}  // namespace engine
