// Orthographic camera conversions and the renderer's matrices.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/Euler.h"
#include "engine/math/Vector.h"
#include "engine/render/Mesh.h"
#include "engine/render/Projection.h"

using namespace engine;

namespace {

// The aspect here is 0.5625. Tests that use another aspect, such as 0.5, show that the conversions
// take the projection's own value and don't derive it from the screen.
const glm::vec2 SCREEN(720, 1280);

// size is half the visible height, and size * aspect half the width: Proj(2, 0.5f) sees 2 up and
// down and 1 to each side. Clip planes and viewport rectangle keep their defaults.
OrthoProjection Proj(float size, float aspect) {
  OrthoProjection p;
  p.size = size;
  p.aspect = aspect;
  return p;
}

// Scale acts first, then the rotation, then the move, so scale never shifts the camera. The angles
// are in degrees.
glm::mat4 Camera(const glm::vec3& position, const glm::vec3& euler, float scale = 1) {
  return glm::translate(glm::mat4(1), position) * glm::mat4_cast(QuatFromEuler(euler)) *
         glm::scale(glm::mat4(1), glm::vec3(scale));
}

}  // namespace

TEST(ProjectionTest, ScreenCentreAndCornersOfACameraAtTheOrigin) {
  const OrthoProjection proj = Proj(2, 0.5f);
  const glm::mat4 cam(1);
  const Ray centre = ScreenPointToRay(proj, cam, SCREEN, SCREEN * 0.5f);
  // Rays start on the near plane, not at the camera's position.
  EXPECT_TRUE(ApproxEqual(centre.origin, {0, 0, proj.nearClip}));
  EXPECT_TRUE(ApproxEqual(centre.direction, {0, 0, 1}));
  // The third screen component is the distance in front of the camera. The top right pixel corner
  // gives half the width and half the height, (1, 2).
  EXPECT_TRUE(ApproxEqual(ScreenToWorld(proj, cam, SCREEN, {SCREEN, proj.nearClip}),
                          {1, 2, proj.nearClip}));
  // Screen y grows upward from the bottom, so (0, 0) is the lower left corner.
  EXPECT_TRUE(ApproxEqual(ScreenToWorld(proj, cam, SCREEN, {0, 0, 7}), {-1, -2, 7}));
  EXPECT_TRUE(ApproxEqual(WorldToViewport(proj, cam, {1, 2, 5}), {1, 1, 5}));
}

TEST(ProjectionTest, WorldAndScreenRoundTripForAPlacedCamera) {
  const OrthoProjection proj = Proj(2.1f, 720.0f / 1280.0f);
  // The orbit start view: offset (0, 0.5, -2.2) turned by pitch 20, yaw 45. A scaled parent must
  // not change the picture.
  const glm::vec3 euler(20, 45, 0);
  const glm::vec3 position = QuatFromEuler(euler) * glm::vec3(0, 0.5f, -2.2f);
  for (const float scale : {1.0f, 3.0f}) {
    const glm::mat4 cam = Camera(position, euler, scale);
    for (const glm::vec3 world :
         {glm::vec3(0, 0, 0), glm::vec3(0.3f, -0.2f, 0.9f), glm::vec3(2, 1, -1)}) {
      const glm::vec3 screen = WorldToScreen(proj, cam, SCREEN, world);
      EXPECT_TRUE(ApproxEqual(ScreenToWorld(proj, cam, SCREEN, screen), world)) << scale;
      // The ray through that pixel passes through the point.
      const Ray ray = ScreenPointToRay(proj, cam, SCREEN, glm::vec2(screen));
      // The ray begins at the near plane while screen.z counts from the camera, so nearClip has to
      // be taken off to get the distance along the ray.
      EXPECT_LT(glm::length(ray.GetPoint(screen.z - proj.nearClip) - world), 1e-4f) << scale;
    }
    // The camera sits 0.5 above the pivot's line of sight: the pivot shows centred across,
    // 0.5 / 2.1 of the half height below the middle, 2.2 in front.
    const glm::vec3 pivot = WorldToScreen(proj, cam, SCREEN, {0, 0, 0});
    EXPECT_NEAR(pivot.x, 360, 1e-3f);
    // 0.5 / 2.1 is about 0.238, which puts the pivot near y = 487.6, below the middle at 640.
    EXPECT_NEAR(pivot.y, 640 * (1 - 0.5f / 2.1f), 1e-3f);
    EXPECT_NEAR(pivot.z, 2.2f, 1e-5f);
  }
}

TEST(ProjectionTest, ViewportRectMapsScreenPointsIntoItsArea) {
  OrthoProjection proj = Proj(2, 0.5f);
  // The rectangle is x, y, width and height as fractions of the screen, so it covers pixels 360 to
  // 720 across and 320 to 960 up. Its middle is (540, 640).
  proj.viewportRect = {0.5f, 0.25f, 0.5f, 0.5f};  // the right half, middle band
  const glm::mat4 cam(1);
  EXPECT_TRUE(ApproxEqual(ScreenToViewport(proj, SCREEN, {540, 640, 3}), {0.5f, 0.5f, 3}));
  EXPECT_TRUE(
      ApproxEqual(ScreenPointToRay(proj, cam, SCREEN, {540, 640}).origin, {0, 0, proj.nearClip}));
  // The area's own lower left corner, not the screen's, must give the lower left of the view.
  EXPECT_TRUE(ApproxEqual(ScreenToWorld(proj, cam, SCREEN, {360, 320, 1}), {-1, -2, 1}));
  EXPECT_TRUE(ApproxEqual(ViewportToScreen(proj, SCREEN, {1, 1, 0}), {720, 960, 0}));
}

TEST(ProjectionTest, MatricesAgreeWithTheConversions) {
  OrthoProjection proj = Proj(3, 0.75f);
  proj.nearClip = 0.5f;
  proj.farClip = 50;
  const glm::mat4 cam = Camera({1, 2, -3}, {30, -60, 10});
  // Read from right to left: the view matrix takes the point into camera space, then the
  // projection takes it into clip space.
  const glm::mat4 vp = ProjectionMatrix(proj) * ViewMatrix(cam);
  for (const glm::vec3 world : {glm::vec3(0), glm::vec3(1, 1, 1), glm::vec3(-2, 4, 3)}) {
    const glm::vec4 clip = vp * glm::vec4(world, 1);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    const glm::vec3 v = WorldToViewport(proj, cam, world);
    // Viewport coordinates run from 0 to 1 and clip coordinates from -1 to 1, hence v * 2 - 1: the
    // middle, 0.5, gives 0.
    EXPECT_NEAR(ndc.x, v.x * 2 - 1, 1e-5f);
    EXPECT_NEAR(ndc.y, v.y * 2 - 1, 1e-5f);
  }
  // Depth: the near plane maps to -1 and the far plane to +1.
  const glm::vec3 forward = QuatFromEuler({30, -60, 10}) * glm::vec3(0, 0, 1);
  for (const auto& [depth, z] : {std::pair{0.5f, -1.0f}, std::pair{50.0f, 1.0f}}) {
    const glm::vec4 clip = vp * glm::vec4(glm::vec3(1, 2, -3) + forward * depth, 1);
    EXPECT_NEAR(clip.z / clip.w, z, 1e-4f) << depth;
  }
}

TEST(ProjectionTest, FrontFacesProjectClockwiseAndThePictureIsNotMirrored) {
  // A camera looking at each face of the cube from outside (its forward is minus the face normal).
  struct Case {
    CubeFace face;
    glm::vec3 euler;
  };
  const Case cases[] = {{CubeFace::Back, {0, 0, 0}},  {CubeFace::Forward, {0, 180, 0}},
                        {CubeFace::Left, {0, 90, 0}}, {CubeFace::Right, {0, 270, 0}},
                        {CubeFace::Top, {90, 0, 0}},  {CubeFace::Bottom, {-90, 0, 0}}};
  const OrthoProjection proj = Proj(1, 1);
  for (const Case& k : cases) {
    const glm::mat4 rotation = glm::mat4_cast(QuatFromEuler(k.euler));
    // The third column is where the rotation sends +z, the direction the camera looks in.
    const glm::vec3 forward = glm::vec3(rotation[2]);
    ASSERT_TRUE(ApproxEqual(forward, -CubeFaceNormal(k.face)));
    // Backing off 5 units against the view direction puts the camera outside the cube, in front of
    // the face it looks at.
    const glm::mat4 cam = glm::translate(glm::mat4(1), -forward * 5.0f) * rotation;
    const glm::mat4 vp = ProjectionMatrix(proj) * ViewMatrix(cam);
    const auto mesh = MakeCubeFaceMesh(k.face);
    const auto ndc = [&](uint32_t i) {
      const glm::vec4 c = vp * glm::vec4(mesh->Positions()[i], 1);
      return glm::vec2(c) / c.w;
    };
    const auto& idx = mesh->Indices();
    for (size_t t = 0; t < idx.size(); t += 3) {
      const glm::vec2 a = ndc(idx[t]), b = ndc(idx[t + 1]), c = ndc(idx[t + 2]);
      // With y upward this is positive for counter-clockwise corners. For (0,0), (0,1), (1,1) it
      // is 0 * 1 - 1 * 1 = -1, which is clockwise.
      const float signedArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      EXPECT_LT(signedArea, 0.0f) << "face " << static_cast<int>(k.face);  // clockwise
    }
    // Texture u runs to the right on screen and v upward.
    for (uint32_t i = 0; i < 4; ++i) {
      const glm::vec2 v = glm::vec2(WorldToViewport(proj, cam, mesh->Positions()[i]));
      // A size of 1 shows 2 units, so the face of width 1 fills the middle half, from 0.25 to
      // 0.75. A mirrored picture would put u = 0 at 0.75 and fail.
      EXPECT_NEAR(v.x, 0.25f + 0.5f * mesh->Uvs()[i].x, 1e-5f)
          << "face " << static_cast<int>(k.face);
      EXPECT_NEAR(v.y, 0.25f + 0.5f * mesh->Uvs()[i].y, 1e-5f)
          << "face " << static_cast<int>(k.face);
    }
  }
}
