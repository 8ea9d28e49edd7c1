/*
 * Lays out the active children that have a RectTransform in equal cells. Arrange measures its own
 * rectangle against the parent's, derives columns and rows, resizes itself if asked, then
 * overwrites the children's anchors, pivot, size and position.
 */
#include "engine/ui/LayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void LayoutGroup::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}
void LayoutGroup::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

void LayoutGroup::Arrange() {
  Arrange(GetEngine().Get<UiSystem>().ParentRectOf(Owner()));
}

void LayoutGroup::Arrange(const Rect& parentRect) {
  auto* own = Owner()->GetComponent<RectTransform>();
  if (!own || !IsActiveAndEnabled()) return;
  std::vector<RectTransform*> items;
  for (const auto& child : Owner()->Children())
    if (child->ActiveSelf())
      if (auto* r = child->GetComponent<RectTransform>()) items.push_back(r);
  const int n = static_cast<int>(items.size());

  const glm::vec2 pitch = cellSize + spacing;
  Rect rect = own->Place(parentRect).local;
  int cols = 1;
  if (axis == LayoutAxis::Horizontal) {
    cols = std::max(n, 1);
  } else if (axis == LayoutAxis::Grid) {
    // One spacing is added because the last cell has no gap after it: width 320, cell 100 and
    // spacing 10 give 330 / 110 = 3 columns, where 320 / 110 would give 2.
    cols = columns > 0 ? columns
                       : std::max(1, static_cast<int>(std::floor(
                                         (rect.Width() - padding.left - padding.right + spacing.x) /
                                         std::max(pitch.x, 1.0f))));
  }
  const int rows = n == 0 ? 0 : (n + cols - 1) / cols;

  if (fitContent) {
    if (axis == LayoutAxis::Horizontal) {
      const float width =
          padding.left + padding.right +
          (n > 0 ? static_cast<float>(n) * cellSize.x + static_cast<float>(n - 1) * spacing.x
                 : 0.0f);
      // Adds the difference instead of assigning the width, because with stretched anchors
      // sizeDelta is only the excess over their span: a span of 300 with content of 420 needs 120.
      own->sizeDelta.x += width - rect.Width();
    } else {
      const float height = padding.top + padding.bottom +
                           (rows > 0 ? static_cast<float>(rows) * cellSize.y +
                                           static_cast<float>(rows - 1) * spacing.y
                                     : 0.0f);
      own->sizeDelta.y += height - rect.Height();
    }
  }

  for (int i = 0; i < n; ++i) {
    const int col = i % cols;
    const int row = i / cols;
    RectTransform* r = items[static_cast<size_t>(i)];
    r->anchorMin = r->anchorMax = glm::vec2(0.0f, 1.0f);
    r->pivot = glm::vec2(0.0f, 1.0f);
    r->sizeDelta = cellSize;
    // Offsets run from the parent's top left corner with y up, so lower rows get more negative
    // values.
    r->anchoredPosition = {padding.left + static_cast<float>(col) * pitch.x,
                           -(padding.top + static_cast<float>(row) * pitch.y)};
  }
}

}  // namespace engine::ui
