#include "game/economy/CoinManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"

namespace tessera {

void CoinManager::Awake() {
  if (Instance && Instance != this) {
    duplicate_ = true;
    GetScene().DestroyImmediate(Owner());
    return;
  }
  Instance = this;
  GetScene().DontDestroyOnLoad(Owner());
}

void CoinManager::Start() {
  Reset();
}

void CoinManager::OnDestroy() {
  if (Instance == this && !duplicate_) Instance = nullptr;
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
