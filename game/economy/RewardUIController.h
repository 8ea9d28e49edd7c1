// RewardUIController: the reward screen — shakes and bursts the gift box, counts the reward up,
// adds it to the coin balance once, then shows the congratulations. Does not decide the amount.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/ui/Text.h"

namespace tessera {

class RewardUIController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> animatedGiftBox;
  engine::Ref<engine::SceneObject> congratsText;
  engine::Ref<engine::SceneObject> sunburst;
  engine::Ref<engine::SceneObject> reward;  // with an Animator; holds the amount
  engine::Ref<engine::ui::Text> rewardText;
  bool isRewarding = false;

  void Reward(int32_t rewardValue);
  void Close();

 private:
  engine::Task CRPlayRewardAnim(int32_t rewardValue);
};

}  // namespace tessera
