// ScrollArea: the scrolling shared by ScrollView and RecyclingList — drag with inertia between
// clamped ends, the mouse wheel, a scroll position in canvas units. Does not place content itself.
//
// Its own rectangle is the viewport: descendants are clipped to it for drawing and pointers.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine::ui {

class ScrollArea : public Component {
 public:
  bool inertia = true;
  float decelerationRate = 0.135f;  // part of the velocity kept after one second of coasting
  float wheelStep = 60.0f;          // canvas units per wheel step

  // Canvas units from the start (top, or left when scrolling sideways); 0 to MaxScroll().
  [[nodiscard]] float ScrollPosition() const { return scroll_; }
  void SetScrollPosition(float position);
  [[nodiscard]] virtual float MaxScroll() const = 0;
  [[nodiscard]] virtual bool ScrollsVertically() const = 0;
  [[nodiscard]] float Velocity() const { return velocity_; }
  [[nodiscard]] bool IsDragging() const { return dragging_; }
  // Stops coasting where it is.
  void StopMovement() { velocity_ = 0; }

  // Pointer gestures, routed by the UI system (pixels, y up).
  void BeginDrag();
  void Drag(glm::vec2 screenDelta, float dt);
  void EndDrag();
  void ScrollWheel(float steps);

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  // The scroll position changed (or a frame passed): place the content.
  virtual void OnScrolled() = 0;
  void ClampScroll();
  // Sets the position without placing anything (for subclasses that place right after).
  void SetScrollRaw(float position) {
    scroll_ = position;
    velocity_ = 0;
    ClampScroll();
  }
  void CancelDrag() {
    dragging_ = false;
    velocity_ = 0;
  }

 private:
  float scroll_ = 0;
  float velocity_ = 0;
  bool dragging_ = false;
};

}  // namespace engine::ui
