// MeshCollider: a triangle mesh hit from the front only, reporting texture coordinate and triangle,
// with a triangle BVH per mesh version. Not convex and not solid: a ray from inside finds nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/render/Mesh.h"

namespace engine {

namespace physics_detail {
class TriangleTree;
}

class MeshCollider final : public Collider {
 public:
  MeshCollider() = default;
  explicit MeshCollider(std::shared_ptr<const Mesh> mesh);
  ~MeshCollider() override;

  [[nodiscard]] const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const Mesh> mesh);

 protected:
  [[nodiscard]] WorldShape ComputeWorldShape() const override;
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
  [[nodiscard]] bool OverlapsSphereShape(const glm::vec3& center, float radius) const override;
  [[nodiscard]] bool ShapeOutdated() const override { return TreeOutdated(); }

 private:
  friend class Physics;
  // The mesh was edited since the tree was made.
  [[nodiscard]] bool TreeOutdated() const;
  const physics_detail::TriangleTree* Tree() const;

  std::shared_ptr<const Mesh> mesh_;
  mutable std::shared_ptr<const physics_detail::TriangleTree> tree_;
  mutable glm::mat4 localToWorld_{1.0f};
  mutable glm::mat4 worldToLocal_{1.0f};
};

}  // namespace engine
