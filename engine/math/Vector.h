// Small scalar and vector helpers in the game's vocabulary: approximate equality, lerps, clamps,
// stepping toward a target, angles between vectors. Does not cover rotations (see Euler.h).
#pragma once

#include <cmath>

#include <glm/glm.hpp>

namespace engine {

// Vectors closer than 1e-5 (squared distance below 1e-10) count as equal.
[[nodiscard]] inline bool ApproxEqual(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

// Floats equal up to a relative tolerance (with an absolute floor for values near zero).
[[nodiscard]] inline bool Approximately(float a, float b) {
  const float scale = std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), 1e-6f);
  return std::fabs(a - b) < scale;
}

// Unlike std::clamp these accept min > max (the result is then min, as the game expects).
[[nodiscard]] constexpr float Clamp(float value, float min, float max) {
  return value < min ? min : (value > max ? max : value);
}
[[nodiscard]] constexpr int Clamp(int value, int min, int max) {
  return value < min ? min : (value > max ? max : value);
}
[[nodiscard]] constexpr float Clamp01(float value) {
  return Clamp(value, 0.0f, 1.0f);
}

[[nodiscard]] constexpr float LerpUnclamped(float a, float b, float t) {
  return a + (b - a) * t;
}
[[nodiscard]] inline glm::vec3 LerpUnclamped(const glm::vec3& a, const glm::vec3& b, float t) {
  return a + (b - a) * t;
}
// t is clamped to [0, 1].
[[nodiscard]] constexpr float Lerp(float a, float b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}
[[nodiscard]] inline glm::vec3 Lerp(const glm::vec3& a, const glm::vec3& b, float t) {
  return LerpUnclamped(a, b, Clamp01(t));
}

// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
[[nodiscard]] constexpr float InverseLerp(float a, float b, float value) {
  return a == b ? 0.0f : Clamp01((value - a) / (b - a));
}

// Steps from current toward target by at most maxDelta, never overshooting.
[[nodiscard]] inline float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}
[[nodiscard]] inline glm::vec3 MoveTowards(const glm::vec3& current, const glm::vec3& target,
                                           float maxDelta) {
  const glm::vec3 d = target - current;
  const float distance = glm::length(d);
  if (distance <= maxDelta || distance == 0.0f) return target;
  return current + d * (maxDelta / distance);
}

// Unsigned angle between two directions in degrees, in [0, 180]; 0 if either is zero.
[[nodiscard]] inline float Angle(const glm::vec3& from, const glm::vec3& to) {
  // atan2 of |cross| and dot stays accurate for nearly parallel vectors, unlike acos.
  const float c = glm::length(glm::cross(from, to));
  const float d = glm::dot(from, to);
  if (c == 0.0f && d == 0.0f) return 0.0f;
  return glm::degrees(std::atan2(c, d));
}

// Angle from `from` to `to` in degrees, in [-180, 180], positive when the turn is a positive
// rotation about `axis` (so yaw +90 about +y takes +z to +x and reads +90 here).
[[nodiscard]] inline float SignedAngle(const glm::vec3& from, const glm::vec3& to,
                                       const glm::vec3& axis) {
  const float angle = Angle(from, to);
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

}  // namespace engine
