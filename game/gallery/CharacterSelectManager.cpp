/*
 * Builds the gallery's lists from templates at start and keys them in one numbering: packs from 0
 * up, the ALL and coloured lists below zero. CreateCell turns an item number of the ALL list into
 * a model and remembers the answer in allTabModelCells until PacksChanged empties it. Picture and
 * unlock updates search the lists for cells that show the model at that moment. The static pick
 * state outlives a scene, so each new gallery clears it on waking.
 */
#include "game/gallery/CharacterSelectManager.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/RecyclingList.h"
#include "game/core/InitOnStart.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/ColoredListFilter.h"
#include "game/gallery/ModelCallBack.h"
#include "game/ui/PaintingLink.h"

namespace tessera {
namespace {

// The cells of a list carry the list's key; cells made later by the list get it too.
void KeyCells(engine::SceneObject* list, int key) {
  for (auto* c : list->GetComponentsInChildren<ModelCallBack>(true)) c->packIndex = key;
  auto* recycling = list->GetComponent<engine::ui::RecyclingList>();
  if (!recycling) return;
  // Copied before the field is replaced: the wrapper calls the original maker, and reading the
  // field at call time would make it call itself without end.
  auto base = recycling->cellTemplate;
  recycling->cellTemplate = [base, key](engine::Scene& s, engine::SceneObject* parent) {
    engine::SceneObject* cell = base ? base(s, parent) : nullptr;
    if (cell)
      for (auto* c : cell->GetComponentsInChildren<ModelCallBack>(true)) c->packIndex = key;
    return cell;
  };
}

}  // namespace

void CharacterSelectManager::ResetStatics() {
  Instance = nullptr;
  ChangeCurrentTab.Reset();
  ForgetPreviousGallery();
}

void CharacterSelectManager::ForgetPreviousGallery() {
  currentButton.Reset();
  currentModelTabObject.Reset();
  currentPackIndex = 0;
  currentModeIndex = 0;
  // Left set by a pick in the old gallery, this would make the new one ignore picks.
  hasSelect = false;
}

void CharacterSelectManager::Awake() {
  // The old gallery goes before Instance is set, because its OnDestroy clears Instance while it
  // still holds it.
  if (Instance && Instance != this) GetScene().DestroyImmediate(Instance->Owner());
  Instance = this;
  // A new gallery hands out the ALL list from the first model again.
  ForgetPreviousGallery();
}

void CharacterSelectManager::OnDestroy() {
  // An older gallery destroyed after a new one took over leaves the new pointer alone.
  if (Instance == this) Instance = nullptr;
}

void CharacterSelectManager::Start() { BuildLists(); }

void CharacterSelectManager::BuildLists() {
  auto* packs = CharacterManager::Instance;
  currentModelCount = packs ? packs->ModelCount(0) : 0;
  currentPackCount = packs ? packs->PackCount() : 0;
  modelScrollTab.clear();
  auto& scene = GetScene();

  engine::SceneObject* all = InstantiateTemplate(modelListTemplate, scene, Owner());
  InitOnStart* allInit = all ? all->GetComponent<InitOnStart>() : nullptr;
  if (all) {
    if (allInit) {
      allInit->packIndex = ALL_LIST_KEY;
      allInit->isAllTab = true;
    }
    KeyCells(all, ALL_LIST_KEY);
    all->SetActive(true);
    currentModelTabObject = all;
    modelScrollTab[ALL_LIST_KEY] = all;
    allModelScroll = all;
  }

  int total = 0;
  // packs needs no null check in the loop: without a manager the count is 0 and the body does not
  // run.
  for (int k = 0; k < currentPackCount; ++k) {
    engine::SceneObject* list = InstantiateTemplate(modelListTemplate, scene, Owner());
    if (!list) break;
    if (auto* init = list->GetComponent<InitOnStart>()) init->packIndex = k;
    // Cells of a pack list show that pack's models.
    KeyCells(list, k);
    modelScrollTab[k] = list;
    list->SetActive(false);
    total += packs->ModelCount(k);
  }
  // The ALL list is made first, but its length is known only after the pack lists are counted:
  // packs of 3, 5 and 2 models give 10.
  if (allInit) allInit->totalCount = total;

  engine::SceneObject* colored = InstantiateTemplate(coloredListTemplate, scene, Owner());
  if (colored) {
    colored->SetName("ColoredObjectTab");
    coloredObjectTab = colored;
    PlayerController* pc = PlayerController::Current();
    if (auto* init = colored->GetComponent<InitOnStart>()) {
      init->packIndex = COLORED_LIST_KEY;
      init->isAllTab = true;
      const auto* entries = painting_link::ModelColoreds(pc);
      // No list of started models counts as an empty one.
      init->totalCount = entries ? static_cast<int>(entries->size()) : 0;
    }
    KeyCells(colored, COLORED_LIST_KEY);
    painting_link::SetColoredObjectTab(pc, colored);
    colored->SetActive(false);
    if (auto* filter = coloredFilter.Get()) {
      // The filter does nothing until it has this list; both stay hidden until ShowColoredObject
      // shows them together.
      filter->list = colored;
      filter->Owner()->SetActive(false);
    }
  }

  // Drawn above the lists.
  for (auto* o : {selectBar.Get(), packCroll.Get(),
                  coloredFilter.Get() ? coloredFilter.Get()->Owner() : nullptr}) {
    if (!o) continue;
    o->SetParent(Owner(), false);
    // Each moves to the end in turn, so the order after the lists is selectBar, packCroll, then
    // the filter. This has to follow the making of the lists.
    o->SetAsLastSibling();
  }
}

void CharacterSelectManager::CreateCell(ModelCallBack& modelComponent, int btnIndex) {
  // An item asked for again gets the pair it was first given, and the cursor stays where it is.
  if (auto it = allTabModelCells.find(btnIndex); it != allTabModelCells.end()) {
    modelComponent.thisModelIndex = it->second.modelIndex;
    modelComponent.thisPackIndex = it->second.packIndex;
    return;
  }
  // The item's place among the packs laid end to end, whatever order the list asks in (a jump
  // skips items); past the end, the last model.
  const ModelColored pair = AllListItem(btnIndex);
  allTabModelCells[btnIndex] = pair;
  modelComponent.thisPackIndex = pair.packIndex;
  modelComponent.thisModelIndex = pair.modelIndex;
  // The cursor names the item after it, as when the list fills in order.
  auto* packs = CharacterManager::Instance;
  // With packs of 3 and 2 models, item 2 is pack 0, model 2, the last of its pack, so the cursor
  // moves on to pack 1, model 0. After item 4, the very last, it stays on that item.
  currentPackIndex = pair.packIndex;
  currentModeIndex = pair.modelIndex;
  currentModelCount = packs ? packs->ModelCount(currentPackIndex) : 0;
  if (currentModeIndex < currentModelCount - 1) {
    ++currentModeIndex;
  } else if (currentPackIndex < currentPackCount - 1) {
    ++currentPackIndex;
    currentModeIndex = 0;
    currentModelCount = packs ? packs->ModelCount(currentPackIndex) : 0;
  }
}

ModelColored CharacterSelectManager::AllListItem(int btnIndex) {
  const auto* packs = CharacterManager::Instance;
  if (!packs || packs->PackCount() == 0) return {0, 0};
  // A negative item number is treated as the first item.
  int rest = std::max(btnIndex, 0);
  int lastPack = 0;
  int lastModel = 0;
  // With packs of 3, 0 and 4 models, item 5 has 2 left after pack 0, passes the empty pack and
  // gives pack 2, model 2. Item 9 runs past the end and gives pack 2, model 3.
  for (int p = 0; p < packs->PackCount(); ++p) {
    const int count = packs->ModelCount(p);
    if (count <= 0) continue;
    if (rest < count) return {p, rest};
    rest -= count;
    lastPack = p;
    lastModel = count - 1;
  }
  // If every pack is empty this is {0, 0}, a pair for which CharacterManager::Model returns null.
  return {lastPack, lastModel};
}

void CharacterSelectManager::PacksChanged() {
  // Pairs bound before the change may name other models now.
  allTabModelCells.clear();
  auto* packs = CharacterManager::Instance;
  // CreateCell compares its cursor with these counts, so they are read again along with the reset.
  // The pack lists themselves are neither added nor removed here.
  currentPackCount = packs ? packs->PackCount() : 0;
  currentPackIndex = 0;
  currentModeIndex = 0;
  currentModelCount = packs ? packs->ModelCount(0) : 0;
}

void CharacterSelectManager::ShowColoredObject(bool isShow) {
  if (auto* c = coloredObjectTab.Get()) c->SetActive(isShow);
  // Uses the current tab rather than allModelScroll, so leaving the coloured list brings back the
  // tab that was current before.
  if (auto* m = currentModelTabObject.Get()) m->SetActive(!isShow);
  if (auto* p = packCroll.Get()) p->SetActive(!isShow);
  if (auto* f = coloredFilter.Get()) f->Owner()->SetActive(isShow);
}

ModelCallBack* CharacterSelectManager::FindCell(engine::SceneObject* list, int packIndex, int modelIndex) {
  if (!list || list->ChildCount() == 0) return nullptr;
  // Cells are expected directly under the list's first child. A model with no cell there at the
  // moment gives null, which the callers skip.
  engine::SceneObject* content = list->GetChild(0);
  for (size_t i = 0; i < content->ChildCount(); ++i) {
    auto* cell = content->GetChild(i)->GetComponent<ModelCallBack>();
    if (cell && cell->thisPackIndex == packIndex && cell->thisModelIndex == modelIndex) return cell;
  }
  return nullptr;
}

void CharacterSelectManager::ChangeSpriteRelativeModelCell(int packIndex, int modelIndex,
                                                           const engine::ui::Sprite& newSprite) {
  // One model can be on show in its pack list, the ALL list and the coloured list at once, so all
  // three are tried. Using find instead of [] keeps an unknown pack from adding an empty entry to
  // the map.
  auto packList = modelScrollTab.find(packIndex);
  for (engine::SceneObject* list :
       {packList != modelScrollTab.end() ? packList->second.Get() : nullptr, allModelScroll.Get(),
        coloredObjectTab.Get()}) {
    if (auto* cell = FindCell(list, packIndex, modelIndex)) {
      if (auto* img = cell->modelImg.Get()) img->SetSprite(newSprite);
      if (auto* lock = cell->lockImg.Get()) lock->Owner()->SetActive(false);
      // A new picture comes with a save: the progress moved too.
      cell->ShowProgress();
    }
  }
}

void CharacterSelectManager::UnlockRelativeModelCell(int packIndex, int modelIndex) {
  auto packList = modelScrollTab.find(packIndex);
  for (engine::SceneObject* list :
       {packList != modelScrollTab.end() ? packList->second.Get() : nullptr, allModelScroll.Get(),
        coloredObjectTab.Get()}) {
    if (auto* cell = FindCell(list, packIndex, modelIndex)) cell->SetUnlocked(true);
  }
}

void CharacterSelectManager::UpdateCurrentBtnTexture() {
  // Does nothing when the button is gone or carries no cell.
  if (auto* object = currentModelBtn.Get())
    if (auto* cell = object->GetComponent<ModelCallBack>()) cell->ChangeBtnTexture(currentTexture);
}

void CharacterSelectManager::ActiveEventChangeTab() { ChangeCurrentTab.Raise(); }

}  // namespace tessera
