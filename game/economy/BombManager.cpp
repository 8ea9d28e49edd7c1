#include "game/economy/BombManager.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"
#include "game/core/GameManager.h"

namespace tessera {

void BombManager::Awake() {
  if (GameManager::Instance) initialBombs = GameManager::Instance->initialBombs;
  if (Instance && Instance != this) {
    duplicate_ = true;
    GetScene().DestroyImmediate(Owner());
    return;
  }
  Instance = this;
  GetScene().DontDestroyOnLoad(Owner());
}

void BombManager::Start() {
  Reset();
  UpdateCountText(Bombs());
  DisplayHighLight(false);
}

void BombManager::OnDestroy() {
  if (Instance == this && !duplicate_) Instance = nullptr;
}

void BombManager::Reset() {
  engine::Settings& settings = GetEngine().GetSettings();
  SetBombs(settings.HasKey(PPK_BOMBS) ? settings.GetInt(PPK_BOMBS) : initialBombs);
}

void BombManager::UpdateCountText(int count) {
  if (auto* text = countText.Get()) text->SetText(std::to_string(count));
  if (auto* container = countContainer.Get()) container->SetActive(count > 0);
}

void BombManager::DisplayHighLight(bool isHightLight) {
  if (auto* image = highlightImg.Get()) image->SetEnabled(isHightLight);
}

void BombManager::AddBoms(int amount) {
  SetBombs(Bombs() + amount);
  GetEngine().GetSettings().SetInt(PPK_BOMBS, Bombs());
  UpdateCountText(Bombs());
}

void BombManager::RemoveBombs(int amount) {
  SetBombs(Bombs() - amount);
  GetEngine().GetSettings().SetInt(PPK_BOMBS, Bombs());
  UpdateCountText(Bombs());
}

bool BombManager::Unlock() {
  AddBoms(GameManager::Instance ? GameManager::Instance->addBombs : 5);
  return true;
}

}  // namespace tessera
