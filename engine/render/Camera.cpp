/*
 * Turns a camera's settings into pixel rectangles, projections, matrices and rays, and ties its
 * registration with RenderWorld to being enabled. The screen conversions share one path:
 * TargetSize picks the pixel dimensions, GetProjection combines them with the settings, and a free
 * function does the arithmetic, given the transform's matrix where world space is involved. No
 * result is cached here, so a changed setting or target size shows in the next call. OnEnable
 * registers the camera; OnDisable and the destructor unregister it through world_.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Display.h"
#include "engine/render/RenderWorld.h"

namespace engine {

Camera::~Camera() {
  // Covers a camera destroyed while still registered, so that RenderWorld does not keep referring
  // to it.
  if (world_) world_->Unregister(*this);
}

Camera* Camera::Main() {
  if (!Engine::HasCurrent()) return nullptr;
  RenderWorld* world = Engine::Current().Find<RenderWorld>();
  return world ? world->MainCamera() : nullptr;
}

void Camera::SetAspect(float aspect) {
  // Zero means "follow the pixel rectangle", so zero, negative and NaN aspects all act like
  // ResetAspect.
  fixedAspect_ = aspect > 0 ? aspect : 0;
}

float Camera::Aspect() const {
  if (fixedAspect_ > 0) return fixedAspect_;
  const PixelRect r = GetPixelRect();
  // PixelRectOf keeps the height at one or more, so this cannot divide by zero.
  return static_cast<float>(r.width) / static_cast<float>(r.height);
}

glm::ivec2 Camera::TargetSize() const {
  if (target_) return {target_->Width(), target_->Height()};
  if (Owner()) {
    const Display& display = GetEngine().Get<Display>();
    return {display.Width(), display.Height()};
  }
  // Without an owner there is no engine to ask for a Display.
  return {Display::DEFAULT_WIDTH, Display::DEFAULT_HEIGHT};
}

namespace {

// The viewport rectangle in pixels of a target, clipped to it and at least one pixel.
PixelRect PixelRectOf(const glm::vec4& rect, glm::ivec2 target) {
  const float w = static_cast<float>(target.x);
  const float h = static_cast<float>(target.y);
  const float x0 = std::clamp(rect.x, 0.0f, 1.0f) * w;
  const float y0 = std::clamp(rect.y, 0.0f, 1.0f) * h;
  const float x1 = std::clamp(rect.x + rect.z, 0.0f, 1.0f) * w;
  const float y1 = std::clamp(rect.y + rect.w, 0.0f, 1.0f) * h;
  PixelRect out;
  // Edges are rounded, not widths, so viewports that share an edge neither overlap nor leave a
  // gap: on a target 5 wide, 0 to 0.5 gives x 0, width 3, and 0.5 to 1 gives x 3, width 2. The cap
  // at target.x - 1 keeps a rectangle starting at the right edge on the last pixel.
  out.x = std::min(static_cast<int>(std::lround(x0)), target.x - 1);
  out.y = std::min(static_cast<int>(std::lround(y0)), target.y - 1);
  out.width = std::max(static_cast<int>(std::lround(x1)) - out.x, 1);
  out.height = std::max(static_cast<int>(std::lround(y1)) - out.y, 1);
  return out;
}

}  // namespace

PixelRect Camera::GetPixelRect(glm::ivec2 targetSize) const {
  return PixelRectOf(rect_, glm::max(targetSize, glm::ivec2(1)));
}

OrthoProjection Camera::GetProjection(glm::ivec2 targetSize) const {
  // PixelRectOf needs at least one pixel each way, and the viewport fallbacks below divide by
  // these sizes.
  targetSize = glm::max(targetSize, glm::ivec2(1));
  OrthoProjection p;
  p.size = std::max(size_, MIN_ORTHOGRAPHIC_SIZE);
  if (fixedAspect_ > 0) {
    p.aspect = fixedAspect_;
  } else {
    const PixelRect r = PixelRectOf(rect_, targetSize);
    p.aspect = static_cast<float>(r.width) / static_cast<float>(r.height);
  }
  p.nearClip = near_;
  p.farClip = far_;
  p.viewportRect = rect_;
  // A viewport of no width or height would make the screen conversions divide by zero.
  if (p.viewportRect.z <= 0) p.viewportRect.z = 1.0f / static_cast<float>(targetSize.x);
  // One pixel as a fraction, matching PixelRectOf's minimum: 1/1280 on a target 1280 high.
  if (p.viewportRect.w <= 0) p.viewportRect.w = 1.0f / static_cast<float>(targetSize.y);
  return p;
}

glm::vec3 Camera::ScreenToWorldPoint(const glm::vec3& screenPoint) const {
  const glm::ivec2 size = TargetSize();
  // The projection and the conversion must get the same size, hence the single TargetSize call.
  return ScreenToWorld(GetProjection(size), GetTransform().LocalToWorld(), glm::vec2(size),
                       screenPoint);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& worldPoint) const {
  const glm::ivec2 size = TargetSize();
  return WorldToScreen(GetProjection(size), GetTransform().LocalToWorld(), glm::vec2(size),
                       worldPoint);
}

glm::vec3 Camera::ScreenToViewportPoint(const glm::vec3& screenPoint) const {
  const glm::ivec2 size = TargetSize();
  return ScreenToViewport(GetProjection(size), glm::vec2(size), screenPoint);
}

glm::vec3 Camera::ViewportToScreenPoint(const glm::vec3& viewportPoint) const {
  const glm::ivec2 size = TargetSize();
  return ViewportToScreen(GetProjection(size), glm::vec2(size), viewportPoint);
}

glm::vec3 Camera::ViewportToWorldPoint(const glm::vec3& viewportPoint) const {
  // Viewport points are fractions, so the target's size matters only through the projection.
  return ViewportToWorld(GetProjection(), GetTransform().LocalToWorld(), viewportPoint);
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& worldPoint) const {
  return WorldToViewport(GetProjection(), GetTransform().LocalToWorld(), worldPoint);
}

Ray Camera::ScreenPointToRay(const glm::vec2& screenPoint) const {
  const glm::ivec2 size = TargetSize();
  // The engine:: is required: the member of the same name hides the free function.
  return engine::ScreenPointToRay(GetProjection(size), GetTransform().LocalToWorld(),
                                  glm::vec2(size), screenPoint);
}

Ray Camera::ViewportPointToRay(const glm::vec2& viewportPoint) const {
  return engine::ViewportPointToRay(GetProjection(), GetTransform().LocalToWorld(), viewportPoint);
}

glm::mat4 Camera::ViewMatrix() const {
  return engine::ViewMatrix(GetTransform().LocalToWorld());
}

glm::mat4 Camera::ProjectionMatrix() const {
  return engine::ProjectionMatrix(GetProjection());
}

void Camera::Render() {
  GetEngine().Get<RenderWorld>().Render(*this);
}

void Camera::OnEnable() {
  GetEngine().Get<RenderWorld>().Register(*this);
}

void Camera::OnDisable() {
  if (world_) world_->Unregister(*this);
}

}  // namespace engine
