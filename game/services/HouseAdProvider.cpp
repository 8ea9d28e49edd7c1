/*
 * Acts as the advertising service with plain scene objects, registering itself with AdDisplayer in
 * Awake and switching cards and banner strips on and off on request. A rewarded ad goes from
 * ShowRewardedAd to Update, which counts remaining_ down, and ends in FinishRewarded, which raises
 * completed or skipped; CloseRewarded takes the same exit early. The two showing flags keep the
 * full-screen cards from overlapping.
 */
#include "game/services/HouseAdProvider.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"
#include "engine/io/Settings.h"
#include "game/services/AdDisplayer.h"

namespace tessera {
namespace {
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}
constexpr const char* PLACEMENT_REWARDED = "rewarded";
}  // namespace

void HouseAdProvider::Awake() {
  AdDisplayer::SetAdService(this);
}

void HouseAdProvider::OnDestroy() {
  // Another service may have registered since Awake; that one has to stay.
  if (AdDisplayer::GetAdService() == this) AdDisplayer::SetAdService(nullptr);
}

void HouseAdProvider::Start() {
  SetActive(interstitialCard, false);
  SetActive(rewardedCard, false);
  SetActive(bannerTop, false);
  SetActive(bannerBottom, false);
}

bool HouseAdProvider::ReadySetting() {
  return GetEngine().GetSettings().GetInt(PPK_ADS_READY, 1) != 0;
}

// One full-screen card at a time.
bool HouseAdProvider::IsInterstitialReady() {
  return ReadySetting() && !showingInterstitial_ && !showingRewarded_;
}
bool HouseAdProvider::IsRewardedAdReady() {
  return ReadySetting() && !showingInterstitial_ && !showingRewarded_;
}

void HouseAdProvider::ShowInterstitial() {
  if (!IsInterstitialReady()) return;
  showingInterstitial_ = true;
  ++interstitialsShown;
  SetActive(interstitialCard, true);
}

void HouseAdProvider::CloseInterstitial() {
  showingInterstitial_ = false;
  SetActive(interstitialCard, false);
}

void HouseAdProvider::ShowBanner(BannerAdPos position) {
  ++bannerShows;
  SetActive(bannerTop, position == BannerAdPos::Top);
  SetActive(bannerBottom, position != BannerAdPos::Top);
}

void HouseAdProvider::HideBanner() {
  ++bannerHides;
  SetActive(bannerTop, false);
  SetActive(bannerBottom, false);
}

void HouseAdProvider::ShowRewardedAd() {
  if (!IsRewardedAdReady()) return;
  showingRewarded_ = true;
  remaining_ = rewardedSeconds;
  // Written before the card appears, so that it does not open with the figure left from the last
  // ad.
  UpdateCountdownText();
  SetActive(rewardedCard, true);
}

void HouseAdProvider::Update() {
  if (!showingRewarded_) return;
  remaining_ -= GetEngine().time.deltaTime;
  // With 5 seconds and frames of 0.5, the tenth Update reaches 0 and completes the ad. Tested
  // before the text is refreshed, so the countdown does not drop to 0 on screen.
  if (remaining_ <= 0) {
    FinishRewarded(true);
    return;
  }
  UpdateCountdownText();
}

void HouseAdProvider::CloseRewarded() {
  // A close that arrives after the countdown has ended raises nothing: one showing gives one
  // event.
  if (showingRewarded_) FinishRewarded(false);
}

void HouseAdProvider::FinishRewarded(bool completed) {
  showingRewarded_ = false;
  remaining_ = 0;
  SetActive(rewardedCard, false);
  // Listeners may show the next advertisement at once: the card is already down.
  if (completed)
    RewardedAdCompleted.Raise(NETWORK, PLACEMENT_REWARDED);
  else
    RewardedAdSkipped.Raise(NETWORK, PLACEMENT_REWARDED);
}

void HouseAdProvider::UpdateCountdownText() {
  // Rounded up: 4.2 seconds left reads 5, and 0.3 reads 1.
  if (auto* t = countdownText.Get())
    t->SetText(GetEngine().Get<engine::Localization>().Format(
        "ADS/rewardIn", {static_cast<int>(std::ceil(remaining_))}));
}

}  // namespace tessera
