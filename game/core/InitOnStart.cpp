#include "game/core/InitOnStart.h"

#include "engine/ui/RecyclingList.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/UserModels.h"

namespace tessera {

void InitOnStart::Start() {
  auto* packs = CharacterManager::Instance;
  if (!isAllTab) {
    if (isCharacterPacks)
      totalCount = (packs ? packs->PackCount() : 0) + 1;  // first cell: the tab of all models
    else  // the player's own pack ends in a cell that adds a model
      totalCount =
          (packs ? packs->ModelCount(packIndex) : 0) + (UserModels::IsOwnPack(packIndex) ? 1 : 0);
  }
  if (auto* list = GetComponent<engine::ui::RecyclingList>()) {
    list->totalCount = totalCount;
    list->RefillCells(0);
  }
}

}  // namespace tessera
