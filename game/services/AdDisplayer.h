// AdDisplayer: the ad policy — when interstitials and banners are shown, and rewarded
// advertisements for coins, unlocks and recovering a lost game turned into game events.
// Does not draw or fetch advertisements: an AdService does.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/services/AdService.h"

namespace tessera {

class AdDisplayer : public engine::Component {
 public:
  static inline AdDisplayer* Instance = nullptr;

  bool showBannerAd = true;
  BannerAdPos bannerAdPosition = BannerAdPos::Bottom;
  bool showInterstitialAd = true;
  int32_t gamesPerInterstitial = 3;
  float showInterstitialDelay = 2;
  bool watchAdToEarnCoins = false;
  int32_t rewardedCoins = 50;
  bool isShowingBanner = false;

  static inline engine::Event<> CompleteRewardedAdToRecoverLostGame;
  static inline engine::Event<> CompleteRewardedAdToEarnCoins;
  static inline engine::Event<> CompleteRewardedAdToUnlock;
  static inline engine::Event<> SkipRewardedAdToUnlock;

  static inline int32_t gameCount = 0;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    Instance = nullptr;
    CompleteRewardedAdToRecoverLostGame.Reset();
    CompleteRewardedAdToEarnCoins.Reset();
    CompleteRewardedAdToUnlock.Reset();
    SkipRewardedAdToUnlock.Reset();
    gameCount = 0;
    service_ = nullptr;
  }

  // The advertising service in use (not owned); none means nothing is ever ready.
  static void SetAdService(AdService* service) { service_ = service; }
  [[nodiscard]] static AdService* GetAdService() { return service_; }

  void OnAddGameCount(int32_t count);
  void OnGameStateChanged();
  void CheckShowInterstitialAd();
  void ShowBannerAdHandle();
  void HideBannerAdHandle();
  [[nodiscard]] bool CanShowRewardedAd() const;
  void ShowRewardedAdToEarnCoins();
  void ShowRewardedAdToUnlock();
  void ShowRewardedAdToRecoverLostGame();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Task ShowInterstitial(float delay);
  void StopListening();

  static inline AdService* service_ = nullptr;
  bool duplicate_ = false;
  engine::Connection addGameCount_;
  engine::Connection gameStateChanged_;
  engine::Connection adCompleted_;
  engine::Connection adSkipped_;
};

}  // namespace tessera
