// RecyclingList: a scroll list that shows `totalCount` items through a few reused cells and asks
// its data source which item each placed cell shows. Does not lay out or draw by itself here:
// the UI layer positions the cells; this keeps the item bookkeeping.
#pragma once

#include <functional>

#include "engine/core/Component.h"

namespace engine::ui {

class RecyclingList : public Component {
 public:
  int totalCount = 0;
  // Called for each cell as it is placed, with the item index it now shows.
  std::function<void(int cellSlot, int itemIndex)> onCellPlaced;

  // Places cells again starting from item `startItem` (0: back to the top).
  void RefillCells(int startItem = 0);
  [[nodiscard]] int RefillCount() const { return refills_; }
  [[nodiscard]] int FirstItem() const { return firstItem_; }

 private:
  int refills_ = 0;
  int firstItem_ = 0;
};

}  // namespace engine::ui
