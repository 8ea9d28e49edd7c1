#include "game/gallery/ModelPackCallBack.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {
std::string* CurrentPackName() {
  return CharacterManager::Instance ? &CharacterManager::Instance->currentPackName : nullptr;
}
bool ShowsCurrentPack(const engine::ui::Text* label) {
  const std::string* current = CurrentPackName();
  return label && current && label->GetText() == *current;
}
void ShowHighlight(engine::ui::Image* img, bool show) {
  if (img) img->Owner()->SetActive(show);
}
}  // namespace

void ModelPackCallBack::OnEnable() {
  changeTab_ = CharacterSelectManager::ChangeCurrentTab.Connect([this] { OnChangeCurrentTab(); });
}

void ModelPackCallBack::OnDisable() { changeTab_.Disconnect(); }

void ModelPackCallBack::ScrollCellIndex(int packIndex) {
  const int k = packIndex - 1;
  btnComponent = GetComponent<engine::ui::Button>();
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
    if (k < 0)
      label->SetText(packs ? packs->allTabName : "ALL");
    else if (packs && k < packs->PackCount())
      label->SetText(packs->characterPacks[static_cast<size_t>(k)].packName);
    const bool selected = ShowsCurrentPack(label);
    label->SetColor(selected ? highlightColor : originalColor);
    ShowHighlight(highlightImg.Get(), selected);
  }
  Owner()->SetName("Pack " + std::to_string(k));
}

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
  if (firstClick) {
    firstClick = false;
    if (auto* h = highlightImg.Get()) h->SetColor(highlightColor);
  }
  if (std::string* current = CurrentPackName())
    if (auto* label = text.Get()) *current = label->GetText();
}

void ModelPackCallBack::ResetBtn() {
  if (auto* label = text.Get()) label->SetColor(originalColor);
  ShowHighlight(highlightImg.Get(), false);
}

void ModelPackCallBack::OnChangeCurrentTab() {
  if (ShowsCurrentPack(text.Get())) ResetBtn();
}

}  // namespace tessera
