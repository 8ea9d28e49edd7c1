/*
 * Converts between anchor-based settings and actual rectangles. Place is pure arithmetic on a
 * given parent rectangle, while LocalRect and the screen queries ask the UI system for the current
 * layout.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void RectTransform::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}

void RectTransform::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

// Insets count inwards, so the upper one is negated: 10 on both sides gives offsets 10 and -10,
// hence a sizeDelta of -20.
void RectTransform::Stretch(glm::vec2 insetMin, glm::vec2 insetMax) {
  anchorMin = glm::vec2(0.0f);
  anchorMax = glm::vec2(1.0f);
  SetOffsetMin(insetMin);
  SetOffsetMax(-insetMax);
}

void RectTransform::Pin(glm::vec2 anchor, glm::vec2 size, glm::vec2 position,
                        glm::vec2 pivotPoint) {
  anchorMin = anchorMax = anchor;
  pivot = pivotPoint;
  sizeDelta = size;
  anchoredPosition = position;
}

void RectTransform::SetOffsetMin(glm::vec2 offset) {
  // Read before sizeDelta changes, since OffsetMax is derived from it; the opposite corner then
  // stays put.
  const glm::vec2 max = OffsetMax();
  sizeDelta = max - offset;
  anchoredPosition = offset + sizeDelta * pivot;
}

void RectTransform::SetOffsetMax(glm::vec2 offset) {
  const glm::vec2 min = OffsetMin();
  sizeDelta = offset - min;
  anchoredPosition = min + sizeDelta * pivot;
}

// With a parent from 0 to 400, anchors 0 and 1, sizeDelta -20 and pivot 0.5, the size is 380, the
// pivot lies at 200 and the local range is -190 to 190.
RectTransform::Placement RectTransform::Place(const Rect& parent) const {
  const glm::vec2 parentSize = parent.Size();
  const glm::vec2 anchorLow = parent.min + anchorMin * parentSize;
  const glm::vec2 anchorHigh = parent.min + anchorMax * parentSize;
  const glm::vec2 size = (anchorHigh - anchorLow) + sizeDelta;
  Placement p;
  p.pivotInParent = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
  p.local.min = -pivot * size;
  p.local.max = (glm::vec2(1.0f) - pivot) * size;
  return p;
}

Rect RectTransform::LocalRect() const {
  return GetEngine().Get<UiSystem>().LocalRectOf(Owner());
}

std::array<glm::vec2, 4> RectTransform::ScreenCorners() const {
  auto& ui = GetEngine().Get<UiSystem>();
  const Rect r = ui.LocalRectOf(Owner());
  const glm::mat4 m = ui.ScreenMatrixOf(Owner());
  auto at = [&](float x, float y) {
    const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
    return glm::vec2(p.x, p.y);
  };
  return {at(r.min.x, r.min.y), at(r.max.x, r.min.y), at(r.max.x, r.max.y), at(r.min.x, r.max.y)};
}

Rect RectTransform::ScreenRect() const {
  const auto c = ScreenCorners();
  // Starts from a real corner, not from zero, so the bounds don't take in the screen origin.
  Rect r{c[0], c[0]};
  for (const auto& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

}  // namespace engine::ui
