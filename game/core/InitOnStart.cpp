#include "game/core/InitOnStart.h"

#include "engine/ui/RecyclingList.h"
#include "game/gallery/CharacterManager.h"

namespace tessera {

void InitOnStart::Start() {
  auto* packs = CharacterManager::Instance;
  if (!isAllTab) {
    if (isCharacterPacks)
      totalCount = (packs ? packs->PackCount() : 0) + 1;  // first cell: the tab of all models
    else
      totalCount = packs ? packs->ModelCount(packIndex) : 0;
  }
  if (auto* list = GetComponent<engine::ui::RecyclingList>()) {
    list->totalCount = totalCount;
    list->RefillCells(0);
  }
}

}  // namespace tessera
