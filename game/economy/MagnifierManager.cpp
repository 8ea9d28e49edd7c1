/*
 * Carries the magnifier stock through its life: waking takes the starting amount from the game
 * manager, starting loads the count with it and shows it, and later gains and losses go through
 * one signed change.
 */
#include "game/economy/MagnifierManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"

namespace tessera {

void MagnifierManager::Awake() {
  // Must come before Start, whose Reset hands this value to Load; without a game manager the
  // default stays.
  if (GameManager::Instance) initialMagnifiers = GameManager::Instance->initialMagnifiers;
  KeepFirstInstance(Instance, this);
}

MagnifierManager::MagnifierManager() : BoosterStock(PPK_MAGNIFIERS) {}

void MagnifierManager::Start() {
  Reset();
  ShowState();
}

void MagnifierManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void MagnifierManager::Reset() { Load(initialMagnifiers); }

void MagnifierManager::AddMagnifiers(int amount) { Change(amount); }

void MagnifierManager::RemoveMagnifiers(int amount) { Change(-amount); }

bool MagnifierManager::Unlock() {
  AddMagnifiers(GameManager::Instance ? GameManager::Instance->addMagnifiers : 5);
  return true;
}

}  // namespace tessera
