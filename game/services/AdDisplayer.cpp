/*
 * Applies the ad rules and leaves the showing to whichever AdService is registered. AddGameCount
 * events raise gameCount until CheckShowInterstitialAd finds enough of them and a ready service.
 * Rewarded ads also report back: each request connects to the service's events, starts the ad and
 * turns the answer into a static event of its own. The requests share one pair of connections, so
 * the latest one gets the answer.
 */
#include "game/services/AdDisplayer.h"

#include "engine/core/Scene.h"
#include "engine/core/Task.h"
#include "game/core/GameManager.h"

namespace tessera {

void AdDisplayer::Awake() {
  if (Instance && Instance != this) {
    // Keeps OnEnable from connecting the duplicate: gameCount is static, so two listeners would
    // count each game twice.
    duplicate_ = true;
    GetScene().Destroy(Owner());
    return;
  }
  Instance = this;
  GetScene().DontDestroyOnLoad(Owner());
}

void AdDisplayer::OnDestroy() {
  StopListening();
  if (Instance == this && !duplicate_) Instance = nullptr;
}

void AdDisplayer::OnEnable() {
  if (duplicate_) return;
  addGameCount_ = GameManager::AddGameCount.Connect([this](int count) { OnAddGameCount(count); });
  gameStateChanged_ =
      GameManager::GameStateChanged.Connect([this](GameState, GameState) { OnGameStateChanged(); });
}

void AdDisplayer::OnDisable() {
  addGameCount_.Disconnect();
  gameStateChanged_.Disconnect();
}

void AdDisplayer::OnAddGameCount(int32_t count) {
  (void)count;
  // Each event counts as one game, whatever number it carries.
  ++gameCount;
}

void AdDisplayer::OnGameStateChanged() {}

void AdDisplayer::CheckShowInterstitialAd() {
  if (!showInterstitialAd || gameCount < gamesPerInterstitial) return;
  // With gamesPerInterstitial at 3, the third game passes the check above. If no ad is ready
  // gameCount is kept, so the next call tries again instead of waiting for three more games.
  if (!service_ || !service_->IsInterstitialReady()) return;
  StartCoroutine(ShowInterstitial(showInterstitialDelay));
  gameCount = 0;
}

engine::Task AdDisplayer::ShowInterstitial(float delay) {
  if (delay > 0) co_await engine::WaitForSeconds{delay};
  // Checked again because the service may have been unregistered during the delay.
  if (service_) service_->ShowInterstitial();
}

void AdDisplayer::ShowBannerAdHandle() {
  if (isShowingBanner || !showBannerAd) return;
  if (service_)
    service_->ShowBanner(bannerAdPosition == BannerAdPos::Top ? BannerAdPos::Top
                                                              : BannerAdPos::Bottom);
  isShowingBanner = true;
}

void AdDisplayer::HideBannerAdHandle() {
  if (!isShowingBanner || !showBannerAd) return;
  if (service_) service_->HideBanner();
  isShowingBanner = false;
}

bool AdDisplayer::CanShowRewardedAd() const {
  return service_ && service_->IsRewardedAdReady();
}

void AdDisplayer::StopListening() {
  adCompleted_.Disconnect();
  adSkipped_.Disconnect();
}

// Listening replaces any earlier subscription, so an advertisement that never reported back cannot
// leave a listener behind that answers for a later one.
void AdDisplayer::ShowRewardedAdToEarnCoins() {
  if (!CanShowRewardedAd()) return;
  adCompleted_ =
      service_->RewardedAdCompleted.Connect([this](const std::string&, const std::string&) {
        // Disconnects before raising: a listener that starts another rewarded ad from this event
        // makes new connections, which a later StopListening would cut.
        StopListening();
        CompleteRewardedAdToEarnCoins.Raise();
      });
  adSkipped_ = service_->RewardedAdSkipped.Connect(
      [this](const std::string&, const std::string&) { StopListening(); });
  service_->ShowRewardedAd();
}

void AdDisplayer::ShowRewardedAdToUnlock() {
  if (!CanShowRewardedAd()) return;
  adCompleted_ =
      service_->RewardedAdCompleted.Connect([this](const std::string&, const std::string&) {
        StopListening();
        CompleteRewardedAdToUnlock.Raise();
      });
  adSkipped_ = service_->RewardedAdSkipped.Connect([this](const std::string&, const std::string&) {
    StopListening();
    SkipRewardedAdToUnlock.Raise();
  });
  service_->ShowRewardedAd();
}

void AdDisplayer::ShowRewardedAdToRecoverLostGame() {
  if (!CanShowRewardedAd()) return;
  // A skip raises nothing for this request; a listener left by an unlock request would otherwise
  // raise SkipRewardedAdToUnlock for it.
  adSkipped_.Disconnect();
  adCompleted_ =
      service_->RewardedAdCompleted.Connect([this](const std::string&, const std::string&) {
        StopListening();
        CompleteRewardedAdToRecoverLostGame.Raise();
      });
  service_->ShowRewardedAd();
}

}  // namespace tessera
