// Axis-aligned boxes: growth, containment, the ray slab test and transformation.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/Bounds.h"
#include "engine/math/Euler.h"
#include "engine/math/Vector.h"

using namespace engine;

namespace {
// Checks box arithmetic against results worked out by hand: building and growing boxes, touching
// and distance, ray hits and transformation by a matrix. UNIT, reaching from -1 to 1 on each axis,
// is the fixed box for the containment, distance and ray cases, so their expected numbers can be
// read off directly.
const Bounds UNIT = Bounds::FromMinMax({-1, -1, -1}, {1, 1, 1});
}

TEST(BoundsTest, MinMaxCenterExtents) {
  const Bounds b = Bounds::FromMinMax({4, 0, -2}, {0, 2, 2});  // corners in any order
  EXPECT_TRUE(ApproxEqual(b.center, {2, 1, 0}));
  EXPECT_TRUE(ApproxEqual(b.extents, {2, 1, 2}));
  EXPECT_TRUE(ApproxEqual(b.Min(), {0, 0, -2}));
  EXPECT_TRUE(ApproxEqual(b.Size(), {4, 2, 4}));
  EXPECT_EQ(Bounds::FromCenterSize({2, 1, 0}, {4, 2, 4}), b);
}

TEST(BoundsTest, EncapsulateAndExpandGrowTheBox) {
  // The braces take centre and extents, so this box is the single point (1, 1, 1), which growth
  // has to keep inside.
  Bounds b{{1, 1, 1}, {0, 0, 0}};
  b.Encapsulate(glm::vec3(3, -1, 1));
  EXPECT_TRUE(ApproxEqual(b.Min(), {1, -1, 1}));
  EXPECT_TRUE(ApproxEqual(b.Max(), {3, 1, 1}));
  b.Encapsulate(Bounds::FromMinMax({0, 0, 0}, {1, 1, 5}));
  EXPECT_TRUE(ApproxEqual(b.Min(), {0, -1, 0}));
  EXPECT_TRUE(ApproxEqual(b.Max(), {3, 1, 5}));
  // The amount is added to the whole size, half on each side: the minimum goes from (0, -1, 0) to
  // (-1, -2, -1).
  b.Expand(2);
  EXPECT_TRUE(ApproxEqual(b.Min(), {-1, -2, -1}));
  b.Expand(-100);
  EXPECT_TRUE(ApproxEqual(b.extents, glm::vec3(0)));  // shrinking stops at a point
}

TEST(BoundsTest, ContainsAndIntersectsIncludeTheFaces) {
  EXPECT_TRUE(UNIT.Contains({1, 0, -1}));
  EXPECT_FALSE(UNIT.Contains({1.001f, 0, 0}));
  // The two boxes share only the corner (1, 1, 1), and that already counts as touching.
  EXPECT_TRUE(UNIT.Intersects(Bounds::FromMinMax({1, 1, 1}, {2, 2, 2})));
  EXPECT_FALSE(UNIT.Intersects(Bounds::FromMinMax({1.01f, 0, 0}, {2, 2, 2})));
  EXPECT_FLOAT_EQ(UNIT.SqrDistance({0, 0, 0.5f}), 0);
  // The nearest point is (1, 1, 0), so the gaps are 2 and 1 and the square is 4 + 1 = 5.
  EXPECT_FLOAT_EQ(UNIT.SqrDistance({3, 2, 0}), 5);
  EXPECT_TRUE(ApproxEqual(UNIT.ClosestPoint({3, 0.5f, -9}), {1, 0.5f, -1}));
}

TEST(BoundsTest, RaySlabTest) {
  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 direction;
    bool hit;
    float tNear;
  };
  // tNear is a distance, not a multiple of the given direction: from (-2, -2, -2) to the corner
  // (-1, -1, -1) is sqrt(3), although one step of (1, 1, 1) gets there. A ray that starts inside
  // or on a face gives 0.
  const Case cases[] = {
      {"head on", {0, 0, -5}, {0, 0, 1}, true, 4},
      {"from inside", {0.5f, 0, 0}, {1, 0, 0}, true, 0},
      {"pointing away", {0, 0, -5}, {0, 0, -1}, false, 0},
      {"parallel, outside the y slab", {0, 5, 0}, {1, 0, 0}, false, 0},
      {"parallel inside the slabs", {-5, 0.5f, -0.5f}, {1, 0, 0}, true, 4},
      {"parallel along a face", {-5, 1, 0}, {1, 0, 0}, true, 4},
      {"parallel just outside", {-5, 1.0001f, 0}, {1, 0, 0}, false, 0},
      {"diagonal through a corner", {-2, -2, -2}, {1, 1, 1}, true, 1.7320508f},
      {"diagonal miss", {-2, 0, -3}, {1, 0, 0.2f}, false, 0},
      {"origin on a face, leaving", {1, 0, 0}, {1, 0, 0}, true, 0},
  };
  for (const Case& k : cases) {
    float t = -1;
    const bool hit = UNIT.IntersectRay(Ray(k.origin, k.direction), t);
    EXPECT_EQ(hit, k.hit) << k.what;
    // The distance is compared only for a hit; the tNear of 0 in the missing cases is a filler.
    if (hit && k.hit) {
      EXPECT_NEAR(t, k.tNear, 1e-5f) << k.what;
    }
  }
}

TEST(BoundsTest, TransformBoundsEnclosesTheTurnedBox) {
  const Bounds cube = Bounds::FromCenterSize({0, 0, 0}, {1, 1, 1});
  // Read from right to left: the cube is scaled, then turned, then moved. Scaling after the turn
  // would give other extents.
  const glm::mat4 m = glm::translate(glm::mat4(1), {10, 0, 0}) *
                      glm::mat4_cast(QuatFromEuler({0, 45, 0})) *
                      glm::scale(glm::mat4(1), {2, 3, 2});
  const Bounds t = cube.TransformBounds(m);
  EXPECT_TRUE(ApproxEqual(t.center, {10, 0, 0}));
  // A 2 x 3 x 2 box turned 45 degrees about y reaches sqrt(2) out in x and z.
  EXPECT_NEAR(t.extents.x, 1.4142135f, 1e-5f);
  EXPECT_NEAR(t.extents.y, 1.5f, 1e-5f);
  EXPECT_NEAR(t.extents.z, 1.4142135f, 1e-5f);
}
