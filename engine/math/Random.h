// Seedable pseudo-random numbers: a value-type generator (PCG32, the same sequence on every
// platform) and the process-wide one behind Random. Not for cryptography.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class RandomGenerator {
 public:
  RandomGenerator() : RandomGenerator(0) {}
  explicit RandomGenerator(uint32_t seed) { Seed(seed); }

  void Seed(uint32_t seed);
  // 32 uniformly distributed bits.
  uint32_t NextUInt();
  // Uniform integer in [min, maxExclusive); min when maxExclusive <= min.
  int Range(int min, int maxExclusive);
  // Uniform float between min and max, both included (the bounds may come in either order).
  float Range(float min, float max);
  // Uniform in [0, 1], both included.
  float Value();
  // Uniform point in the solid unit ball.
  glm::vec3 InsideUnitSphere();
  // Uniform direction (unit length).
  glm::vec3 OnUnitSphere();

 private:
  uint64_t state_ = 0;
  uint64_t increment_ = 0;
};

// The process-wide generator, seeded from the system at start-up; tests call Seed for a fixed
// sequence. Safe to call from any thread (calls are serialised).
class Random {
 public:
  static void Seed(uint32_t seed);
  static int Range(int min, int maxExclusive);
  static float Range(float min, float max);
  static float Value();
  static glm::vec3 InsideUnitSphere();
  static glm::vec3 OnUnitSphere();
};

}  // namespace engine
