/*
 * Keeps a scroll position and velocity that dragging, the wheel and per-frame coasting change;
 * after clamping, OnScrolled lets the subclass place its content.
 */
#include "engine/ui/ScrollArea.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void ScrollArea::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}

void ScrollArea::OnDisable() {
  CancelDrag();
}

void ScrollArea::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

void ScrollArea::ClampScroll() {
  const float max = MaxScroll();
  if (scroll_ < 0) {
    scroll_ = 0;
    // Only speed pushing past the end is dropped; movement back inwards survives.
    velocity_ = std::max(velocity_, 0.0f);
  } else if (scroll_ > max) {
    scroll_ = max;
    velocity_ = std::min(velocity_, 0.0f);
  }
}

void ScrollArea::SetScrollPosition(float position) {
  SetScrollRaw(position);
  OnScrolled();
}

void ScrollArea::LateUpdate() {
  const float dt = GetEngine().time.deltaTime;
  if (!dragging_ && velocity_ != 0) {
    if (inertia && dt > 0) {
      scroll_ += velocity_ * dt;
      // Raising the rate to dt makes slowing independent of frame rate: two half-second frames
      // keep 0.135 of the speed, as does one full second.
      velocity_ *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
      if (std::fabs(velocity_) < 1.0f) velocity_ = 0;
    } else if (!inertia) {
      velocity_ = 0;
    }
  }
  // Runs even at rest, so a changed content or viewport size takes effect.
  ClampScroll();
  OnScrolled();
}

void ScrollArea::BeginDrag() {
  dragging_ = true;
  velocity_ = 0;
}

void ScrollArea::Drag(glm::vec2 screenDelta, float dt) {
  const float ppu = std::max(GetEngine().Get<UiSystem>().CanvasScaleOf(Owner()), 1e-6f);
  // Content follows the finger: up (or left) shows later items.
  const float d = (ScrollsVertically() ? screenDelta.y : -screenDelta.x) / ppu;
  scroll_ += d;
  // Blends towards the current finger speed to smooth jitter: at dt 0.02 a fifth of the difference
  // is taken, so 0 moves to 100 for a speed of 500.
  if (dt > 0) velocity_ += (d / dt - velocity_) * std::min(1.0f, dt * 10.0f);
  ClampScroll();
  OnScrolled();
}

void ScrollArea::EndDrag() {
  dragging_ = false;
  if (!inertia) velocity_ = 0;
}

void ScrollArea::ScrollWheel(float steps) {
  SetScrollRaw(scroll_ - steps * wheelStep);
  OnScrolled();
}

}  // namespace engine::ui
