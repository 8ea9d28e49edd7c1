/*
 * Keeps the coin balance in memory and writes it to the settings on each gain, loss or purchase,
 * before listeners hear of it. AddCoins and RemoveCoins clamp the result, while TrySpend refuses
 * instead. Start loads the balance through Reset, which raises no event, so a display has to read
 * Coins() for its first value.
 */
#include "game/economy/CoinManager.h"

#include <algorithm>
#include <limits>

#include "game/core/KeepFirstInstance.h"

#include "engine/base/Log.h"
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

namespace {
// The sum is made in 64 bits because a 32-bit one could overflow before it is clamped.
// 2,147,483,600 + 100 ends at 2,147,483,647, and 30 - 50 ends at 0.
int32_t ClampedBalance(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}
}  // namespace

void CoinManager::AddCoins(int32_t amount) {
  SetCoins(ClampedBalance(static_cast<int64_t>(Coins()) + amount));
  Store();
}

void CoinManager::RemoveCoins(int32_t amount) {
  SetCoins(ClampedBalance(static_cast<int64_t>(Coins()) - amount));
  Store();
}

bool CoinManager::TrySpend(int32_t price) {
  // A negative price would add coins. An exact match passes: 200 coins buy a model at 200 and
  // leave 0.
  if (price < 0 || Coins() < price) return false;
  SetCoins(Coins() - price);
  GetEngine().GetSettings().SetInt(PPK_COINS, Coins());
  // Flushed before the event and the return, so the write is attempted before anyone acts on the
  // purchase. A failure is logged and the purchase still counts.
  if (auto flushed = GetEngine().GetSettings().Flush(); !flushed)
    engine::LogWarning("Coins: the purchase could not be written: ", flushed.ErrorMessage());
  CoinsUpdated.Raise(Coins());
  return true;
}

}  // namespace tessera
