/*
 * Keeps a gallery cell in step with the model it stands for. Each placement by the list turns the
 * cell's position into a pack and model index pair, wires the buttons again, then asks for the
 * picture, the lock state and the progress. A tap either brings up the unlock popup or makes the
 * model current and hands over to the painting side through painting_link. Erasing removes the
 * save, the progress figure and the thumbnail, then puts the stock picture back. The picture,
 * progress, pick and deletion all go by thisPackIndex and thisModelIndex, so a placement must set
 * these first.
 */
#include "game/gallery/ModelCallBack.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/i18n/Localization.h"
#include "engine/io/FileWriter.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ColoredListFilter.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/PopUpController.h"
#include "game/gallery/StockPicture.h"
#include "game/painting/PlayerController.h"
#include "game/gallery/UserModels.h"
#include "game/persistence/ModelProgress.h"
#include "game/persistence/SaveStatus.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/PaintingLink.h"
#include "game/ui/UIManager.h"

namespace tessera {

// SelectModel goes by hasUnlock and not by the lock image, so the flag is stored even on a cell
// without one.
void ModelCallBack::SetUnlocked(bool unlocked) {
  hasUnlock = unlocked;
  if (auto* lock = lockImg.Get()) lock->Owner()->SetActive(!unlocked);
}

void ModelCallBack::ShowDeleteButton(bool show) {
  if (auto* d = deleteBtn.Get()) d->Owner()->SetActive(show);
}

// The same cell can be placed many times for different models, so whatever an earlier placement
// left (listeners, faces, marks) has to be replaced here and not merely added to.
void ModelCallBack::ScrollCellIndex(int btnIndex) {
  btnComponent = GetComponent<engine::ui::Button>();
  const CharacterManager* own = CharacterManager::Instance;
  // The add cell is the one past the last model of the player's own pack: with 3 models, indexes 0
  // to 2 show models and index 3 adds one. Without a CharacterManager no cell adds.
  const bool adds = packIndex >= 0 && UserModels::IsOwnPack(packIndex) && own &&
                    btnIndex >= own->ModelCount(packIndex);
  // Set in both directions, so a cell that was the add cell before loses that face when it now
  // shows a model.
  if (auto* face = addFace.Get()) face->SetActive(adds);
  if (adds) {
    // Names no model, so nothing that looks cells up by model finds it.
    thisPackIndex = packIndex;
    thisModelIndex = -1;
    if (auto* img = modelImg.Get()) img->SetSprite({});
    SetUnlocked(true);
    ShowDeleteButton(false);
    for (engine::SceneObject* mark : {progressBadge.Get(), completedMark.Get()})
      if (mark) mark->SetActive(false);
    if (auto* button = btnComponent.Get()) {
      button->onClick.RemoveAllListeners();
      button->onClick.AddListener([self = engine::Ref<ModelCallBack>(this)] {
        if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
        if (auto* s = self.Get())
          for (auto* sheet : s->GetScene().FindObjectsOfType<ImportSheet>(false))
            sheet->ChooseFile();
      });
    }
    // Leaves before the picture, lock and progress steps, which need a real model index and would
    // undo the look set above.
    return;
  }
  if (auto* button = btnComponent.Get()) {
    // Without this, each placement would stack another pair of listeners, and one tap would play
    // the click sound several times.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([self = engine::Ref<ModelCallBack>(this)] {
      if (auto* s = self.Get()) s->SelectModel();
    });
    button->onClick.AddListener([] {
      if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
    });
  }
  if (auto* d = deleteBtn.Get()) {
    d->onClick.RemoveAllListeners();
    d->onClick.AddListener([self = engine::Ref<ModelCallBack>(this)] {
      if (auto* s = self.Get()) s->DeleteThisModel();
    });
  }

  if (modelImg) {
    // An index of 0 or more is a pack, where the cell's position is the model index itself. The
    // coloured and all lists are told apart by special keys, and there the pair has to be looked
    // up.
    if (packIndex >= 0) {
      thisModelIndex = btnIndex;
      thisPackIndex = packIndex;
    } else if (packIndex == CharacterSelectManager::COLORED_LIST_KEY) {
      ShowDeleteButton(true);
      // The list shows the started models the filter lets through.
      const std::vector<ModelColored> entries = ColoredListFilter::ItemsOf(
          CharacterSelectManager::Instance ? CharacterSelectManager::Instance->coloredFilter.Get()
                                           : nullptr,
          GetEngine().GetSettings());
      // The position counts within the filtered list, not within a pack: if entry 2 holds pack 1,
      // model 4, cell 2 stands for that model. A position outside the list leaves the previous
      // pair as it was.
      if (btnIndex >= 0 && btnIndex < static_cast<int>(entries.size())) {
        thisPackIndex = entries[static_cast<size_t>(btnIndex)].packIndex;
        thisModelIndex = entries[static_cast<size_t>(btnIndex)].modelIndex;
      }
    } else if (packIndex == CharacterSelectManager::ALL_LIST_KEY) {
      thisPackIndex = CharacterSelectManager::currentPackIndex;
      thisModelIndex = CharacterSelectManager::currentModeIndex;
      if (auto* gallery = CharacterSelectManager::Instance) gallery->CreateCell(*this, btnIndex);
    }
  }

  // Has to follow the branches above, because the request carries the index pair they have just
  // set.
  StartUpdateSprite();

  const auto* packs = CharacterManager::Instance;
  const ModelInPack* model = packs ? packs->Model(thisPackIndex, thisModelIndex) : nullptr;
  // The unlock flag is stored in the settings under the model's name, and only the value 1 opens
  // it. A free model is open whatever the flag says; a pair that matches no model counts as
  // locked.
  const int flag = model ? GetEngine().GetSettings().GetInt(model->modelName, 0) : 0;
  SetUnlocked(flag == 1 || (model && model->isFree));
  ShowProgress();
}

void ModelCallBack::ShowProgress() {
  std::optional<ModelProgress> progress;
  // Only a model with a painted thumbnail counts as started: a figure left behind by erased
  // progress is not shown.
  const auto* started = painting_link::ModelColoreds(PlayerController::Current());
  if (started && std::find(started->begin(), started->end(),
                           ModelColored{thisPackIndex, thisModelIndex}) != started->end())
    progress = ModelProgress::OfModel(GetEngine().GetSettings(), thisPackIndex, thisModelIndex);
  // With no progress both this and inProgress are false, so mark and badge are hidden. With
  // progress exactly one of them shows.
  const bool complete = progress && progress->Complete();
  if (auto* mark = completedMark.Get(); mark && mark->ActiveSelf() != complete)
    mark->SetActive(complete);
  const bool inProgress = progress && !complete;
  if (auto* badge = progressBadge.Get(); badge && badge->ActiveSelf() != inProgress)
    badge->SetActive(inProgress);
  if (!inProgress) return;
  // Both counts are cast before dividing, since integer division would keep the bar at 0 until the
  // last cube: 30 of 120 has to give 0.25.
  if (auto* bar = progressBar.Get())
    bar->fillAmount = static_cast<float>(progress->painted) / static_cast<float>(progress->total);
  if (auto* label = progressLabel.Get()) {
    const std::string text = std::to_string(progress->Percent()) + "%";
    if (label->GetText() != text) label->SetText(text);
  }
}

void ModelCallBack::SelectModel() {
  // One pick at a time: once a cell has set hasSelect, taps on any cell do nothing while it stays
  // set. The locked path below returns without setting it, so the player can still pick another
  // model after the popup.
  if (CharacterSelectManager::hasSelect) return;
  auto* packs = CharacterManager::Instance;
  if (!hasUnlock) {
    auto* popup = PopUpController::Instance;
    const ModelInPack* model = packs ? packs->Model(thisPackIndex, thisModelIndex) : nullptr;
    if (!popup || !model) return;
    popup->ShowPopUpUnlock(true, model->modelName, Owner(), PopupType::Unlock);
    popup->SetMassage(GetEngine().Get<engine::Localization>().GetTranslation("ADS/watchToUnlock"));
    return;
  }
  PlayerController* pc = PlayerController::Current();
  if (auto* gallery = CharacterSelectManager::Instance) gallery->currentModelBtn = Owner();
  if (pc)
    if (auto* loading = pc->loadingUIController.Get()) loading->Show();
  if (GameManager::Instance) GameManager::Instance->Loading();
  CharacterSelectManager::hasSelect = true;
  if (!packs) return;
  // Picking the model that is already current leaves the indexes alone and resumes it if it has
  // been built, or builds it if not.
  if (packs->CurrentCharacterIndex() == thisModelIndex && packs->CurrentCharacterPackIndex() == thisPackIndex) {
    if (painting_link::HasCreateModel(pc))
      painting_link::ContinuePlaying(pc);
    else
      painting_link::CreateModel(pc);
    return;
  }
  // The current pack and model are moved to this cell's before the calls below, which receive only
  // the player controller and so are not told which model was picked.
  if (packs->CurrentCharacterPackIndex() != thisPackIndex) packs->SetCurrentCharacterPackIndex(thisPackIndex);
  packs->SetCurrentCharacterIndex(thisModelIndex);
  if (painting_link::HasCreateModel(pc))
    painting_link::ChangeModel(pc);
  else
    painting_link::CreateModel(pc);
}

void ModelCallBack::DeleteThisModel() {
  auto* popup = PopUpController::Instance;
  if (!popup) return;
  popup->ShowPopUp(true, Owner(), Owner(), PopupType::Delete);
  popup->SetMassage(GetEngine().Get<engine::Localization>().GetTranslation("MainMenu/DeleteInGallery"));
}

// Erases the model's progress, whatever the name suggests: it is this cell's side of UnlockAction.
// It returns true after a refusal too, so the result does not tell whether anything was deleted; a
// refusal is reported through SaveStatus.
bool ModelCallBack::Unlock() {
  const std::string& data = engine::paths::PersistentDataPath();
  // The thumbnail's name counts from 0 and the save's from 1: pack 2, model 4 gives
  // pack2model4.png but savedata5PACK3.json. Mixing the two would touch another model's files.
  const std::string thumbnail = data + "/Resources/screenshots/pack" + std::to_string(thisPackIndex) + "model" +
                                std::to_string(thisModelIndex) + ".png";
  const std::string save = data + "/Resources/Data/savedata" + std::to_string(thisModelIndex + 1) + "PACK" +
                           std::to_string(thisPackIndex + 1) + ".json";
  // A deletion that cannot be done changes nothing: the progress, its picture, the model kept
  // on screen and the gallery all stay as they are, and the player is told.
  const auto refuse = [&](const std::string& why) {
    const ModelInPack* model = CharacterManager::Instance ? CharacterManager::Instance->Model(thisPackIndex, thisModelIndex) : nullptr;
    engine::LogError("Progress of ", model ? model->modelName : "model " + std::to_string(thisModelIndex), " not deleted: ", why);
    GetEngine().Get<SaveStatus>().ReportNotDeleted(save, model ? model->modelName : std::to_string(thisModelIndex + 1));
    return true;
  };
  // Both paths are tested before anything is changed, so an undeletable thumbnail is found while
  // the save still exists.
  for (const std::string& path : {save, thumbnail})
    if (!engine::files::CanDelete(path)) return refuse("'" + path + "' is not a file");
  // The kept model goes first, as it always did; it is rebuilt from its save when picked again,
  // so a deletion that fails below loses nothing with it.
  if (engine::SceneObject* kept = PlayerController::currentModel.Get()) {
    GetScene().DestroyImmediate(kept);
    painting_link::MarkModelDeleted(PlayerController::Current());
  }
  // An autosave on its way would bring the erased progress back.
  if (auto* writer = GetEngine().Find<engine::FileWriter>()) writer->Discard(save);
  if (auto r = engine::files::Delete(save); !r) return refuse(r.ErrorMessage());
  engine::files::Release(save);  // the player asked for it to go: the next save may write anew
  // The stored figure goes only once the save is deleted, so a refused deletion keeps its
  // percentage.
  ModelProgress::Forget(GetEngine().GetSettings(),
                        ModelProgress::ResourcePathOf(thisPackIndex, thisModelIndex));
  // The progress is already gone by now, so a thumbnail that stays behind is only logged and does
  // not turn the deletion into a refusal.
  if (auto r = engine::files::Delete(thumbnail); !r)
    engine::LogWarning("Could not delete ", thumbnail, ": ", r.ErrorMessage());
  ShowDeleteButton(false);
  const engine::ui::Sprite stock = StockPicture(thisPackIndex, thisModelIndex);
  if (auto* img = modelImg.Get()) img->SetSprite(stock);
  painting_link::ChangeSpriteByIndex(PlayerController::Current(), thisPackIndex, thisModelIndex, stock, true);
  ShowProgress();
  return true;
}

void ModelCallBack::ChangeBtnTexture(const std::shared_ptr<engine::Texture>& currentTexture) {
  // Comes before the null check, so a cell in the coloured list offers deletion even when no
  // texture arrived.
  if (packIndex == CharacterSelectManager::COLORED_LIST_KEY) ShowDeleteButton(true);
  if (!currentTexture) return;
  const engine::ui::Sprite picture = engine::ui::Sprite::Create(
      currentTexture, engine::ui::Rect{glm::vec2(0.0f), glm::vec2(static_cast<float>(currentTexture->Width()),
                                                             static_cast<float>(currentTexture->Height()))},
      glm::vec2(0.5f), 100.0f);
  if (auto* img = modelImg.Get()) img->SetSprite(picture);
  painting_link::ChangeSpriteByIndex(PlayerController::Current(), thisPackIndex, thisModelIndex, picture, false);
}

void ModelCallBack::StartUpdateSprite() {
  painting_link::StartGetSprite(PlayerController::Current(), thisPackIndex, thisModelIndex, Owner());
}

void ModelCallBack::UpdateSprite() { StartCoroutine(UpdateSpriteLater()); }

engine::Task ModelCallBack::UpdateSpriteLater() {
  // The index pair is read after the wait, so if the cell is placed for another model meanwhile,
  // the picture asked for is the new model's.
  co_await engine::WaitForSeconds{0.1f};
  StartUpdateSprite();
}

// Clears only the indexes, the unlock flag and the delete button. Picture, lock image and progress
// marks keep their look until they are next set.
void ModelCallBack::Reset() {
  packIndex = 0;
  thisModelIndex = 0;
  thisPackIndex = 0;
  hasUnlock = false;
  ShowDeleteButton(false);
}

}  // namespace tessera
