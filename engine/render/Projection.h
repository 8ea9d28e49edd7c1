// Orthographic camera math: world, viewport and screen conversions, rays through screen points,
// and the view and projection matrices a GL renderer needs. Does not know about scene objects.
//
// The camera looks along its local +z with y up and x right (left-handed, like the world). Its
// world matrix may carry scale; only position and rotation are used. Viewport points are 0..1
// across the camera's viewport rect; screen points are pixels with (0, 0) at the bottom-left of
// the window and y growing upward. In both, z is the distance in front of the camera in world
// units. Screen size, viewport rect size, `size` and `aspect` must be positive.
#pragma once

#include <glm/glm.hpp>

#include "engine/math/Ray.h"

namespace engine {

struct OrthoProjection {
  float size = 5;    // half the view height in world units
  float aspect = 1;  // view width / height
  float nearClip = 0.3f;
  float farClip = 1000;
  glm::vec4 viewportRect{0, 0, 1, 1};  // x, y, width, height as fractions of the screen
};

[[nodiscard]] glm::vec3 WorldToViewport(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                        const glm::vec3& worldPoint);
// viewportPoint.z is the depth in front of the camera.
[[nodiscard]] glm::vec3 ViewportToWorld(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                        const glm::vec3& viewportPoint);

[[nodiscard]] glm::vec3 ScreenToViewport(const OrthoProjection& proj, const glm::vec2& screenSize,
                                         const glm::vec3& screenPoint);
[[nodiscard]] glm::vec3 ViewportToScreen(const OrthoProjection& proj, const glm::vec2& screenSize,
                                         const glm::vec3& viewportPoint);

// screenPoint.z is the depth in front of the camera.
[[nodiscard]] glm::vec3 ScreenToWorld(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                      const glm::vec2& screenSize, const glm::vec3& screenPoint);
[[nodiscard]] glm::vec3 WorldToScreen(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                      const glm::vec2& screenSize, const glm::vec3& worldPoint);

// Starts on the near plane under the point and runs along the camera's forward.
[[nodiscard]] Ray ViewportPointToRay(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                     const glm::vec2& viewportPoint);
[[nodiscard]] Ray ScreenPointToRay(const OrthoProjection& proj, const glm::mat4& cameraWorld,
                                   const glm::vec2& screenSize, const glm::vec2& screenPoint);

// World to GL eye space. GL's eye space is right-handed and looks down -z, so besides inverting
// the camera's placement this negates z: the one handedness flip between our world and GL.
// Because x and y are untouched the picture is not mirrored; front faces (clockwise, see
// Mesh.h) stay clockwise on screen, hence glFrontFace(GL_CW).
[[nodiscard]] glm::mat4 ViewMatrix(const glm::mat4& cameraWorld);
// Eye space to GL clip space (z in -1..1 between the near and far planes). Maps the whole view
// onto the viewport the renderer sets from viewportRect.
[[nodiscard]] glm::mat4 ProjectionMatrix(const OrthoProjection& proj);

}  // namespace engine
