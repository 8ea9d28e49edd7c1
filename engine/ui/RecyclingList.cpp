#include "engine/ui/RecyclingList.h"

namespace engine::ui {

void RecyclingList::RefillCells(int startItem) {
  ++refills_;
  firstItem_ = startItem;
  if (!onCellPlaced) return;
  for (int item = startItem, slot = 0; item < totalCount; ++item, ++slot) onCellPlaced(slot, item);
}

}  // namespace engine::ui
