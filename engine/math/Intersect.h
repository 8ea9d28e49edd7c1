// Exact intersection tests for physics queries: ray-triangle (Moller-Trumbore), ray-sphere,
// sphere-box overlap. Does not keep any acceleration structure.
#pragma once

#include <optional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"

namespace engine {

struct TriangleHit {
  float distance = 0;  // along the ray (in units of its direction's length)
  // Barycentric weights of b and c: hit = (1 - u - v) * a + u * b + v * c.
  float u = 0;
  float v = 0;
};

// Normalised cross(b - a, c - a): the side a triangle faces. With the mesh winding (clockwise
// seen from the front, see Mesh.h) this points out of the front face. Zero for a degenerate
// triangle.
[[nodiscard]] glm::vec3 TriangleNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c);

// The ray against triangle abc. With frontFaceOnly, only hits from the side TriangleNormal points
// to count (dot(ray.direction, normal) < 0), so a ray from inside a closed mesh hits nothing.
// Edges and corners count as hits; rays in the triangle's plane do not.
[[nodiscard]] std::optional<TriangleHit> IntersectRayTriangle(const Ray& ray, const glm::vec3& a,
                                                              const glm::vec3& b,
                                                              const glm::vec3& c,
                                                              bool frontFaceOnly = false);

// Distance to the first point of the sphere along the ray; 0 when the origin is inside.
[[nodiscard]] std::optional<float> IntersectRaySphere(const Ray& ray, const glm::vec3& center,
                                                      float radius);

// Touching counts as overlapping.
[[nodiscard]] bool SphereOverlapsBounds(const glm::vec3& center, float radius, const Bounds& box);
// The same against a box turned by `boxRotation` about its centre.
[[nodiscard]] bool SphereOverlapsBox(const glm::vec3& center, float radius,
                                     const glm::vec3& boxCenter, const glm::vec3& boxExtents,
                                     const glm::quat& boxRotation);

}  // namespace engine
