// AdService: the advertising facility the ad policy talks to — readiness, interstitials, banners
// and rewarded advertisements with their completed and skipped events. Does not decide when to
// show.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Event.h"

namespace tessera {

enum class BannerAdPos : int32_t { Top = 0, Bottom = 1 };

class AdService {
 public:
  virtual ~AdService() = default;

  [[nodiscard]] virtual bool IsInterstitialReady() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowBanner(BannerAdPos position) = 0;
  virtual void HideBanner() = 0;
  [[nodiscard]] virtual bool IsRewardedAdReady() = 0;
  virtual void ShowRewardedAd() = 0;

  // Both carry the advertising network and the placement.
  engine::Event<const std::string&, const std::string&> RewardedAdCompleted;
  engine::Event<const std::string&, const std::string&> RewardedAdSkipped;
};

}  // namespace tessera
