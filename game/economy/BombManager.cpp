/*
 * Gives the shared booster stock its settings key, its starting amount and its single kept
 * instance. Awake fixes the starting amount, and Start then loads the count and shows it.
 */
#include "game/economy/BombManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"

namespace tessera {

void BombManager::Awake() {
  // Runs before Start, where Reset uses the value. Without a GameManager at this moment the
  // component's own initialBombs stands.
  if (GameManager::Instance) initialBombs = GameManager::Instance->initialBombs;
  KeepFirstInstance(Instance, this);
}

BombManager::BombManager() : BoosterStock(PPK_BOMBS) {}

void BombManager::Start() {
  Reset();
  ShowState();
}

void BombManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Reloads the stored count; initialBombs matters only when there is no usable one.
void BombManager::Reset() { Load(initialBombs); }

void BombManager::AddBoms(int amount) { Change(amount); }

void BombManager::RemoveBombs(int amount) { Change(-amount); }

bool BombManager::Unlock() {
  AddBoms(GameManager::Instance ? GameManager::Instance->addBombs : 5);
  return true;
}

}  // namespace tessera
