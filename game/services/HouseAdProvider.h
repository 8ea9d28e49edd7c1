// HouseAdProvider: the local advertising service — the game's own advertisements drawn on its
// canvas: an interstitial card, a rewarded card with a countdown (watched to the end it completes,
// closed early it is skipped) and a banner strip. Readiness follows a stored setting so that "no
// advertisement ready" can be tried. Does not fetch anything from a network.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/services/AdService.h"

namespace tessera {

class HouseAdProvider : public engine::Component, public AdService {
 public:
  // Stored integer: 0 turns readiness off; missing or anything else means ready.
  static constexpr const char* PPK_ADS_READY = "TESSERA_HOUSE_ADS_READY";
  static constexpr const char* NETWORK = "house";

  float rewardedSeconds = 5;  // the countdown of a rewarded advertisement

  engine::Ref<engine::SceneObject> interstitialCard;
  engine::Ref<engine::SceneObject> rewardedCard;
  engine::Ref<engine::ui::Text> countdownText;
  engine::Ref<engine::SceneObject> bannerTop;
  engine::Ref<engine::SceneObject> bannerBottom;

  [[nodiscard]] bool IsInterstitialReady() override;
  void ShowInterstitial() override;
  void ShowBanner(BannerAdPos position) override;
  void HideBanner() override;
  [[nodiscard]] bool IsRewardedAdReady() override;
  void ShowRewardedAd() override;

  // The cards' close controls. Closing the rewarded card before its countdown ends skips it.
  void CloseInterstitial();
  void CloseRewarded();

  [[nodiscard]] bool ShowingInterstitial() const { return showingInterstitial_; }
  [[nodiscard]] bool ShowingRewarded() const { return showingRewarded_; }
  [[nodiscard]] float RewardedTimeLeft() const { return remaining_; }
  // What was asked of the service, for tests and diagnostics.
  int interstitialsShown = 0;
  int bannerShows = 0;
  int bannerHides = 0;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  [[nodiscard]] bool ReadySetting();
  void UpdateCountdownText();
  void FinishRewarded(bool completed);

  bool showingInterstitial_ = false;
  bool showingRewarded_ = false;
  float remaining_ = 0;
};

}  // namespace tessera
