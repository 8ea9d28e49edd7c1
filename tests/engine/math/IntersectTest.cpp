// Ray-triangle, ray-sphere and sphere-box tests.
#include <gtest/gtest.h>

#include "engine/math/Euler.h"
#include "engine/math/Intersect.h"
#include "engine/math/Vector.h"

using namespace engine;

namespace {
// Faces -z (toward a viewer at z < 0): clockwise as that viewer sees it.
const glm::vec3 A(0, 0, 0), B(0, 1, 0), C(1, 0, 0);
}  // namespace

// With B - A = (0, 1, 0) and C - A = (1, 0, 0), the cross product is (0, 0, -1). Swapping two
// corners reverses the winding and so flips the normal.
TEST(IntersectTest, TriangleNormalFollowsTheWinding) {
  EXPECT_TRUE(ApproxEqual(TriangleNormal(A, B, C), {0, 0, -1}));
  EXPECT_TRUE(ApproxEqual(TriangleNormal(A, C, B), {0, 0, 1}));
  // Two equal corners leave an edge of zero length and no plane. The result must be the zero
  // vector, since a NaN from normalising would fail this comparison.
  EXPECT_TRUE(ApproxEqual(TriangleNormal(A, A, C), glm::vec3(0)));
}

TEST(IntersectTest, RayTriangleReportsDistanceAndBarycentrics) {
  const Ray ray({0.25f, 0.5f, -3}, {0, 0, 1});
  const auto hit = IntersectRayTriangle(ray, A, B, C);
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->distance, 3, 1e-6f);
  // u is the weight of B, v that of C, and A takes the rest. The ray meets the plane at (0.25,
  // 0.5, 0), so the weights are 0.25 for A, 0.5 for B and 0.25 for C.
  const glm::vec3 rebuilt = (1 - hit->u - hit->v) * A + hit->u * B + hit->v * C;
  EXPECT_TRUE(ApproxEqual(rebuilt, ray.GetPoint(hit->distance)));
  EXPECT_NEAR(hit->u, 0.5f, 1e-6f);
  EXPECT_NEAR(hit->v, 0.25f, 1e-6f);
}

TEST(IntersectTest, RayTriangleCases) {
  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 direction;
    bool frontOnly;
    bool hit;
  };
  // Points on an edge or corner count as hits: (0.5, 0.5) lies exactly on x + y = 1. A ray within
  // the plane is a miss even where it crosses the triangle. The oblique ray reaches z = 0 at (0.2,
  // 0.2).
  const Case cases[] = {
      {"front side", {0.2f, 0.2f, -1}, {0, 0, 1}, true, true},
      {"back side, culled", {0.2f, 0.2f, 1}, {0, 0, -1}, true, false},
      {"back side, both sides", {0.2f, 0.2f, 1}, {0, 0, -1}, false, true},
      {"outside the edges", {0.8f, 0.8f, -1}, {0, 0, 1}, false, false},
      {"on the hypotenuse", {0.5f, 0.5f, -1}, {0, 0, 1}, false, true},
      {"on a corner", {0, 0, -1}, {0, 0, 1}, false, true},
      {"behind the origin", {0.2f, 0.2f, 1}, {0, 0, 1}, false, false},
      {"in the plane", {-1, 0.2f, 0}, {1, 0, 0}, false, false},
      {"oblique", {-1, 0.2f, -1}, {1.2f, 0, 1}, true, true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(IntersectRayTriangle(Ray(k.origin, k.direction), A, B, C, k.frontOnly).has_value(),
              k.hit)
        << k.what;
  }
}

// The determinant of the test grows with the square of the size, here about 1e-8 and 1e8, so a
// fixed cutoff for parallel rays could reject the small triangle.
TEST(IntersectTest, TinyAndLargeTrianglesAreNotTreatedAsGrazing) {
  for (const float s : {1e-4f, 1e4f}) {
    const auto hit =
        IntersectRayTriangle(Ray({0.25f * s, 0.25f * s, -1}, {0, 0, 1}), A * s, B * s, C * s, true);
    EXPECT_TRUE(hit) << s;
  }
}

TEST(IntersectTest, RaySphere) {
  const glm::vec3 c(0, 0, 10);
  // The near surface is at 10 - 2 = 8. The fallback of -1 turns a miss into a failed check.
  EXPECT_NEAR(IntersectRaySphere(Ray({0, 0, 0}, {0, 0, 1}), c, 2).value_or(-1), 8, 1e-5f);
  EXPECT_EQ(IntersectRaySphere(Ray({0, 0, 9}, {1, 0, 0}), c, 2), 0.0f);  // starts inside
  EXPECT_FALSE(IntersectRaySphere(Ray({0, 0, 0}, {0, 0, -1}), c, 2));
  EXPECT_FALSE(IntersectRaySphere(Ray({0, 2.01f, 0}, {0, 0, 1}), c, 2));
  // The ray is offset by exactly the radius and grazes the sphere at z = 10. The tolerance is
  // wider because a square root near zero magnifies rounding errors.
  EXPECT_NEAR(IntersectRaySphere(Ray({0, 2, 0}, {0, 0, 1}), c, 2).value_or(-1), 10, 1e-3f);
}

TEST(IntersectTest, SphereBoxOverlap) {
  const Bounds box = Bounds::FromMinMax({0, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(SphereOverlapsBounds({0.5f, 0.5f, 0.5f}, 0.1f, box));
  // The nearest box point is (1, 0.5, 0.5), exactly one radius away, and contact counts as
  // overlap.
  EXPECT_TRUE(SphereOverlapsBounds({2, 0.5f, 0.5f}, 1.0f, box));  // touching
  EXPECT_FALSE(SphereOverlapsBounds({2, 0.5f, 0.5f}, 0.99f, box));
  // Near a corner each axis is within reach but the corner itself is not.
  EXPECT_FALSE(SphereOverlapsBounds({1.6f, 1.6f, 1.6f}, 1.0f, box));
  // A box turned 45 degrees reaches sqrt(0.5) along x.
  const glm::quat turn = QuatFromEuler({0, 45, 0});
  // The gap is 1.2 - 0.707 = 0.493, which lies between the two radii tried. If the turn were
  // ignored, the gap would be 0.7 and this check would fail.
  EXPECT_TRUE(SphereOverlapsBox({1.2f, 0, 0}, 0.5f, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, turn));
  EXPECT_FALSE(SphereOverlapsBox({1.2f, 0, 0}, 0.45f, {0, 0, 0}, {0.5f, 0.5f, 0.5f}, turn));
}
