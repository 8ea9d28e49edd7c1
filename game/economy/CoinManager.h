// CoinManager: the player's coin balance, kept in the stored settings and announced after every
// change; it never goes below zero. Does not decide rewards: the daily reward, the reward screen
// and the completion payout do.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace tessera {

class CoinManager : public engine::Component {
 public:
  static inline CoinManager* Instance = nullptr;
  static inline engine::Event<int32_t> CoinsUpdated{engine::kNoOpListener};
  static constexpr const char* PPK_COINS = "ORBEN_COINS";

  int32_t initialCoins = 0;

  [[nodiscard]] int32_t Coins() const { return coins_; }
  void SetCoins(int32_t value) { coins_ = value; }

  void Reset();
  void AddCoins(int32_t amount);
  void RemoveCoins(int32_t amount);
  // A purchase: takes `price` only when the balance covers it, and makes the new balance durable
  // before returning, so that what was bought is never shown on coins a crash could give back.
  bool TrySpend(int32_t price);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Store();
  int32_t coins_ = 0;
};

}  // namespace tessera
