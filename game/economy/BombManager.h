// BombManager: the bomb stock — its count in the stored settings, the badge on the bomb button and
// the button's highlight while a bomb is armed; a watched rewarded advertisement adds bombs.
// Does not arm or use bombs: the painting controller does.
#pragma once

#include "game/core/UnlockAction.h"
#include "game/economy/BoosterStock.h"

namespace tessera {

class BombManager : public BoosterStock, public UnlockAction {
 public:
  static inline BombManager* Instance = nullptr;
  static constexpr const char* PPK_BOMBS = "ORBEN_BOMBS";
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { Instance = nullptr; }

  int initialBombs = 5;

  BombManager();

  [[nodiscard]] int Bombs() const { return Count(); }
  void SetBombs(int value) { SetCount(value); }

  void Reset();
  void AddBoms(int amount);
  void RemoveBombs(int amount);
  bool Unlock() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace tessera
