// Camera: an orthographic view (size, aspect, clip planes, viewport, clear, depth, target) and its
// screen / viewport / world conversions. Does not draw: RenderWorld and a backend do.
#pragma once

#include <cstdint>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Ray.h"
#include "engine/render/Projection.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderWorld;

enum class CameraClearFlags : uint8_t {
  SolidColor,  // colour and depth cleared
  DepthOnly,   // draws over what earlier cameras drew
  Nothing,
};

inline constexpr std::string_view MAIN_CAMERA_TAG = "MainCamera";

class Camera final : public Component {
 public:
  // Used for the projection in place of a size that is not positive, which would make every
  // conversion divide by zero.
  static constexpr float MIN_ORTHOGRAPHIC_SIZE = 1e-4f;

  Camera() = default;
  ~Camera() override;

  // The first enabled, active camera tagged MAIN_CAMERA_TAG of the current engine, or nullptr.
  [[nodiscard]] static Camera* Main();

  // Half the view height in world units. Always orthographic: zoom changes this, never distance.
  [[nodiscard]] float OrthographicSize() const { return size_; }
  void SetOrthographicSize(float size) { size_ = size; }
  [[nodiscard]] bool Orthographic() const { return true; }

  // Width / height of the pixel rectangle, unless fixed by SetAspect (ResetAspect undoes that).
  [[nodiscard]] float Aspect() const;
  void SetAspect(float aspect);
  void ResetAspect() { fixedAspect_ = 0; }

  [[nodiscard]] float NearClipPlane() const { return near_; }
  void SetNearClipPlane(float nearClip) { near_ = nearClip; }
  [[nodiscard]] float FarClipPlane() const { return far_; }
  void SetFarClipPlane(float farClip) { far_ = farClip; }

  // Viewport rectangle as fractions of the target: x, y (bottom-left), width, height.
  [[nodiscard]] const glm::vec4& Rect() const { return rect_; }
  void SetRect(const glm::vec4& rect) { rect_ = rect; }

  [[nodiscard]] const Color& BackgroundColor() const { return background_; }
  void SetBackgroundColor(const Color& color) { background_ = color; }
  [[nodiscard]] CameraClearFlags ClearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }

  // Cameras draw in increasing depth; equal depths in the order they were enabled.
  [[nodiscard]] float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }

  // Draws into this texture instead of the screen; its size then replaces the screen's in the
  // pixel rectangle, the aspect and every screen conversion.
  [[nodiscard]] const RenderTexturePtr& TargetTexture() const { return target_; }
  void SetTargetTexture(RenderTexturePtr target) { target_ = std::move(target); }

  // The target's size in pixels: the target texture's, else the Display's.
  [[nodiscard]] glm::ivec2 TargetSize() const;
  // The viewport rectangle in pixels of the target, clipped to it (at least 1 x 1).
  [[nodiscard]] PixelRect GetPixelRect() const { return GetPixelRect(TargetSize()); }
  [[nodiscard]] PixelRect GetPixelRect(glm::ivec2 targetSize) const;
  [[nodiscard]] int PixelWidth() const { return GetPixelRect().width; }
  [[nodiscard]] int PixelHeight() const { return GetPixelRect().height; }

  // The projection for the current target, or for a target of `targetSize` pixels.
  [[nodiscard]] OrthoProjection GetProjection() const { return GetProjection(TargetSize()); }
  [[nodiscard]] OrthoProjection GetProjection(glm::ivec2 targetSize) const;

  // Screen points are pixels of the target, y up from the bottom; z is the depth in front of
  // the camera in world units.
  [[nodiscard]] glm::vec3 ScreenToWorldPoint(const glm::vec3& screenPoint) const;
  [[nodiscard]] glm::vec3 WorldToScreenPoint(const glm::vec3& worldPoint) const;
  [[nodiscard]] glm::vec3 ScreenToViewportPoint(const glm::vec3& screenPoint) const;
  [[nodiscard]] glm::vec3 ViewportToScreenPoint(const glm::vec3& viewportPoint) const;
  [[nodiscard]] glm::vec3 ViewportToWorldPoint(const glm::vec3& viewportPoint) const;
  [[nodiscard]] glm::vec3 WorldToViewportPoint(const glm::vec3& worldPoint) const;
  // From the near plane under the point, along the camera's forward.
  [[nodiscard]] Ray ScreenPointToRay(const glm::vec2& screenPoint) const;
  [[nodiscard]] Ray ScreenPointToRay(const glm::vec3& screenPoint) const {
    return ScreenPointToRay(glm::vec2(screenPoint));
  }
  [[nodiscard]] Ray ViewportPointToRay(const glm::vec2& viewportPoint) const;

  // World to GL eye space, and eye to clip space for the current target.
  [[nodiscard]] glm::mat4 ViewMatrix() const;
  [[nodiscard]] glm::mat4 ProjectionMatrix() const;

  // Draws once now, into the target texture or the screen, whether or not the camera is
  // enabled (a capture camera is usually kept off).
  void Render();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderWorld;

  float size_ = 5;
  float fixedAspect_ = 0;  // 0: follow the pixel rectangle
  float near_ = 0.3f;
  float far_ = 1000;
  glm::vec4 rect_{0, 0, 1, 1};
  Color background_{0.19f, 0.3f, 0.47f, 1};
  CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
  float depth_ = 0;
  RenderTexturePtr target_;

  RenderWorld* world_ = nullptr;  // set while registered
  uint64_t order_ = 0;            // when it was enabled, for ties in depth
};

}  // namespace engine
