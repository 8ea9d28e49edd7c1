// RewardUi: the coin keeper, the daily reward timer and the ad policy, with what they show — the
// daily reward and watch-for-coins buttons, the reward screen, and the house advertisements
// (interstitial card, rewarded card with its countdown, banner strip) on a canvas above the rest.
#pragma once

namespace engine {
class Scene;
}  // namespace engine

namespace tessera {

struct GameUi;
class CoinManager;
class DailyRewardController;
class AdDisplayer;
class HouseAdProvider;
class RewardUIController;

struct RewardUi {
  CoinManager* coins = nullptr;
  DailyRewardController* dailyReward = nullptr;
  AdDisplayer* ads = nullptr;
  HouseAdProvider* houseAds = nullptr;
  RewardUIController* rewardScreen = nullptr;
};

// Builds it all and wires the screen manager's reward fields; runs inside one creation batch.
RewardUi BuildRewardUi(engine::Scene& scene, const GameUi& ui);

}  // namespace tessera
