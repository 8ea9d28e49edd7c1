// Seeded sequences, ranges and sphere sampling.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/math/Random.h"

using namespace engine;

TEST(RandomTest, SameSeedGivesTheSameSequence) {
  Random::Seed(1234);
  std::vector<float> first;
  for (int i = 0; i < 20; ++i) first.push_back(Random::Range(-5.0f, 5.0f) + Random::Range(0, 100));
  Random::Seed(1234);
  for (int i = 0; i < 20; ++i) {
    // The comparison is exact, and mixing float and integer draws shows that both depend on the
    // seed alone.
    ASSERT_EQ(Random::Range(-5.0f, 5.0f) + Random::Range(0, 100), first[i]) << i;
  }
  Random::Seed(1235);
  EXPECT_NE(Random::Range(-5.0f, 5.0f) + Random::Range(0, 100), first[0]);
}

TEST(RandomTest, SequenceIsFixedAcrossPlatformsAndBuilds) {
  // Recorded once; a change here means every seeded test and replay changes with it.
  RandomGenerator rng(42);
  for (const uint32_t expected : {199238868u, 3218195674u, 3122700775u, 97134129u}) {
    EXPECT_EQ(rng.NextUInt(), expected);
  }
  // A fresh generator is needed because rng has already advanced. The expected values match the
  // first two raw outputs scaled by 2^32: 199238868 gives 0.04639, times 1000 and cut to 46, and
  // 3218195674 gives 0.749295.
  RandomGenerator derived(42);
  EXPECT_EQ(derived.Range(0, 1000), 46);
  EXPECT_FLOAT_EQ(derived.Value(), 0.74929458f);
}

TEST(RandomTest, IntegerRangeExcludesMaxAndCoversEveryValue) {
  RandomGenerator rng(3);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int v = rng.Range(-3, 4);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 4);
    seen.insert(v);
  }
  // The seven values are -3 to 3. With 2000 draws, missing one by chance is practically
  // impossible.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(rng.Range(5, 5), 5);
  // An empty or inverted integer range returns its first argument, whereas the float overload
  // accepts its bounds in either order.
  EXPECT_EQ(rng.Range(5, 2), 5);
  // A span wider than INT_MAX must neither overflow nor leave the range.
  for (int i = 0; i < 1000; ++i) {
    const int v = rng.Range(-2000000000, 2000000000);
    ASSERT_GE(v, -2000000000);
    ASSERT_LT(v, 2000000000);
  }
}

TEST(RandomTest, FloatRangeIsInclusiveInEitherOrder) {
  RandomGenerator rng(9);
  // Each extreme starts at the opposite end, so the draws themselves must bring it near 0 or 1.
  float lo = 1;
  float hi = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = rng.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const float r = rng.Range(3.0f, -1.0f);
    ASSERT_GE(r, -1.0f);
    ASSERT_LE(r, 3.0f);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  EXPECT_EQ(rng.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, SpherePointsStayInsideOrOnTheUnitSphere) {
  Random::Seed(5);
  glm::vec3 sum(0.0f);
  for (int i = 0; i < 3000; ++i) {
    const glm::vec3 p = Random::InsideUnitSphere();
    ASSERT_LE(glm::dot(p, p), 1.0f);
    sum += p;
    ASSERT_NEAR(glm::length(Random::OnUnitSphere()), 1.0f, 1e-5f);
  }
  // For evenly spread points the mean has a typical length of about sqrt(0.6 / 3000) = 0.014, so
  // 0.05 leaves room for chance, and the fixed seed keeps the result repeatable.
  EXPECT_LT(glm::length(sum / 3000.0f), 0.05f);  // no lean toward any side
}
