/*
 * Produces pseudo-random integers, floats and points from a 64-bit state that NextUInt advances by
 * one step per call. The integer and float ranges and the two sphere samplers draw through it,
 * some of them a varying number of times because they reject and redraw. The Random functions lock
 * one mutex and forward to a single shared generator, so a call finishes its draws before another
 * thread's begins.
 */
#include "engine/math/Random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace engine {

void RandomGenerator::Seed(uint32_t seed) {
  // PCG32 seeding: a fixed stream, the seed mixed in through two steps.
  state_ = 0;
  // The increment must be odd for the state to run through all 2^64 values before repeating.
  increment_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
  NextUInt();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  NextUInt();
}

uint32_t RandomGenerator::NextUInt() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // When rot is 0 the mask turns a shift by 32, which is undefined, into a shift by 0.
  return (xorShifted >> rot) | (xorShifted << ((32u - rot) & 31u));
}

int RandomGenerator::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // The span can exceed INT_MAX (e.g. [-2e9, 2e9)); it always fits in 32 unsigned bits.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  // Lemire's multiply-and-reject: unbiased, and usually without a division.
  uint64_t m = static_cast<uint64_t>(NextUInt()) * span;
  auto low = static_cast<uint32_t>(m);
  if (low < span) {
    // This is 2^32 mod span. For a span of 6 it is 4, so products whose low word is below 4 are
    // redrawn and the six results become equally likely.
    const uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<uint64_t>(NextUInt()) * span;
      low = static_cast<uint32_t>(m);
    }
  }
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(m >> 32u));
}

float RandomGenerator::Value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes 1 reachable.
  return static_cast<float>(NextUInt() >> 8u) / 16777215.0f;
}

float RandomGenerator::Range(float min, float max) {
  const float v = min + (max - min) * Value();
  const float lo = std::fmin(min, max);
  const float hi = std::fmax(min, max);
  return std::fmin(std::fmax(v, lo), hi);  // rounding must not step outside the bounds
}

glm::vec3 RandomGenerator::InsideUnitSphere() {
  for (;;) {
    const glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

glm::vec3 RandomGenerator::OnUnitSphere() {
  for (;;) {
    const glm::vec3 p = InsideUnitSphere();
    const float len2 = glm::dot(p, p);
    // Very short vectors are redrawn, since scaling them up would magnify rounding and a zero one
    // has no direction.
    if (len2 > 1e-6f) return p / std::sqrt(len2);
  }
}

namespace {

std::mutex& GlobalMutex() {
  static std::mutex mutex;
  return mutex;
}

RandomGenerator& Global() {
  // Built on first use; the callers below already hold GlobalMutex.
  static RandomGenerator generator(std::random_device{}());
  return generator;
}

}  // namespace

void Random::Seed(uint32_t seed) {
  std::lock_guard lock(GlobalMutex());
  Global().Seed(seed);
}
int Random::Range(int min, int maxExclusive) {
  std::lock_guard lock(GlobalMutex());
  return Global().Range(min, maxExclusive);
}
float Random::Range(float min, float max) {
  std::lock_guard lock(GlobalMutex());
  return Global().Range(min, max);
}
float Random::Value() {
  std::lock_guard lock(GlobalMutex());
  return Global().Value();
}
glm::vec3 Random::InsideUnitSphere() {
  std::lock_guard lock(GlobalMutex());
  return Global().InsideUnitSphere();
}
glm::vec3 Random::OnUnitSphere() {
  std::lock_guard lock(GlobalMutex());
  return Global().OnUnitSphere();
}

}  // namespace engine
