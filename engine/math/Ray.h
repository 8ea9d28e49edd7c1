// A half-line: origin and unit direction. Does not intersect anything itself (see Bounds.h and
// Intersect.h).
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length, or zero for a degenerate ray

  Ray() = default;
  // Normalises `dir`; a zero direction stays zero rather than turning into NaN.
  Ray(const glm::vec3& from, const glm::vec3& dir) : origin(from), direction(dir) {
    const float len2 = glm::dot(dir, dir);
    if (len2 > 0.0f) direction = dir / glm::sqrt(len2);
  }

  [[nodiscard]] glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
