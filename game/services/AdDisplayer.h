// AdDisplayer (interim): only what the painting controller calls when the player leaves a model —
// the interstitial check, which shows nothing here. The ad policy proper replaces this.
#pragma once

#include "engine/core/Component.h"

namespace tessera {

class AdDisplayer : public engine::Component {
 public:
  static inline AdDisplayer* Instance = nullptr;

  // How often the interstitial check ran (nothing is shown yet).
  int interstitialChecks = 0;
  void CheckShowInterstitialAd() { ++interstitialChecks; }

 protected:
  void Awake() override {
    if (!Instance) Instance = this;
  }
  void OnDestroy() override {
    if (Instance == this) Instance = nullptr;
  }
};

}  // namespace tessera
