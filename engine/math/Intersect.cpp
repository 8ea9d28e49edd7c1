/*
 * Tests rays against triangles and spheres, and spheres against boxes, with plain arithmetic and
 * no stored state. The ray tests return an empty optional on a miss and stop at the first
 * condition that rules a hit out. The rotated box test turns the sphere's centre into the box's
 * frame and hands over to the axis-aligned one.
 */
#include "engine/math/Intersect.h"

#include <cmath>

namespace engine {

glm::vec3 TriangleNormal(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
  const glm::vec3 n = glm::cross(b - a, c - a);
  const float len2 = glm::dot(n, n);
  return len2 > 0.0f ? n / std::sqrt(len2) : glm::vec3(0.0f);
}

std::optional<TriangleHit> IntersectRayTriangle(const Ray& ray, const glm::vec3& a,
                                                const glm::vec3& b, const glm::vec3& c,
                                                bool frontFaceOnly) {
  const glm::vec3 e1 = b - a;
  const glm::vec3 e2 = c - a;
  const glm::vec3 p = glm::cross(ray.direction, e2);
  // det = -dot(direction, cross(e1, e2)): positive when the ray meets the front side.
  const float det = glm::dot(e1, p);
  // Relative threshold, so tiny (scaled-down) triangles are not mistaken for grazing ones.
  const float scale2 = glm::dot(e1, e1) * glm::dot(e2, e2) * glm::dot(ray.direction, ray.direction);
  // Both sides are squared, so no square roots are needed. A zero-length edge or direction makes
  // both 0 and is rejected here too, before the division by det.
  if (det * det <= 1e-14f * scale2) return std::nullopt;
  if (frontFaceOnly && det < 0.0f) return std::nullopt;
  const float invDet = 1.0f / det;
  const glm::vec3 s = ray.origin - a;
  const float u = glm::dot(s, p) * invDet;
  if (u < 0.0f || u > 1.0f) return std::nullopt;
  const glm::vec3 q = glm::cross(s, e1);
  const float v = glm::dot(ray.direction, q) * invDet;
  if (v < 0.0f || u + v > 1.0f) return std::nullopt;
  const float t = glm::dot(e2, q) * invDet;
  if (t < 0.0f) return std::nullopt;
  return TriangleHit{t, u, v};
}

std::optional<float> IntersectRaySphere(const Ray& ray, const glm::vec3& center, float radius) {
  const glm::vec3 oc = ray.origin - center;
  const float c = glm::dot(oc, oc) - radius * radius;
  if (c <= 0.0f) return 0.0f;
  const float a = glm::dot(ray.direction, ray.direction);
  if (a == 0.0f) return std::nullopt;
  const float b = glm::dot(oc, ray.direction);
  if (b >= 0.0f) return std::nullopt;  // outside and moving away
  const float disc = b * b - a * c;
  if (disc < 0.0f) return std::nullopt;
  // With the centre 5 ahead and radius 2, a unit direction gives c = 21, b = -5 and disc = 4, so
  // the smaller root is 3, the near side.
  return (-b - std::sqrt(disc)) / a;
}

bool SphereOverlapsBounds(const glm::vec3& center, float radius, const Bounds& box) {
  return box.SqrDistance(center) <= radius * radius;
}

bool SphereOverlapsBox(const glm::vec3& center, float radius, const glm::vec3& boxCenter,
                       const glm::vec3& boxExtents, const glm::quat& boxRotation) {
  // A unit rotation keeps distances, so the radius needs no change.
  const glm::vec3 local = glm::inverse(boxRotation) * (center - boxCenter);
  return SphereOverlapsBounds(local, radius, Bounds{glm::vec3(0.0f), glm::abs(boxExtents)});
}

}  // namespace engine
