// Canvas: the root of a UI tree. It scales the reference resolution to the window (matching width,
// height or a blend) and orders canvases by sortOrder. Does not draw: the UI system walks it.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class Canvas : public Component {
 public:
  // Layout is written for this resolution (portrait phone) and scaled to the window.
  glm::vec2 referenceResolution{720.0f, 1280.0f};
  // 0 scales by width, 1 by height, in between a geometric blend of the two.
  float matchWidthOrHeight = 0.0f;
  // Higher draws later (on top) and is hit first; equal orders keep hierarchy order.
  int sortOrder = 0;

  // Canvas units to pixels for a window of the given size.
  [[nodiscard]] float ScaleFactorFor(glm::vec2 screenSize) const;
  // For the current window.
  [[nodiscard]] float ScaleFactor() const;
  // The canvas rectangle in canvas units: (0, 0) to window size / scale factor.
  [[nodiscard]] Rect CanvasRect() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
