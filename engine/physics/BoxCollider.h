// BoxCollider: a box (centre, size) in its object's local space, placed by the world matrix; a ray
// starting inside it does not hit it. Does not report texture coordinates.
#pragma once

#include <glm/glm.hpp>

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  BoxCollider(const glm::vec3& center, const glm::vec3& size);

  [[nodiscard]] const glm::vec3& Center() const { return center_; }
  void SetCenter(const glm::vec3& center);
  [[nodiscard]] const glm::vec3& Size() const { return size_; }
  // Negative sizes are taken by their magnitude; zero makes a flat box (a plane) that rays
  // still hit.
  void SetSize(const glm::vec3& size);

 protected:
  [[nodiscard]] WorldShape ComputeWorldShape() const override;
  bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const override;
  [[nodiscard]] bool OverlapsSphereShape(const glm::vec3& center, float radius) const override;

 private:
  glm::vec3 center_{0.0f};
  glm::vec3 size_{1.0f};
  // World to local placement, cached with the shape (rays into a turned box).
  mutable glm::mat4 worldToLocal_{1.0f};
};

}  // namespace engine
