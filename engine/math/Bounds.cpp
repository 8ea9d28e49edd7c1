#include "engine/math/Bounds.h"

#include <cmath>
#include <limits>
#include <utility>

namespace engine {

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max) {
  const glm::vec3 lo = glm::min(min, max);
  const glm::vec3 hi = glm::max(min, max);
  return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

void Bounds::Encapsulate(const glm::vec3& point) {
  *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(const glm::vec3& point) const {
  const glm::vec3 d = glm::abs(point - center);
  return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const glm::vec3 d = glm::abs(other.center - center);
  const glm::vec3 reach = extents + other.extents;
  return d.x <= reach.x && d.y <= reach.y && d.z <= reach.z;
}

bool Bounds::IntersectRay(const Ray& ray, float& tNear) const {
  const glm::vec3 lo = Min();
  const glm::vec3 hi = Max();
  float tMin = 0.0f;  // the ray starts at its origin: hits behind it do not count
  float tMax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float o = ray.origin[i];
    const float d = ray.direction[i];
    // A (nearly) parallel axis: 1/d would be infinite and 0 * inf is NaN, so decide by position.
    if (std::fabs(d) < 1e-30f) {
      if (o < lo[i] || o > hi[i]) return false;
      continue;
    }
    const float inv = 1.0f / d;
    float t1 = (lo[i] - o) * inv;
    float t2 = (hi[i] - o) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tMin) tMin = t1;
    if (t2 < tMax) tMax = t2;
    if (tMin > tMax) return false;
  }
  tNear = tMin;
  return true;
}

glm::vec3 Bounds::ClosestPoint(const glm::vec3& point) const {
  return glm::clamp(point, Min(), Max());
}

float Bounds::SqrDistance(const glm::vec3& point) const {
  const glm::vec3 d = glm::max(glm::abs(point - center) - extents, 0.0f);
  return glm::dot(d, d);
}

Bounds Bounds::TransformBounds(const glm::mat4& m) const {
  // Each new extent is the sum of the absolute contributions of the old ones (Arvo's method).
  const glm::vec3 c(m * glm::vec4(center, 1.0f));
  glm::vec3 e(0.0f);
  for (int col = 0; col < 3; ++col) {
    for (int row = 0; row < 3; ++row) e[row] += std::fabs(m[col][row]) * extents[col];
  }
  return {c, e};
}

}  // namespace engine
