// RecyclingList: a drag-scrolled list (inertia, clamped ends) of `totalCount` items shown by a few
// reused cells, each told its item (ListCell). Does not draw; its rectangle is a clipping viewport.
//
// Cells live under the list's first child (the content holder, created when missing).
#pragma once

#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/ui/ScrollArea.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace engine::ui {

class RectTransform;

enum class ListLayout : uint8_t {
  Vertical,    // one column, scrolls up and down, item 0 at the top
  Horizontal,  // one row, scrolls sideways, item 0 at the left
  Grid,        // rows of `columns` cells (as many as fit when 0), scrolls up and down
};

struct ListPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class RecyclingList : public ScrollArea {
 public:
  using CellFactory = std::function<SceneObject*(Scene&, SceneObject* parent)>;

  // Number of items. Takes effect at the next RefillCells or frame.
  int totalCount = 0;
  ListLayout layout = ListLayout::Vertical;
  glm::vec2 cellSize{100.0f, 100.0f};  // canvas units
  glm::vec2 spacing{0.0f};
  ListPadding padding;
  int columns = 0;  // grid only
  // Makes one cell object under `parent`; run inside a creation batch.
  CellFactory cellTemplate;
  // After a cell was placed for an item and its ListCells were told (tools, tests).
  std::function<void(SceneObject* cell, int itemIndex)> onCellPlaced;

  // Scrolls so that `startItem` is at the start (0: back to the top) and places every cell again,
  // asking each one for its item even if it showed the same item before.
  void RefillCells(int startItem = 0);
  // Scrolls so that `item` is at the start, as far as the ends allow; only cells that now show
  // another item are asked again.
  void ScrollTo(int item);

  [[nodiscard]] int RefillCount() const { return refills_; }
  // The first item placed at the current scroll position.
  [[nodiscard]] int FirstItem() const { return firstItem_; }
  [[nodiscard]] float MaxScroll() const override;
  [[nodiscard]] bool ScrollsVertically() const override { return layout != ListLayout::Horizontal; }

  // The cell objects made so far, and the item each shows (-1: none, the cell is hidden).
  [[nodiscard]] const std::vector<Ref<SceneObject>>& Cells() const { return cells_; }
  [[nodiscard]] int ItemOfCell(size_t cell) const {
    return cell < cellItems_.size() ? cellItems_[cell] : -1;
  }
  [[nodiscard]] SceneObject* Content() const;

 protected:
  void OnScrolled() override { PlaceCells(false); }

 private:
  [[nodiscard]] int Columns() const;
  [[nodiscard]] float Pitch() const;  // cell size plus spacing along the scroll axis
  [[nodiscard]] float ViewportLength() const;
  [[nodiscard]] float ContentLength() const;
  [[nodiscard]] int VisibleLines() const;
  void EnsureContent();
  void EnsurePool(int count);
  void PlaceCells(bool force);
  bool PlaceOnce(bool force);  // false when the list was destroyed meanwhile
  void PlaceContent();
  [[nodiscard]] float StartOf(int item) const;
  [[nodiscard]] int Count() const { return totalCount > 0 ? totalCount : 0; }

  std::vector<Ref<SceneObject>> cells_;
  std::vector<int> cellItems_;
  Ref<SceneObject> content_;
  int refills_ = 0;
  int firstItem_ = 0;
  bool placing_ = false;
  bool pending_ = false;
  bool pendingForce_ = false;
};

}  // namespace engine::ui
