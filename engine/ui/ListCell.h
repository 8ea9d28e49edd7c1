// ListCell: what a cell's components implement to learn which item a recycling list placed the cell
// for. Not a component itself: a cell component derives from both Component and ListCell.
#pragma once

namespace engine::ui {

class ListCell {
 public:
  virtual ~ListCell() = default;
  // The list placed (or placed again) this cell for item `index`. Called on every ListCell of the
  // cell object, in the order the components were added.
  virtual void ScrollCellIndex(int index) = 0;
};

}  // namespace engine::ui
