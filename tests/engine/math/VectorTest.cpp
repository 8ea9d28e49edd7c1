// Approximate equality, lerps, clamps, MoveTowards and angles.
#include <gtest/gtest.h>

#include "engine/math/Euler.h"
#include "engine/math/Vector.h"

using namespace engine;

// The offsets sit just either side of the limit: 0.9e-5 squared is 0.81e-10, and 1.1e-5 squared is
// 1.21e-10.
TEST(VectorTest, ApproxEqualUsesSquaredDistanceBelow1e10) {
  const glm::vec3 a(1, 2, 3);
  EXPECT_TRUE(ApproxEqual(a, a + glm::vec3(0.9e-5f, 0, 0)));
  EXPECT_FALSE(ApproxEqual(a, a + glm::vec3(1.1e-5f, 0, 0)));
  // Each axis alone is within 1e-5, so a comparison axis by axis would wrongly accept this pair.
  EXPECT_FALSE(ApproxEqual(a, a + glm::vec3(0.6e-5f, 0.6e-5f, 0.6e-5f)));  // 1.04e-5 apart
}

TEST(VectorTest, LerpClampsTAndLerpUnclampedDoesNot) {
  struct Case {
    float t;
    float clamped;
    float unclamped;
  };
  // Outside 0..1 the two functions part: t = 2 gives 10 + 2 * 10 = 30 unclamped, but stops at 20
  // when clamped.
  for (const Case k : {Case{-1, 10, 0}, Case{0, 10, 10}, Case{0.25f, 12.5f, 12.5f}, Case{1, 20, 20},
                       Case{2, 20, 30}}) {
    EXPECT_FLOAT_EQ(Lerp(10, 20, k.t), k.clamped) << k.t;
    EXPECT_FLOAT_EQ(LerpUnclamped(10, 20, k.t), k.unclamped) << k.t;
  }
  EXPECT_TRUE(ApproxEqual(Lerp(glm::vec3(0), glm::vec3(2, 4, 6), 5.0f), {2, 4, 6}));
  EXPECT_TRUE(ApproxEqual(LerpUnclamped(glm::vec3(0), glm::vec3(2, 4, 6), -0.5f), {-1, -2, -3}));
}

TEST(VectorTest, ClampAndInverseLerp) {
  EXPECT_FLOAT_EQ(Clamp(5.0f, 0.0f, 2.0f), 2.0f);
  EXPECT_FLOAT_EQ(Clamp(-5.0f, 0.0f, 2.0f), 0.0f);
  EXPECT_EQ(Clamp(7, 1, 3), 3);
  EXPECT_FLOAT_EQ(Clamp(1.0f, 3.0f, 2.0f), 3.0f);  // inverted bounds: no UB, min wins
  EXPECT_FLOAT_EQ(Clamp01(1.5f), 1.0f);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 15), 0.5f);
  EXPECT_FLOAT_EQ(InverseLerp(10, 20, 40), 1.0f);
  // A descending range works too: (12 - 20) / (10 - 20) = 0.8.
  EXPECT_FLOAT_EQ(InverseLerp(20, 10, 12), 0.8f);
  // A range of zero width would divide 0 by 0, so the result is defined as 0.
  EXPECT_FLOAT_EQ(InverseLerp(3, 3, 3), 0.0f);
}

TEST(VectorTest, MoveTowardsNeverOvershoots) {
  EXPECT_FLOAT_EQ(MoveTowards(0, 10, 3), 3);
  // The step is a magnitude, and its sign comes from the direction of the target.
  EXPECT_FLOAT_EQ(MoveTowards(0, -10, 3), -3);
  EXPECT_FLOAT_EQ(MoveTowards(9, 10, 3), 10);
  // The target is 5 away, so a step of 2.5 covers half of the way along the straight line, not 2.5
  // on each axis.
  EXPECT_TRUE(ApproxEqual(MoveTowards(glm::vec3(0), {3, 4, 0}, 2.5f), {1.5f, 2, 0}));
  EXPECT_TRUE(ApproxEqual(MoveTowards(glm::vec3(0), {3, 4, 0}, 9), {3, 4, 0}));
  // With no distance left there is no direction to normalise, and the result must still be the
  // target rather than NaN.
  EXPECT_TRUE(ApproxEqual(MoveTowards(glm::vec3(1), glm::vec3(1), 0), glm::vec3(1)));
}

TEST(VectorTest, AnglesInDegreesWithTheYawSign) {
  const glm::vec3 up(0, 1, 0);
  const glm::vec3 forward(0, 0, 1);
  EXPECT_FLOAT_EQ(Angle(forward, {1, 0, 0}), 90);
  EXPECT_FLOAT_EQ(Angle(forward, -forward), 180);
  EXPECT_FLOAT_EQ(Angle(forward, glm::vec3(0)), 0);
  // The angle is 1e-4 radians, or 0.0057 degrees. Its cosine rounds to 1 in a float, so an
  // arccosine of the dot product would give 0 and fail.
  EXPECT_NEAR(Angle(forward, {0, 1e-4f, 1}), 0.0057f, 1e-4f);  // precise near parallel
  // Yaw +30 turns forward by +30 about up, and SignedAngle reads it back with that sign.
  for (const float yaw : {30.0f, -75.0f, 170.0f}) {
    const glm::vec3 turned = QuatFromEuler({0, yaw, 0}) * forward;
    // The unsigned Angle would lose the sign of -75, so the axis is needed to tell the two turning
    // directions apart.
    EXPECT_NEAR(SignedAngle(forward, turned, up), yaw, 1e-3f);
  }
}
