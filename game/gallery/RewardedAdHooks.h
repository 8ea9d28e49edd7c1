// RewardedAdHooks (interim): what the popup needs from the ad policy, until the ad policy exists:
// whether a rewarded advertisement is ready, playing one, and the two outcomes.
#pragma once

#include <functional>

#include "engine/core/Event.h"

namespace tessera {

struct RewardedAdHooks {
  static inline std::function<bool()> isRewardedReady;  // empty: none is ever ready
  static inline std::function<void()> showRewardedAd;   // plays one when ready
  static inline engine::Event<> CompleteRewardedAdToUnlock;
  static inline engine::Event<> SkipRewardedAdToUnlock;

  static bool IsReady() { return isRewardedReady && isRewardedReady(); }
  static void ShowRewardedAdToUnlock() {
    if (IsReady() && showRewardedAd) showRewardedAd();
  }
};

}  // namespace tessera
