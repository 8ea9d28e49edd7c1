/*
 * Runs one tab of the gallery's pack row: its label, its highlight and the switch to its list of
 * models. Placement gives the tab its name and tap handler, and a tap takes the highlight from the
 * previous tab, swaps the visible list and records the new pack name. The tabs share their
 * selection through CharacterSelectManager's statics and CharacterManager's currentPackName. That
 * name is kept untranslated, so comparing it with a tab's own name works in any language.
 */
#include "game/gallery/ModelPackCallBack.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/i18n/Localization.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {
std::string* CurrentPackName() {
  return CharacterManager::Instance ? &CharacterManager::Instance->currentPackName : nullptr;
}
bool ShowsCurrentPack(const engine::ui::Text* label, const std::string& labelName) {
  const std::string* current = CurrentPackName();
  return label && current && labelName == *current;
}
void ShowHighlight(engine::ui::Image* img, bool show) {
  if (img) img->Owner()->SetActive(show);
}
}  // namespace

// Both connections last only while the tab is enabled; OnDisable drops them, so a hidden tab
// reacts to neither event.
void ModelPackCallBack::OnEnable() {
  changeTab_ = CharacterSelectManager::ChangeCurrentTab.Connect([this] { OnChangeCurrentTab(); });
  languageChanged_ = GetEngine().Get<engine::Localization>().LanguageChanged.Connect([this] { ShowLabel(); });
  ShowLabel();  // the language may have changed while the gallery was hidden
}

void ModelPackCallBack::OnDisable() {
  changeTab_.Disconnect();
  languageChanged_.Disconnect();
}

// Falls back to the plain name when there is no phrase: a pack "Foo" is looked up as "Packs/Foo"
// and shown as "Foo" if that is missing.
std::string ModelPackCallBack::ShownLabel(engine::Engine& engine, const std::string& name, bool allTab) {
  const auto& localization = engine.Get<engine::Localization>();
  const std::string phrase = allTab ? std::string("MainMenu/ALL") : "Packs/" + name;
  return localization.HasPhrase(phrase) ? localization.GetTranslation(phrase) : name;
}

void ModelPackCallBack::ShowLabel() {
  if (auto* label = text.Get(); label && !labelName_.empty())
    label->SetText(ShownLabel(GetEngine(), labelName_, allTab_));
}

void ModelPackCallBack::ScrollCellIndex(int packIndex) {
  // Position 0 is the tab for all models, so packs are shifted by one: position 0 gives k = -1 and
  // position 3 gives pack 2.
  const int k = packIndex - 1;
  btnComponent = GetComponent<engine::ui::Button>();
  // Done on the first placement only. Later the label may already wear the highlight colour, and
  // taking that as originalColor would leave ResetBtn nothing to go back to.
  if (first) {
    first = false;
    if (text) originalColor = text->GetColor();
    if (k == -1) CharacterSelectManager::currentButton = Owner();
  }
  if (auto* button = btnComponent.Get()) {
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([self = engine::Ref<ModelPackCallBack>(this), k] {
      if (auto* s = self.Get()) s->ChangePack(k);
    });
    button->onClick.AddListener([] {
      if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
    });
  }
  auto* packs = CharacterManager::Instance;
  if (auto* label = text.Get()) {
    allTab_ = k < 0;
    if (k < 0)
      labelName_ = packs ? packs->allTabName : "ALL";
    else if (packs && k < packs->PackCount())
      labelName_ = packs->characterPacks[static_cast<size_t>(k)].packName;
    ShowLabel();
    const bool selected = ShowsCurrentPack(label, labelName_);
    label->SetColor(selected ? highlightColor : originalColor);
    ShowHighlight(highlightImg.Get(), selected);
  }
  Owner()->SetName("Pack " + std::to_string(k));
}

// The order matters: OnChangeCurrentTab resets the tab that matches currentPackName, so the old
// tab and the change event are dealt with before this tab is highlighted. Otherwise tapping the
// selected tab again could clear its own highlight.
void ModelPackCallBack::ChangePack(int Index) {
  if (auto* current = CharacterSelectManager::currentButton.Get())
    if (auto* tab = current->GetComponent<ModelPackCallBack>()) tab->ResetBtn();
  if (auto* gallery = CharacterSelectManager::Instance) gallery->ActiveEventChangeTab();
  ShowHighlight(highlightImg.Get(), true);
  if (auto* label = text.Get()) label->SetColor(highlightColor);
  CharacterSelectManager::currentButton = Owner();
  if (auto* shown = CharacterSelectManager::currentModelTabObject.Get()) {
    shown->SetActive(false);
    engine::SceneObject* next = nullptr;
    if (auto* gallery = CharacterSelectManager::Instance)
      if (auto it = gallery->modelScrollTab.find(Index); it != gallery->modelScrollTab.end()) next = it->second.Get();
    CharacterSelectManager::currentModelTabObject = next;
    if (next) next->SetActive(true);
  }
  // The highlight image needs its colour only once; later taps just switch its object on and off.
  if (firstClick) {
    firstClick = false;
    if (auto* h = highlightImg.Get()) h->SetColor(highlightColor);
  }
  // Written last, so until here currentPackName still names the tab being left. It takes
  // labelName_, not the translated text on screen.
  if (std::string* current = CurrentPackName())
    if (text.Get()) *current = labelName_;
}

void ModelPackCallBack::ResetBtn() {
  if (auto* label = text.Get()) label->SetColor(originalColor);
  ShowHighlight(highlightImg.Get(), false);
}

void ModelPackCallBack::OnChangeCurrentTab() {
  if (ShowsCurrentPack(text.Get(), labelName_)) ResetBtn();
}

}  // namespace tessera
