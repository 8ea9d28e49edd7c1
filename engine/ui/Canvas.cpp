/*
 * Ties a canvas to the UI system's lifetime and converts between canvas units and window pixels.
 * Sizes are computed afresh from the current screen size on each call, so nothing needs updating
 * after a resize.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Canvas::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}
void Canvas::OnEnable() {
  GetEngine().Get<UiSystem>().CanvasEnabled(this, true);
}
void Canvas::OnDisable() {
  // Find may return null, and then there is no UI system left to tell.
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->CanvasEnabled(this, false);
}
void Canvas::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

float Canvas::ScaleFactorFor(glm::vec2 screenSize) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screenSize.x <= 0 ||
      screenSize.y <= 0)
    return 1.0f;
  // Blending in log space keeps a 2x wider and 2x taller window at exactly 2x, whatever the match.
  const float logWidth = std::log2(screenSize.x / referenceResolution.x);
  const float logHeight = std::log2(screenSize.y / referenceResolution.y);
  const float match = std::fmin(std::fmax(matchWidthOrHeight, 0.0f), 1.0f);
  // With reference 720x1280 and a 1440x1280 window the logs are 1 and 0, so match 0 gives 2, 1
  // gives 1 and 0.5 gives about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

float Canvas::ScaleFactor() const {
  return ScaleFactorFor(GetEngine().Get<UiSystem>().ScreenSize());
}

Rect Canvas::CanvasRect() const {
  const glm::vec2 screen = GetEngine().Get<UiSystem>().ScreenSize();
  return {glm::vec2(0.0f), screen / ScaleFactorFor(screen)};
}

}  // namespace engine::ui
