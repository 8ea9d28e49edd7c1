#include "game/economy/CoinManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"

#include <string>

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
  int coins = settings.HasKey(PPK_COINS) ? settings.GetInt(PPK_COINS) : initialCoins;
  if (coins < 0) {
    // No play takes the balance below 0: the file is damaged. Its copy keeps the number.
    settings.KeepCopyAside(std::string("'") + PPK_COINS + "' holds " + std::to_string(coins) + ", below 0");
    coins = initialCoins;
  }
  SetCoins(coins);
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
