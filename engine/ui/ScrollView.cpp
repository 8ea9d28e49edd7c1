/*
 * Turns a scroll offset into the anchored position of the owner's first child, and derives the
 * scroll range from how far that child outsizes the owner's rectangle.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

SceneObject* ScrollView::Content() const {
  return Owner() && Owner()->ChildCount() > 0 ? Owner()->GetChild(0) : nullptr;
}

float ScrollView::MaxScroll() const {
  SceneObject* content = Content();
  if (!content) return 0;
  auto& ui = GetEngine().Get<UiSystem>();
  // Arranging first lets a layout that sizes its own object do so before the content is measured.
  if (auto* layout = content->GetComponent<LayoutGroup>()) layout->Arrange();
  const Rect viewport = ui.LocalRectOf(Owner());
  const Rect inner = ui.LocalRectOf(content);
  const float length =
      vertical ? inner.Height() - viewport.Height() : inner.Width() - viewport.Width();
  // Content 900 high in a 600 viewport gives 300; content shorter than the viewport gives 0, not a
  // negative range.
  return std::max(0.0f, length);
}

void ScrollView::OnScrolled() {
  SceneObject* content = Content();
  if (!content) return;
  auto* rect = content->GetComponent<RectTransform>();
  if (!rect) rect = content->AddComponent<RectTransform>();
  // The content hangs from the viewport's start edge; the other axis stays as authored.
  if (vertical) {
    rect->anchorMin.y = rect->anchorMax.y = 1.0f;
    rect->pivot.y = 1.0f;
    rect->anchoredPosition.y = ScrollPosition();
  } else {
    rect->anchorMin.x = rect->anchorMax.x = 0.0f;
    rect->pivot.x = 0.0f;
    rect->anchoredPosition.x = -ScrollPosition();
  }
}

}  // namespace engine::ui
