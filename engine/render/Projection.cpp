/*
 * Converts points between world, viewport and screen space for an orthographic camera and builds
 * its view and projection matrices. Conversions chain through viewport space: screen to world goes
 * screen, viewport, world, and the way back reverses it. Functions that take a camera matrix first
 * reduce it to unit axes and a position, so they agree whatever its scale. There is no shared
 * state; each result depends on the arguments alone.
 */
#include "engine/render/Projection.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

struct Placement {
  glm::mat3 rotation;  // camera axes in world space, unit length
  glm::vec3 position;
};

// A zero-length axis, as from a parent scaled to 0, yields the fallback instead of a division by
// zero that would spread NaN through the results.
glm::vec3 UnitOr(const glm::vec3& v, const glm::vec3& fallback) {
  const float len2 = glm::dot(v, v);
  return len2 > 0.0f ? v / std::sqrt(len2) : fallback;
}

// Drops scale: a scaled parent must not change what the camera sees.
Placement Rigid(const glm::mat4& world) {
  return {glm::mat3(UnitOr(glm::vec3(world[0]), {1, 0, 0}), UnitOr(glm::vec3(world[1]), {0, 1, 0}),
                    UnitOr(glm::vec3(world[2]), {0, 0, 1})),
          glm::vec3(world[3])};
}

glm::vec2 HalfView(const OrthoProjection& proj) {
  return {proj.size * proj.aspect, proj.size};
}

}  // namespace

glm::vec3 WorldToViewport(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                          const glm::vec3& worldPoint) {
  const Placement cam = Rigid(cameraWorld);
  // The transpose stands in for the inverse, which holds while the axes are unit length and
  // perpendicular.
  const glm::vec3 local = glm::transpose(cam.rotation) * (worldPoint - cam.position);
  const glm::vec2 half = HalfView(proj);
  // With size 5 and aspect 2 the half view is (10, 5), so local x = 5 gives (5 / 10 + 1) * 0.5 =
  // 0.75. Points outside the view fall outside 0..1 and are not clamped.
  return {(local.x / half.x + 1.0f) * 0.5f, (local.y / half.y + 1.0f) * 0.5f, local.z};
}

glm::vec3 ViewportToWorld(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                          const glm::vec3& viewportPoint) {
  const Placement cam = Rigid(cameraWorld);
  const glm::vec2 half = HalfView(proj);
  // Undoes the mapping in WorldToViewport: 0.75 becomes 0.5 of the half width, so 5 units when
  // that is 10.
  const glm::vec3 local((viewportPoint.x * 2.0f - 1.0f) * half.x,
                        (viewportPoint.y * 2.0f - 1.0f) * half.y, viewportPoint.z);
  return cam.position + cam.rotation * local;
}

glm::vec3 ScreenToViewport(const OrthoProjection& proj, const glm::vec2& screenSize,
                           const glm::vec3& screenPoint) {
  const glm::vec4& r = proj.viewportRect;
  // On an 800 pixel wide screen with a rect starting at 0.5 and 0.5 wide, pixel 600 gives (0.75 -
  // 0.5) / 0.5 = 0.5, the middle of the rect.
  return {(screenPoint.x / screenSize.x - r.x) / r.z, (screenPoint.y / screenSize.y - r.y) / r.w,
          screenPoint.z};
}

glm::vec3 ViewportToScreen(const OrthoProjection& proj, const glm::vec2& screenSize,
                           const glm::vec3& viewportPoint) {
  const glm::vec4& r = proj.viewportRect;
  return {(r.x + viewportPoint.x * r.z) * screenSize.x,
          (r.y + viewportPoint.y * r.w) * screenSize.y, viewportPoint.z};
}

glm::vec3 ScreenToWorld(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                        const glm::vec2& screenSize, const glm::vec3& screenPoint) {
  return ViewportToWorld(proj, cameraWorld, ScreenToViewport(proj, screenSize, screenPoint));
}

glm::vec3 WorldToScreen(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                        const glm::vec2& screenSize, const glm::vec3& worldPoint) {
  return ViewportToScreen(proj, screenSize, WorldToViewport(proj, cameraWorld, worldPoint));
}

Ray ViewportPointToRay(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                       const glm::vec2& viewportPoint) {
  const Placement cam = Rigid(cameraWorld);
  const glm::vec3 origin =
      ViewportToWorld(proj, cameraWorld, glm::vec3(viewportPoint, proj.nearClip));
  // Orthographic rays are parallel: the point moves the origin, while the direction stays the
  // camera's forward axis.
  return Ray(origin, cam.rotation[2]);
}

Ray ScreenPointToRay(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                     const glm::vec2& screenSize, const glm::vec2& screenPoint) {
  // The depth of 0 is a filler, dropped below; ViewportPointToRay puts the origin at nearClip.
  const glm::vec3 v = ScreenToViewport(proj, screenSize, glm::vec3(screenPoint, 0.0f));
  return ViewportPointToRay(proj, cameraWorld, glm::vec2(v));
}

glm::mat4 ViewMatrix(const glm::mat4& cameraWorld) {
  const Placement cam = Rigid(cameraWorld);
  const glm::mat3 inv = glm::transpose(cam.rotation);
  glm::mat4 view(inv);
  // Must be set before the z row is negated, so that the translation flips too. An unrotated
  // camera at z = -10 gives 10 here, then -10, placing the world origin 10 units ahead in GL
  // terms.
  view[3] = glm::vec4(-(inv * cam.position), 1.0f);
  // Negate the z row: camera +z (forward) becomes GL eye -z.
  for (int col = 0; col < 4; ++col) view[col][2] = -view[col][2];
  return view;
}

glm::mat4 ProjectionMatrix(const OrthoProjection& proj) {
  const glm::vec2 half = HalfView(proj);
  return glm::orthoRH_NO(-half.x, half.x, -half.y, half.y, proj.nearClip, proj.farClip);
}

}  // namespace engine
