// The ad policy over the house advertisements in the real scene: the interstitial after a number
// of opened models, the banner following the gallery, and rewarded advertisements watched to the
// end or closed early for unlocks, boosters and coins.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/RewardUIController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "support/GameHarness.h"

namespace {

using tessera::AdDisplayer;
using tessera::CharacterSelectManager;
using tessera::HouseAdProvider;
using testing_support::GameHarness;

// Each test builds a scene from a small pack, acts through the gallery, popup and screen calls,
// and reads the outcome from the house provider's counters and cards or from the coin and bomb
// balances. Whether an advertisement can be had is a settings flag, which a test may flip halfway
// through. Delays and countdowns advance as the test steps the engine, so every check depends on
// how much was stepped before it. The count of opened models is static and outlives a scene, so
// the fixture has to clear it.
constexpr int ALL = CharacterSelectManager::ALL_LIST_KEY;

class AdPolicyTest : public GameHarness {
 protected:
  // Cleared on both sides of a test: a count left by an earlier one in the same process would
  // bring the interstitial forward, and a count left here would do so to a later one.
  AdPolicyTest() { AdDisplayer::gameCount = 0; }
  ~AdPolicyTest() override { AdDisplayer::gameCount = 0; }

  static AdDisplayer& Ads() { return *AdDisplayer::Instance; }
  // The cast is dereferenced at once, so call this only while the service in use is a
  // HouseAdProvider.
  static HouseAdProvider& House() {
    return *dynamic_cast<HouseAdProvider*>(AdDisplayer::GetAdService());
  }
  void SetAdsReady(bool ready) { settings().SetInt(HouseAdProvider::PPK_ADS_READY, ready ? 1 : 0); }
  // A failed ASSERT leaves only this helper, not the calling test, so the model number is printed
  // to tell which visit failed.
  void Open(int model) {
    ASSERT_TRUE(OpenFromGallery(ALL, model)) << model;
    Player().HandleBackBtn();
    Step(2);
  }
  // Gives up after 400 steps with false. A card that never opened also meets the condition, so the
  // wait alone does not prove that an advertisement ran.
  bool WatchToTheEnd() {
    return StepUntil([] { return !House().ShowingRewarded(); }, 400);
  }
  [[nodiscard]] int Coins() const { return tessera::CoinManager::Instance->Coins(); }
  // Runs the reward screen's animation to its end.
  void FinishRewardScreen() { engine->StepSeconds(12); }
};

TEST_F(AdPolicyTest, AnInterstitialFollowsThreeOpenedModelsAfterTheDelay) {
  Build(Packs({4}));
  Open(0);
  Open(1);
  // Leaves time for an interstitial scheduled too early to appear before the zero is checked.
  Step(120);
  EXPECT_EQ(House().interstitialsShown, 0) << "two models are not enough";
  EXPECT_EQ(AdDisplayer::gameCount, 2);

  // Reopening the same model resumes it and does not count.
  Open(1);
  EXPECT_EQ(AdDisplayer::gameCount, 2);

  Open(2);
  // The third model brings the count to 3 and the return resets it at once, while the card itself
  // is still waiting for its delay.
  EXPECT_EQ(AdDisplayer::gameCount, 0);
  engine->StepSeconds(1.5);
  EXPECT_EQ(House().interstitialsShown, 0) << "shown before its delay";
  // 1.5 + 0.7 = 2.2 seconds since the return, so the delay has to end between those two points.
  engine->StepSeconds(0.7);
  EXPECT_EQ(House().interstitialsShown, 1);
  EXPECT_TRUE(House().ShowingInterstitial());
  EXPECT_TRUE(House().interstitialCard->ActiveSelf());
  House().CloseInterstitial();
  EXPECT_FALSE(House().interstitialCard->ActiveSelf());
}

TEST_F(AdPolicyTest, WithNoInterstitialReadyTheCountKeepsAndTheNextReturnTriesAgain) {
  Build(Packs({4}));
  SetAdsReady(false);
  for (int m = 0; m < 3; ++m) Open(m);
  engine->StepSeconds(3);
  EXPECT_EQ(House().interstitialsShown, 0);
  EXPECT_EQ(AdDisplayer::gameCount, 3);
  SetAdsReady(true);
  // The fourth model takes the kept count past three, so the policy must accept a larger count and
  // not just exactly three.
  Open(3);
  engine->StepSeconds(3);
  EXPECT_EQ(House().interstitialsShown, 1);
  EXPECT_EQ(AdDisplayer::gameCount, 0);
}

TEST_F(AdPolicyTest, TheBannerIsRequestedOnceWhenTheGalleryIsLeftAndHiddenOnceWhenItReturns) {
  Build(Packs({2}));
  Step(5);
  EXPECT_EQ(House().bannerShows, 0);
  EXPECT_FALSE(Ads().isShowingBanner);

  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  // Many frames pass with the gallery away, so a request repeated on each frame would push the
  // counter above 1.
  Step(30);
  EXPECT_EQ(House().bannerShows, 1);
  EXPECT_TRUE(House().bannerBottom->ActiveSelf());
  EXPECT_FALSE(House().bannerTop->ActiveSelf());

  Player().HandleBackBtn();
  Step(30);
  EXPECT_EQ(House().bannerHides, 1);
  EXPECT_FALSE(House().bannerBottom->ActiveSelf());

  // Changed while no banner is up; the next show has to pick up the new position.
  Ads().bannerAdPosition = tessera::BannerAdPos::Top;
  ASSERT_TRUE(OpenFromGallery(ALL, 1));
  Step(5);
  EXPECT_EQ(House().bannerShows, 2);
  EXPECT_TRUE(House().bannerTop->ActiveSelf());
  EXPECT_EQ(House().bannerHides, 1);
}

TEST_F(AdPolicyTest, TheRewardedCardCountsDownAndCompletesOrIsSkipped) {
  Build(Packs({1}));
  int completed = 0, skipped = 0;
  // Both counters run through the whole test, so later checks are cumulative: skipped stays at 1
  // when the second card completes.
  auto c = House().RewardedAdCompleted.Connect(
      [&](const std::string&, const std::string&) { ++completed; });
  auto s =
      House().RewardedAdSkipped.Connect([&](const std::string&, const std::string&) { ++skipped; });

  House().ShowRewardedAd();
  EXPECT_TRUE(House().rewardedCard->ActiveSelf());
  EXPECT_EQ(House().countdownText->GetText(), "Reward in 5 s");
  EXPECT_FALSE(Ads().CanShowRewardedAd()) << "one card at a time";
  // 5 - 2.2 leaves 2.8 seconds, shown as 3, so the countdown rounds up.
  engine->StepSeconds(2.2);
  EXPECT_EQ(House().countdownText->GetText(), "Reward in 3 s");
  House().CloseRewarded();
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(House().rewardedCard->ActiveSelf());

  House().ShowRewardedAd();
  ASSERT_TRUE(WatchToTheEnd());
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(skipped, 1);
  House().CloseRewarded();  // nothing is showing: no second outcome
  EXPECT_EQ(skipped, 1);

  SetAdsReady(false);
  EXPECT_FALSE(Ads().CanShowRewardedAd());
  Ads().ShowRewardedAdToUnlock();
  EXPECT_FALSE(House().ShowingRewarded());
}

TEST_F(AdPolicyTest, ABoosterUnlockPaysOnlyForAnAdvertisementWatchedToTheEnd) {
  Build(Packs({1}));
  auto& bombs = *tessera::BombManager::Instance;
  // Starts from an empty balance, so the reward reads directly as 0 + 5 = 5.
  bombs.RemoveBombs(bombs.Bombs());
  auto& popup = Popup();

  popup.ShowPopUp(true, bombs.Owner(), nullptr, tessera::PopupType::Unlock);
  popup.Unlock();
  ASSERT_TRUE(House().ShowingRewarded());
  House().CloseRewarded();
  EXPECT_EQ(bombs.Bombs(), 0);
  EXPECT_FALSE(popup.IsOpen());

  popup.ShowPopUp(true, bombs.Owner(), nullptr, tessera::PopupType::Unlock);
  popup.Unlock();
  ASSERT_TRUE(WatchToTheEnd());
  EXPECT_EQ(bombs.Bombs(), 5);
  EXPECT_TRUE(bombs.countContainer->ActiveSelf());
  EXPECT_FALSE(popup.IsOpen());
  EXPECT_EQ(Coins(), 0) << "an unlock advertisement pays no coins";
}

TEST_F(AdPolicyTest, ACompletedCoinAdvertisementPaysOnceEvenAfterSkippedOrUnavailableOnes) {
  Build(Packs({1}));
  auto& screens = Screens();
  auto* rewardScreen = screens.rewardUI->GetComponent<tessera::RewardUIController>();

  // The button is offered only when the policy allows it and an advertisement is ready.
  screens.ShowWatchForCoinsBtn();
  EXPECT_FALSE(screens.watchRewardedAdBtn->ActiveSelf());
  // Advertisements are ready from the start, so this flag alone makes the difference between the
  // hidden and the offered button.
  Ads().watchAdToEarnCoins = true;
  screens.ShowWatchForCoinsBtn();
  EXPECT_TRUE(screens.watchRewardedAdBtn->ActiveSelf());

  // Skipped: nothing.
  screens.WatchRewardedAd();
  EXPECT_FALSE(screens.watchRewardedAdBtn->ActiveSelf());
  ASSERT_TRUE(House().ShowingRewarded());
  House().CloseRewarded();
  // Runs long enough for a wrongly started payout to land before the balance is checked.
  FinishRewardScreen();
  EXPECT_EQ(Coins(), 0);
  EXPECT_FALSE(screens.rewardUI->ActiveSelf());

  // Unavailable: nothing shown, nothing paid.
  SetAdsReady(false);
  screens.WatchRewardedAd();
  EXPECT_FALSE(House().ShowingRewarded());
  SetAdsReady(true);

  // A completed unlock advertisement in between pays no coins.
  {
    auto& bombs = *tessera::BombManager::Instance;
    Popup().ShowPopUp(true, bombs.Owner(), nullptr, tessera::PopupType::Unlock);
    Popup().Unlock();
    ASSERT_TRUE(WatchToTheEnd());
    FinishRewardScreen();
    EXPECT_EQ(Coins(), 0);
  }

  // Completed: the reward screen pays the policy's amount once.
  screens.WatchRewardedAd();
  ASSERT_TRUE(WatchToTheEnd());
  EXPECT_TRUE(screens.rewardUI->ActiveSelf());
  EXPECT_TRUE(rewardScreen->isRewarding);
  FinishRewardScreen();
  // A listener left behind by the skipped or unavailable attempt would pay again here, so the
  // balance must be exactly one reward and the event must end with no listeners. The stored value
  // is checked too, as the reward has to reach the settings.
  EXPECT_EQ(Coins(), Ads().rewardedCoins);
  EXPECT_EQ(settings().GetInt(tessera::CoinManager::PPK_COINS), 50);
  EXPECT_EQ(tessera::AdDisplayer::CompleteRewardedAdToEarnCoins.ListenerCount(), 0u);
}

}  // namespace
