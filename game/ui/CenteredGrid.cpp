/*
 * Fits as many whole columns as the list's current width allows, then writes the spare width into
 * the list's padding and has it refill from the item that was first.
 */
#include "game/ui/CenteredGrid.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "engine/ui/RecyclingList.h"

namespace tessera {

void CenteredGrid::Update() {
  auto* list = GetComponent<engine::ui::RecyclingList>();
  auto* rect = GetComponent<engine::ui::RectTransform>();
  if (!list || !rect || list->layout != engine::ui::ListLayout::Grid) return;
  const float width = rect->Size().x;
  if (width == lastWidth_ || width <= 0) return;
  lastWidth_ = width;
  const float pitch = list->cellSize.x + list->spacing.x;
  // The last column needs no gap after it, hence the added spacing: width 400, cells 100, spacing
  // 10 and minimum 18 give 374 / 110, so 3 columns and 40 on each side.
  const float usable = width - 2 * minSidePadding + list->spacing.x;
  const int columns = std::max(1, static_cast<int>(std::floor(usable / pitch)));
  const float side = std::max(0.0f, (width - static_cast<float>(columns) * pitch + list->spacing.x) * 0.5f);
  list->padding.left = list->padding.right = side;
  list->ScrollTo(list->FirstItem());
  list->RefillCells(list->FirstItem());
}

}  // namespace tessera
