#include "game/economy/MagnifierManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"
#include "game/core/GameManager.h"

namespace tessera {

void MagnifierManager::Awake() {
  if (GameManager::Instance) initialMagnifiers = GameManager::Instance->initialMagnifiers;
  if (Instance && Instance != this) {
    duplicate_ = true;
    GetScene().DestroyImmediate(Owner());
    return;
  }
  Instance = this;
  GetScene().DontDestroyOnLoad(Owner());
}

void MagnifierManager::Start() {
  Reset();
  UpdateCountText(Magnifiers());
  DisplayHighLight(false);
}

void MagnifierManager::OnDestroy() {
  if (Instance == this && !duplicate_) Instance = nullptr;
}

void MagnifierManager::Reset() {
  engine::Settings& settings = GetEngine().GetSettings();
  SetMagnifiers(settings.HasKey(PPK_MAGNIFIERS) ? settings.GetInt(PPK_MAGNIFIERS) : initialMagnifiers);
}

void MagnifierManager::UpdateCountText(int count) {
  if (auto* text = countText.Get()) text->SetText(std::to_string(count));
  if (auto* container = countContainer.Get()) container->SetActive(count > 0);
}

void MagnifierManager::DisplayHighLight(bool isHightLight) {
  if (auto* image = highlightImg.Get()) image->SetEnabled(isHightLight);
}

void MagnifierManager::AddMagnifiers(int amount) {
  SetMagnifiers(Magnifiers() + amount);
  GetEngine().GetSettings().SetInt(PPK_MAGNIFIERS, Magnifiers());
  UpdateCountText(Magnifiers());
}

void MagnifierManager::RemoveMagnifiers(int amount) {
  SetMagnifiers(Magnifiers() - amount);
  GetEngine().GetSettings().SetInt(PPK_MAGNIFIERS, Magnifiers());
  UpdateCountText(Magnifiers());
}

bool MagnifierManager::Unlock() {
  AddMagnifiers(GameManager::Instance ? GameManager::Instance->addMagnifiers : 5);
  return true;
}

}  // namespace tessera
