// Euler angle convention (roll z, pitch x, yaw world y), read-back range and round trips.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/math/Euler.h"
#include "engine/math/Random.h"
#include "engine/math/Vector.h"

using namespace engine;

namespace {

// Turns Euler angles into quaternions and back, and checks the axis convention, the range of the
// angles read back and the cases where they are not unique. Because several triples can describe
// one rotation, most round trips compare rotations and not angles. SameRotation takes the absolute
// dot product, since q and -q turn a vector in the same way; for unit quaternions it is 1 when
// they match.
bool SameRotation(const glm::quat& a, const glm::quat& b) {
  return std::fabs(glm::dot(a, b)) > 1.0f - 1e-6f;
}

// Difference of two angles in degrees, folded into [0, 180].
float AngleGap(float a, float b) {
  // For 359.9 and 0.1 the plain difference is 359.8, and the smaller way round is 0.2.
  const float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::fmin(d, 360.0f - d);
}

// Degrees to radians, for the standard functions and glm::angleAxis; QuatFromEuler itself takes
// degrees.
constexpr float DEG = 3.14159265358979f / 180.0f;

}  // namespace

TEST(EulerTest, OrbitStartViewPlacesTheRigAboveAndBehindThePivot) {
  // Pitch 20, yaw 45 applied to the rig offset (0, 0.5, -2.2).
  const glm::quat r = QuatFromEuler({20, 45, 0});
  // Pitch comes first: y becomes 0.5 * cos 20 + 2.2 * sin 20 = 1.22 and z becomes -1.90. The yaw
  // of 45 then spreads that z evenly over x and z, -1.34 each.
  const glm::vec3 position = r * glm::vec3(0, 0.5f, -2.2f);
  const glm::vec3 forward = r * glm::vec3(0, 0, 1);
  EXPECT_NEAR(position.x, -1.34f, 0.005f);
  EXPECT_NEAR(position.y, 1.22f, 0.005f);
  EXPECT_NEAR(position.z, -1.34f, 0.005f);
  EXPECT_NEAR(forward.x, 0.66f, 0.005f);
  EXPECT_NEAR(forward.y, -0.34f, 0.005f);
  EXPECT_NEAR(forward.z, 0.66f, 0.005f);
}

TEST(EulerTest, PitchNinetyLooksStraightDown) {
  const glm::quat r = QuatFromEuler({90, 0, 0});
  // The rig's 2.2 behind becomes 2.2 above, and its 0.5 above becomes 0.5 in front.
  EXPECT_TRUE(ApproxEqual(r * glm::vec3(0, 0.5f, -2.2f), {0, 2.2f, 0.5f}));
  EXPECT_TRUE(ApproxEqual(r * glm::vec3(0, 0, 1), {0, -1, 0}));
}

TEST(EulerTest, SingleAxisRotationsFollowTheWorldFormulas) {
  const float t = 30.0f;
  const float c = std::cos(t * DEG);
  const float s = std::sin(t * DEG);
  struct Case {
    glm::vec3 euler;
    glm::vec3 in;
    glm::vec3 out;
  };
  const Case cases[] = {
      {{0, t, 0}, {1, 0, 0}, {c, 0, -s}},  // yaw turns +z toward +x
      {{0, t, 0}, {0, 0, 1}, {s, 0, c}},
      {{t, 0, 0}, {0, 0, 1}, {0, -s, c}},  // positive pitch turns the view down
      {{t, 0, 0}, {0, 1, 0}, {0, c, s}},
      {{0, 0, t}, {1, 0, 0}, {c, s, 0}},
  };
  for (const Case& k : cases) {
    const glm::vec3 got = QuatFromEuler(k.euler) * k.in;
    EXPECT_TRUE(ApproxEqual(got, k.out)) << k.euler.x << "," << k.euler.y << "," << k.euler.z;
  }
}

TEST(EulerTest, RollThenPitchThenYawAboutWorldAxes) {
  const glm::vec3 e(25, -70, 40);
  // In a quaternion product the right factor acts first, so this rolls, then pitches, then yaws,
  // each about a fixed world axis.
  const glm::quat expected = glm::angleAxis(e.y * DEG, glm::vec3(0, 1, 0)) *
                             glm::angleAxis(e.x * DEG, glm::vec3(1, 0, 0)) *
                             glm::angleAxis(e.z * DEG, glm::vec3(0, 0, 1));
  EXPECT_TRUE(SameRotation(QuatFromEuler(e), expected));
}

TEST(EulerTest, ReadsBackTheAnglesItWasGivenInZeroTo360) {
  // Pitches stay within 90 degrees either way, because beyond that a different triple is read
  // back. The other angles may leave the range: 720 reads back as 0 and -30 as 330.
  const glm::vec3 cases[] = {{0, 0, 0},     {20, 45, 0},   {-20, 45, 0},   {10, 200, -30},
                             {89, 10, 170}, {-89, 359, 1}, {45, -45, 30},  {0, 180, 0},
                             {0, 0, 180},   {5, 720, -1},  {60, 0.5f, 90}, {-45, 300, 270}};
  for (const glm::vec3& e : cases) {
    const glm::vec3 back = EulerFromQuat(QuatFromEuler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
      // Compared around the circle, as an angle given as 0 may read back just below 360.
      EXPECT_LT(AngleGap(back[i], e[i]), 1e-3f)
          << "axis " << i << " of " << e.x << "," << e.y << "," << e.z << " read " << back[i];
    }
  }
}

TEST(EulerTest, NegativePitchReadsBackAtOrAbove270) {
  const glm::vec3 back = EulerFromQuat(QuatFromEuler({-20, 45, 0}));
  // -20 + 360 = 340; pitches from -90 up to 0 land between 270 and 360 in this way.
  EXPECT_NEAR(back.x, 340.0f, 1e-3f);
  EXPECT_NEAR(back.y, 45.0f, 1e-3f);
}

TEST(EulerTest, PitchBeyondNinetyReadsBackAsTheEquivalentTriple) {
  // (120, 10, 0) is the same rotation as (60, 190, 180).
  const glm::quat q = QuatFromEuler({120, 10, 0});
  const glm::vec3 back = EulerFromQuat(q);
  // 180 - 120 = 60 for the pitch, while yaw and roll each gain 180.
  EXPECT_NEAR(back.x, 60.0f, 1e-3f);
  EXPECT_NEAR(back.y, 190.0f, 1e-3f);
  EXPECT_NEAR(back.z, 180.0f, 1e-3f);
  EXPECT_TRUE(SameRotation(QuatFromEuler(back), q));
}

TEST(EulerTest, StraightUpOrDownPutsTheWholeTurnInZ) {
  struct Case {
    float pitch;
    float readPitch;
  };
  // -90 and 270 are the same pitch, and both read back as 270.
  for (const Case k : {Case{90, 90}, Case{-90, 270}, Case{270, 270}}) {
    for (const float yaw : {0.0f, 45.0f, 123.4f, -200.0f, 359.9f}) {
      for (const float roll : {0.0f, 30.0f}) {
        const glm::quat q = QuatFromEuler({k.pitch, yaw, roll});
        const glm::vec3 back = EulerFromQuat(q);
        // Exact comparison: straight up or down the pitch has to be set to the round value, not
        // merely come close to it.
        EXPECT_EQ(back.x, k.readPitch) << "pitch " << k.pitch << " yaw " << yaw;
        // Here yaw and roll turn about the same line, so only their combined turn can be
        // recovered. Yaw is fixed at 0 and z carries the rest.
        EXPECT_EQ(back.y, 0.0f) << "pitch " << k.pitch << " yaw " << yaw;
        EXPECT_TRUE(SameRotation(QuatFromEuler(back), q)) << "pitch " << k.pitch << " yaw " << yaw;
        // The triple read back has to be a fixed point: converting it again may not change a
        // single bit.
        EXPECT_EQ(EulerFromQuat(QuatFromEuler(back)), back);
      }
    }
  }
}

TEST(EulerTest, ReadBackIsStableForArbitraryRotations) {
  // The fixed seed gives the same 2000 rotations on each run, so the index in a failure message is
  // enough to find one again.
  RandomGenerator rng(7);
  for (int i = 0; i < 2000; ++i) {
    const glm::quat q = glm::normalize(glm::quat(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f),
                                                 rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f)));
    const glm::vec3 first = EulerFromQuat(q);
    const glm::quat rebuilt = QuatFromEuler(first);
    ASSERT_TRUE(SameRotation(rebuilt, q)) << i;
    const glm::vec3 second = EulerFromQuat(rebuilt);
    for (int a = 0; a < 3; ++a) {
      ASSERT_GE(first[a], 0.0f);
      ASSERT_LT(first[a], 360.0f);
      // A wider tolerance than for the chosen angles above: random rotations can come near
      // straight up or down, where a tiny rounding error shifts yaw and roll much more.
      ASSERT_LT(AngleGap(first[a], second[a]), 1e-2f) << i << " axis " << a;
    }
  }
}

TEST(EulerTest, NearlyStraightDownStillRebuildsTheSameRotation) {
  for (const float pitch : {89.9f, 89.999f, 89.99999f, -89.9999f}) {
    const glm::quat q = QuatFromEuler({pitch, 73, 0});
    // Only the rotation is compared. This close to 90 yaw and roll can hardly be told apart, so
    // the 73 need not come back as yaw.
    EXPECT_TRUE(SameRotation(QuatFromEuler(EulerFromQuat(q)), q)) << pitch;
  }
}

TEST(EulerTest, NormalizeAngle360FoldsIntoRange) {
  struct Case {
    float in;
    float out;
  };
  // -1e-7 is the hard case: adding 360 rounds to exactly 360 in a float, which is outside the
  // range and has to become 0.
  const Case cases[] = {{0, 0},    {360, 0},    {720.5f, 0.5f},   {-90, 270},
                        {-360, 0}, {-1e-7f, 0}, {359.5f, 359.5f}, {-0.0f, 0}};
  for (const Case& k : cases) {
    const float got = NormalizeAngle360(k.in);
    EXPECT_FLOAT_EQ(got, k.out) << k.in;
    // The comparison above takes -0 and 0 as equal, so the sign needs a check of its own.
    EXPECT_FALSE(std::signbit(got)) << k.in;
    EXPECT_LT(got, 360.0f) << k.in;
  }
}
