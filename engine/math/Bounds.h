// Axis-aligned box as centre and extents (half size): growth, containment, overlap, the ray slab
// test and transformation. Does not know about colliders or meshes.
#pragma once

#include <glm/glm.hpp>

#include "engine/math/Ray.h"

namespace engine {

struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};  // half the size on each axis, never negative

  [[nodiscard]] static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max);
  [[nodiscard]] static Bounds FromCenterSize(const glm::vec3& center, const glm::vec3& size) {
    return {center, glm::abs(size) * 0.5f};
  }

  [[nodiscard]] glm::vec3 Min() const { return center - extents; }
  [[nodiscard]] glm::vec3 Max() const { return center + extents; }
  [[nodiscard]] glm::vec3 Size() const { return extents * 2.0f; }
  void SetMinMax(const glm::vec3& min, const glm::vec3& max) { *this = FromMinMax(min, max); }

  // Grows to include the point or box. A default box is a point at the origin and so includes it:
  // start from the first point (Bounds{p, {}}) when that is not wanted.
  void Encapsulate(const glm::vec3& point);
  void Encapsulate(const Bounds& other);
  // Grows the size (not the extents) by `amount` on every axis.
  void Expand(float amount) { Expand(glm::vec3(amount)); }
  void Expand(const glm::vec3& amount) { extents = glm::max(extents + amount * 0.5f, 0.0f); }

  // Both inclusive of the faces.
  [[nodiscard]] bool Contains(const glm::vec3& point) const;
  [[nodiscard]] bool Intersects(const Bounds& other) const;

  // Nearest distance along the ray at which it meets the box: 0 when the origin is inside, false
  // when the box is missed or lies behind. Rays parallel to a face are handled exactly.
  bool IntersectRay(const Ray& ray, float& tNear) const;
  [[nodiscard]] bool IntersectRay(const Ray& ray) const {
    float t;
    return IntersectRay(ray, t);
  }

  [[nodiscard]] glm::vec3 ClosestPoint(const glm::vec3& point) const;
  // 0 inside the box.
  [[nodiscard]] float SqrDistance(const glm::vec3& point) const;

  // The axis-aligned box around this box under `m` (rotation, scale, translation).
  [[nodiscard]] Bounds TransformBounds(const glm::mat4& m) const;

  friend bool operator==(const Bounds&, const Bounds&) = default;
};

}  // namespace engine
