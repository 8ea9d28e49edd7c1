// MagnifierManager: the magnifier stock — its count in the stored settings and the badge on the hint
// button; a watched rewarded advertisement adds magnifiers. Does not show hints: the painting
// controller does.
#pragma once

#include "game/core/UnlockAction.h"
#include "game/economy/BoosterStock.h"

namespace tessera {

class MagnifierManager : public BoosterStock, public UnlockAction {
 public:
  static inline MagnifierManager* Instance = nullptr;
  static constexpr const char* PPK_MAGNIFIERS = "ORBEN_MAGNIFIERS";
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { Instance = nullptr; }

  int initialMagnifiers = 5;

  MagnifierManager();

  [[nodiscard]] int Magnifiers() const { return Count(); }
  void SetMagnifiers(int value) { SetCount(value); }

  void Reset();
  void AddMagnifiers(int amount);
  void RemoveMagnifiers(int amount);
  bool Unlock() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;
};

}  // namespace tessera
