#include "game/economy/CoinManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"

namespace tessera {

void CoinManager::Awake() {
  KeepFirstInstance(Instance, this);
}

void CoinManager::Start() {
  Reset();
}

void CoinManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CoinManager::Reset() {
  engine::Settings& settings = GetEngine().GetSettings();
  SetCoins(settings.HasKey(PPK_COINS) ? settings.GetInt(PPK_COINS) : initialCoins);
}

void CoinManager::Store() {
  GetEngine().GetSettings().SetInt(PPK_COINS, Coins());
  CoinsUpdated.Raise(Coins());
}

void CoinManager::AddCoins(int32_t amount) {
  SetCoins(Coins() + amount);
  Store();
}

void CoinManager::RemoveCoins(int32_t amount) {
  SetCoins(Coins() - amount);
  Store();
}

}  // namespace tessera
