/*
 * Shows a long list through a small pool of cells, giving item i the slot i % pool. Scrolling and
 * refills both end in PlaceCells, which runs PlaceOnce: it tops up the pool, clamps the scroll,
 * moves the content holder, hides cells that left the window and places the rest. cells_ and
 * cellItems_ are parallel, indexed by slot. Cell callbacks may scroll, refill or destroy the list,
 * so the code rechecks its references after them and defers nested requests.
 */
#include "engine/ui/RecyclingList.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/ListCell.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

namespace {

RectTransform* RectOf(SceneObject* o) {
  if (auto* r = o->GetComponent<RectTransform>()) return r;
  return o->AddComponent<RectTransform>();
}

}  // namespace

SceneObject* RecyclingList::Content() const {
  return content_.Get();
}

void RecyclingList::EnsureContent() {
  if (content_) return;
  SceneObject* owner = Owner();
  if (!owner) return;
  if (owner->ChildCount() == 0) GetScene().CreateObject("Content", owner);
  content_ = owner->GetChild(0);
}

int RecyclingList::Columns() const {
  if (layout != ListLayout::Grid) return 1;
  if (columns > 0) return columns;
  const float width =
      GetEngine().Get<UiSystem>().LocalRectOf(Owner()).Width() - padding.left - padding.right;
  const float pitch = std::max(cellSize.x + spacing.x, 1.0f);
  // At least one column even in a narrow viewport, so callers can divide by the result.
  return std::max(1, static_cast<int>(std::floor((width + spacing.x) / pitch)));
}

float RecyclingList::Pitch() const {
  const float p = ScrollsVertically() ? cellSize.y + spacing.y : cellSize.x + spacing.x;
  // The floor of 1 keeps divisions by the pitch valid and the number of visible lines bounded when
  // cell sizes are zero.
  return std::max(p, 1.0f);
}

float RecyclingList::ViewportLength() const {
  const Rect r = GetEngine().Get<UiSystem>().LocalRectOf(Owner());
  return std::max(ScrollsVertically() ? r.Height() : r.Width(), 0.0f);
}

float RecyclingList::ContentLength() const {
  const int cols = Columns();
  // Rounds up so a partly filled last line counts: 10 items in 4 columns give 13 / 4 = 3 lines.
  const int lines = (Count() + cols - 1) / cols;
  const float cell = ScrollsVertically() ? cellSize.y : cellSize.x;
  const float gap = ScrollsVertically() ? spacing.y : spacing.x;
  const float pad =
      ScrollsVertically() ? padding.top + padding.bottom : padding.left + padding.right;
  if (lines == 0) return pad;
  return pad + static_cast<float>(lines) * cell + static_cast<float>(lines - 1) * gap;
}

float RecyclingList::MaxScroll() const {
  return std::max(0.0f, ContentLength() - ViewportLength());
}

int RecyclingList::VisibleLines() const {
  return static_cast<int>(std::ceil(ViewportLength() / Pitch())) + 1;
}

// Only grows the pool. Without a content holder or template it makes nothing, so callers must cope
// with fewer cells than requested.
void RecyclingList::EnsurePool(int count) {
  SceneObject* content = content_.Get();
  if (!content || !cellTemplate) return;
  while (static_cast<int>(cells_.size()) < count) {
    SceneObject* cell =
        GetScene().Instantiate([&](Scene& scene) { return cellTemplate(scene, content); });
    if (!cell) {
      LogWarning("List '", Owner()->Name(), "': the cell template made no object");
      return;
    }
    if (cell->Parent() != content) cell->SetParent(content, false);
    RectOf(cell);
    cells_.emplace_back(cell);
    cellItems_.push_back(-1);
  }
}

void RecyclingList::PlaceContent() {
  SceneObject* content = content_.Get();
  if (!content) return;
  RectTransform* rect = RectOf(content);
  const Rect viewport = GetEngine().Get<UiSystem>().LocalRectOf(Owner());
  rect->anchorMin = rect->anchorMax = glm::vec2(0.0f, 1.0f);
  rect->pivot = glm::vec2(0.0f, 1.0f);
  if (ScrollsVertically()) {
    rect->sizeDelta = {viewport.Width(), ContentLength()};
    // The content moves up as the scroll grows, which brings later items into view; sideways it
    // moves left, hence the minus below.
    rect->anchoredPosition = {0.0f, ScrollPosition()};
  } else {
    rect->sizeDelta = {ContentLength(), viewport.Height()};
    rect->anchoredPosition = {-ScrollPosition(), 0.0f};
  }
}

void RecyclingList::PlaceCells(bool force) {
  if (placing_) {
    // A cell asked for a refill (or a scroll) while being told its item: placed again below, once
    // this pass is over.
    pending_ = true;
    pendingForce_ = pendingForce_ || force;
    return;
  }
  placing_ = true;
  Ref<RecyclingList> self(this);
  // The limit stops a cell that requests a refill every time it is told its item from looping
  // forever.
  for (int pass = 0; pass < 4; ++pass) {
    pending_ = false;
    // placing_ is left set on purpose: the list is gone and its members must not be touched.
    if (!PlaceOnce(force)) return;  // the list went away
    if (!self) return;
    if (!pending_) break;
    force = pendingForce_;
    pendingForce_ = false;
  }
  placing_ = false;
}

bool RecyclingList::PlaceOnce(bool force) {
  EnsureContent();
  Ref<RecyclingList> self(this);
  // Cells destroyed by someone else are made again.
  for (size_t i = 0; i < cells_.size();) {
    if (cells_[i]) {
      ++i;
      continue;
    }
    cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(i));
    cellItems_.erase(cellItems_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const int count = Count();
  const int cols = Columns();
  const int window = VisibleLines() * cols;
  const int pool = std::min(window, count);
  EnsurePool(pool);
  const int made = static_cast<int>(cells_.size());
  // The item count or viewport may have changed since the last pass, so the scroll is brought into
  // range before the content and first line are derived from it.
  ClampScroll();
  PlaceContent();

  const float scroll = ScrollPosition();
  const bool vertical = ScrollsVertically();
  const float pitch = Pitch();
  const float start = vertical ? padding.top : padding.left;
  const int firstLine = static_cast<int>(std::floor(std::max(0.0f, scroll - start) / pitch));
  const int first = firstLine * cols;
  firstItem_ = count > 0 ? std::min(first, count - 1) : 0;
  const int last = std::min(first + window, count);  // one past

  // Cells whose slot holds no item of the window show nothing.
  for (int slot = 0; slot < made; ++slot) {
    const int item = cellItems_[static_cast<size_t>(slot)];
    // A cell whose item left the window is switched off here even if the loop below reuses it and
    // switches it on again.
    const bool inWindow = pool > 0 && slot < pool && item >= first && item < last;
    if (!inWindow && item != -1) {
      cellItems_[static_cast<size_t>(slot)] = -1;
      if (SceneObject* cell = cells_[static_cast<size_t>(slot)].Get()) cell->SetActive(false);
    }
  }
  // When the count drops from 20 to 3, the surplus cells stay in the pool, hidden, for later
  // growth.
  for (int slot = pool; slot < made; ++slot)
    if (SceneObject* cell = cells_[static_cast<size_t>(slot)].Get(); cell && cell->ActiveSelf())
      cell->SetActive(false);

  for (int item = first; item < last && pool > 0; ++item) {
    // The window holds at most `pool` consecutive items, so no two share a slot. With a pool of 8,
    // moving from items 0-7 to 1-8 changes only slot 0, from item 0 to item 8.
    const size_t slot = static_cast<size_t>(item % pool);
    if (slot >= cells_.size()) break;  // no template: nothing to place
    SceneObject* cell = cells_[slot].Get();
    if (!cell) continue;
    const int line = item / cols;
    const int col = item % cols;
    RectTransform* rect = RectOf(cell);
    rect->anchorMin = rect->anchorMax = glm::vec2(0.0f, 1.0f);
    rect->pivot = glm::vec2(0.0f, 1.0f);
    rect->sizeDelta = cellSize;
    if (vertical)
      rect->anchoredPosition = {padding.left + static_cast<float>(col) * (cellSize.x + spacing.x),
                                -(padding.top + static_cast<float>(line) * pitch)};
    else
      rect->anchoredPosition = {padding.left + static_cast<float>(line) * pitch, -padding.top};
    // The position is refreshed every pass, but the cell is told again only for a new item or a
    // forced refill.
    if (cellItems_[slot] == item && !force) continue;
    // Recorded before the callbacks, so ItemOfCell already answers correctly inside them.
    cellItems_[slot] = item;
    if (!cell->ActiveSelf()) cell->SetActive(true);
    // Collected first, so a callback that adds components to the cell does not disturb the walk
    // over them.
    std::vector<ListCell*> sources;
    for (const auto& c : cell->Components())
      if (auto* source = dynamic_cast<ListCell*>(c.get()); source && !c->IsDestroyed())
        sources.push_back(source);
    Ref<SceneObject> cellRef(cell);
    for (ListCell* source : sources) {
      source->ScrollCellIndex(item);
      if (!self || !cellRef) break;
    }
    if (!self) return false;
    if (onCellPlaced && cellRef) onCellPlaced(cell, item);
    if (!self) return false;
  }
  return true;
}

float RecyclingList::StartOf(int item) const {
  const int line = std::max(item, 0) / Columns();
  const float start = ScrollsVertically() ? padding.top : padding.left;
  return line > 0 ? start + static_cast<float>(line) * Pitch() : 0.0f;
}

void RecyclingList::ScrollTo(int item) {
  SetScrollRaw(StartOf(item));
  PlaceCells(false);
}

// Ends a running drag as well as coasting, so neither carries the list away from startItem. Called
// from inside a cell callback, it moves the scroll at once but leaves the placing to the pass
// already running.
void RecyclingList::RefillCells(int startItem) {
  ++refills_;
  CancelDrag();
  SetScrollRaw(StartOf(startItem));
  PlaceCells(true);
}

}  // namespace engine::ui
