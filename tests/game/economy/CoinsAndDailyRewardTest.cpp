// The coin balance, the daily reward timer and its stored date-time, the daily reward button and
// the reward screen, in the real scene with a test clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "engine/math/Random.h"
#include "engine/physics/MeshCollider.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinController.h"
#include "game/economy/CoinManager.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/RewardUIController.h"
#include "support/GameHarness.h"

namespace {

using namespace std::chrono_literals;
using tessera::CoinManager;
using tessera::DailyRewardController;
using testing_support::GameHarness;
using TimePoint = DailyRewardController::TimePoint;

// 2026-01-01 00:00 UTC.
constexpr TimePoint NEW_YEAR{std::chrono::sys_days{std::chrono::year{2026} / 1 / 1}};

TEST(DailyRewardTimeTest, TheStoredFormIsTheSigned64BitLocalDateTime) {
  // UTC ticks 639028224000000000 with bit 63 set.
  EXPECT_EQ(DailyRewardController::ToBinary(NEW_YEAR), -8584343812854775808LL);
  struct Case {
    const char* text;
    bool readable;
  };
  // Written by an earlier version (local kind), a UTC-kind value, and text that is not one.
  for (const Case& c : {Case{"-8584343812854775808", true}, Case{"5250714242427387904", true},
                        Case{"soon", false}, Case{"12x", false}}) {
    auto time = DailyRewardController::FromBinary(c.text);
    ASSERT_EQ(time.has_value(), c.readable) << c.text;
    if (c.readable) {
      EXPECT_EQ(*time, NEW_YEAR) << c.text;
    }
  }
  const TimePoint odd = NEW_YEAR + 123456789ns + 17h;  // sub-tick parts are dropped
  EXPECT_EQ(
      *DailyRewardController::FromBinary(std::to_string(DailyRewardController::ToBinary(odd))),
      NEW_YEAR + 17h + 123456700ns);
}

TEST(DailyRewardTimeTest, TheCountdownShowsHoursWithinTheDay) {
  EXPECT_EQ(DailyRewardController::CountdownText(5h + 59min + 59s + 900ms), "REWARD IN 05:59:59");
  EXPECT_EQ(DailyRewardController::CountdownText(1s), "REWARD IN 00:00:01");
  EXPECT_EQ(DailyRewardController::CountdownText(26h + 3min), "REWARD IN 02:03:00");
}

class CoinsAndDailyRewardTest : public GameHarness {
 protected:
  void BuildAt(TimePoint start) {
    now = start;
    Build(Packs({1}));
    Daily().clock = [this] { return now; };
    Step();
  }
  static DailyRewardController& Daily() { return *DailyRewardController::Instance; }
  static CoinManager& Coins() { return *CoinManager::Instance; }
  [[nodiscard]] std::string ButtonText() const { return Screens().dailyRewardBtnText->GetText(); }
  [[nodiscard]] std::string CoinLabel() const { return Screens().coinText->GetText(); }
  void FinishRewardScreen() { engine->StepSeconds(12); }

  TimePoint now{};
};

TEST_F(CoinsAndDailyRewardTest, AFirstStartHasTheInitialCoinsAndOffersTheReward) {
  BuildAt(NEW_YEAR);
  EXPECT_EQ(Coins().Coins(), Coins().initialCoins);
  EXPECT_EQ(CoinLabel(), "0");
  EXPECT_TRUE(Screens().dailyRewardBtn->ActiveInHierarchy()) << "the gallery offers the reward";
  EXPECT_EQ(ButtonText(), "GRAB YOUR REWARD!");

  // The balance and its label follow every change; a stored balance wins over the start value.
  int announced = -1;
  auto c = CoinManager::CoinsUpdated.Connect([&](int coins) { announced = coins; });
  Coins().AddCoins(35);
  Step();
  EXPECT_EQ(announced, 35);
  EXPECT_EQ(CoinLabel(), "35");
  EXPECT_EQ(settings().GetInt(CoinManager::PPK_COINS), 35);
  Coins().initialCoins = 100;
  Coins().Reset();
  EXPECT_EQ(Coins().Coins(), 35);
}

TEST_F(CoinsAndDailyRewardTest, AGrabPaysARoundedRewardAndStartsTheCountdown) {
  BuildAt(NEW_YEAR);
  Screens().ShowDailyRewardBtn();
  auto* screen = Screens().rewardUI->GetComponent<tessera::RewardUIController>();
  Daily().minRewardValue = Daily().maxRewardValue = 23;
  Screens().GrabDailyReward();
  EXPECT_TRUE(Screens().rewardUI->ActiveSelf());
  EXPECT_TRUE(screen->isRewarding);

  now += 1s;
  Step();
  EXPECT_EQ(ButtonText(), "REWARD IN 05:59:59");
  // Stored and flushed at once: a new process reads the same time back.
  settings().Reload();
  EXPECT_EQ(settings().GetString(DailyRewardController::NextRewardTimePPK),
            std::to_string(DailyRewardController::ToBinary(NEW_YEAR + 6h)));

  // Closing is refused until the animation ends; the coins arrive once, after the count-up.
  Screens().HideRewardUI();
  EXPECT_TRUE(Screens().rewardUI->ActiveSelf());
  EXPECT_EQ(Coins().Coins(), 0);
  FinishRewardScreen();
  EXPECT_EQ(Coins().Coins(), 20);
  EXPECT_EQ(screen->rewardText->GetText(), "20");
  EXPECT_TRUE(screen->congratsText->ActiveSelf());
  Screens().HideRewardUI();
  EXPECT_FALSE(Screens().rewardUI->ActiveSelf());

  // A second grab before the time changes nothing.
  const std::string stored = settings().GetString(DailyRewardController::NextRewardTimePPK);
  Screens().GrabDailyReward();
  EXPECT_FALSE(Screens().rewardUI->ActiveSelf());
  EXPECT_EQ(settings().GetString(DailyRewardController::NextRewardTimePPK), stored);
  FinishRewardScreen();
  EXPECT_EQ(Coins().Coins(), 20);
}

TEST_F(CoinsAndDailyRewardTest, RewardsArePaidInStepsOfFive) {
  BuildAt(NEW_YEAR);
  struct Case {
    int drawn, paid;
  };
  int expected = 0;
  for (const Case& c : {Case{23, 20}, Case{50, 50}, Case{25, 25}, Case{49, 45}}) {
    now += 7h;
    Daily().minRewardValue = Daily().maxRewardValue = c.drawn;
    Screens().GrabDailyReward();
    FinishRewardScreen();
    expected += c.paid;
    EXPECT_EQ(Coins().Coins(), expected) << c.drawn;
    Screens().HideRewardUI();
  }
  // The default range, both ends included.
  Daily().minRewardValue = 20;
  Daily().maxRewardValue = 50;
  engine::Random::Seed(7);
  bool sawMin = false, sawMax = false;
  for (int i = 0; i < 2000; ++i) {
    const int r = Daily().GetRandomReward();
    ASSERT_GE(r, 20);
    ASSERT_LE(r, 50);
    sawMin |= r == 20;
    sawMax |= r == 50;
  }
  EXPECT_TRUE(sawMin && sawMax);
}

TEST_F(CoinsAndDailyRewardTest, TheStoredTimeAndTheDeviceClockDecideAvailability) {
  BuildAt(NEW_YEAR);
  Screens().ShowDailyRewardBtn();
  struct Case {
    const char* what;
    std::chrono::seconds storedFromNow;
    bool available;
  };
  for (const Case& c : {Case{"a time in the past", -3600s, true}, Case{"now", 0s, true},
                        Case{"later today", 2 * 3600s, false}}) {
    Daily().StoreNextRewardTime(now + c.storedFromNow);
    Step();
    EXPECT_EQ(Daily().CanRewardNow(), c.available) << c.what;
    EXPECT_EQ(ButtonText() == "GRAB YOUR REWARD!", c.available) << c.what << ": " << ButtonText();
  }

  // After a grab, turning the clock back delays the reward and forward brings it sooner.
  now += 2h;
  Screens().GrabDailyReward();
  FinishRewardScreen();
  // The test clock stood still at the grab: the next reward is six hours after it.
  now -= 2h;
  Step();
  EXPECT_EQ(ButtonText(), "REWARD IN 08:00:00");
  now += 8h;
  Step();
  EXPECT_EQ(ButtonText(), "GRAB YOUR REWARD!");

  // An unreadable stored time offers the reward, with a warning, instead of locking it away.
  settings().SetString(DailyRewardController::NextRewardTimePPK, "tomorrow");
  EXPECT_TRUE(Daily().CanRewardNow());
  EXPECT_TRUE(logs.Contains("tomorrow"));
}

// On the device's own clock, with nothing frozen: a missing, empty or unreadable stored time must
// leave the reward available exactly now, not a hair in the future.
TEST_F(CoinsAndDailyRewardTest, OnTheRealClockTheStoredTimeDecidesAvailability) {
  Build(Packs({1}));
  ASSERT_FALSE(Daily().clock) << "this test runs on the real clock";
  struct Case {
    const char* what;
    std::optional<std::string> stored;  // nullopt: no key at all
    std::optional<std::chrono::seconds> fromNow;
    bool available;
  };
  const Case cases[] = {
      {"missing", std::nullopt, std::nullopt, true},
      {"empty", std::string(), std::nullopt, true},
      {"unreadable", std::string("next tuesday"), std::nullopt, true},
      {"past", std::nullopt, -90s, true},
      {"future", std::nullopt, 3600s, false},
  };
  for (const Case& c : cases) {
    settings().DeleteKey(DailyRewardController::NextRewardTimePPK);
    if (c.stored) settings().SetString(DailyRewardController::NextRewardTimePPK, *c.stored);
    if (c.fromNow) Daily().StoreNextRewardTime(DailyRewardController::Clock::now() + *c.fromNow);
    EXPECT_EQ(Daily().CanRewardNow(), c.available) << c.what;
    if (!c.fromNow) {
      EXPECT_EQ(Daily().TimeUntilReward(), DailyRewardController::Duration::zero()) << c.what;
    }
    Step();
    EXPECT_EQ(ButtonText() == "GRAB YOUR REWARD!", c.available) << c.what << ": " << ButtonText();
  }
  // A new player takes it and is then told when the next one comes.
  settings().DeleteKey(DailyRewardController::NextRewardTimePPK);
  Screens().GrabDailyReward();
  FinishRewardScreen();
  EXPECT_GT(Coins().Coins(), 0);
  EXPECT_FALSE(Daily().CanRewardNow());
  EXPECT_EQ(ButtonText().rfind("REWARD IN 05:59:", 0), 0u) << ButtonText();
}

TEST_F(CoinsAndDailyRewardTest, ASwitchedOffDailyRewardLeavesTheButtonAlone) {
  BuildAt(NEW_YEAR);
  Daily().disable = true;
  Step();
  EXPECT_FALSE(Screens().dailyRewardBtn->ActiveSelf()) << "the gallery takes it away";
  Screens().ShowDailyRewardBtn();
  EXPECT_FALSE(Screens().dailyRewardBtn->ActiveSelf());
  Screens().dailyRewardBtn->SetActive(true);
  Screens().dailyRewardBtnText->SetText("untouched");
  Step();
  EXPECT_EQ(ButtonText(), "untouched");
}

}  // namespace

namespace {

class CoinControllerTest : public testing_support::EngineFixture {};

TEST_F(CoinControllerTest, ACoinBouncesUntilItFliesUpAndParksUnderTheCoinKeeper) {
  auto* keeper = scene().CreateObject("CoinManager")->AddComponent<CoinManager>();
  auto* coin = scene().CreateObject("Coin");
  coin->GetTransform().SetPosition({1, 2, 3});
  auto* collider = coin->AddComponent<engine::MeshCollider>();
  collider->SetEnabled(false);
  coin->AddComponent<tessera::CoinController>();
  float highest = 2;
  for (int i = 0; i < 40; ++i) {
    Step();
    highest = std::max(highest, coin->GetTransform().Position().y);
    ASSERT_LE(coin->GetTransform().Position().y, 2.5f + 1e-4f);
  }
  EXPECT_GT(highest, 2.4f);

  coin->GetComponent<tessera::CoinController>()->GoUp();
  engine->StepSeconds(1);
  EXPECT_FALSE(coin->ActiveSelf());
  EXPECT_TRUE(collider->Enabled());
  EXPECT_EQ(coin->Parent(), keeper->Owner());
  EXPECT_NEAR(glm::length(coin->GetTransform().Position()), 0.0f, 1e-5f);
}

}  // namespace
