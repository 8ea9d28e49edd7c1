/*
 * Plays the reward show as one coroutine spread over many frames, started by Reward. The flag
 * isRewarding links it to Close, which leaves the screen open while a run is under way. Scene
 * objects are looked up again after the waits, and a missing one is skipped without stopping the
 * run, so the coins are still added.
 */
#include "game/economy/RewardUIController.h"

#include <algorithm>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/math/Euler.h"
#include "engine/math/Random.h"
#include "engine/ui/Animator.h"
#include "game/audio/SoundManager.h"
#include "game/economy/CoinManager.h"

namespace tessera {
namespace {
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}
void Play(Sound SoundManager::*sound) {
  if (auto* s = SoundManager::Instance) s->PlaySound(s->*sound);
}
}  // namespace

void RewardUIController::Reward(int32_t rewardValue) {
  StartCoroutine(CRPlayRewardAnim(rewardValue));
}

void RewardUIController::Close() {
  if (!isRewarding) Owner()->SetActive(false);
}

engine::Task RewardUIController::CRPlayRewardAnim(int32_t rewardValue) {
  // A function rather than a stored value, because the time has moved on after each co_await.
  auto now = [this] { return GetEngine().time.time; };
  isRewarding = true;
  SetActive(congratsText, false);
  SetActive(reward, false);
  SetActive(sunburst, false);
  SetActive(animatedGiftBox, true);

  const double shakeStart = now();
  // A new random tilt and scale every 0.07 s or so for 2 s makes roughly 28 poses.
  while (now() - shakeStart < 2.0) {
    if (auto* box = animatedGiftBox.Get()) {
      box->GetTransform().SetLocalRotation(
          engine::QuatFromEuler({0, 0, engine::Random::Range(-10.0f, 10.0f)}));
      box->GetTransform().SetLocalScale({engine::Random::Range(0.9f, 1.3f),
                                         engine::Random::Range(0.9f, 1.3f),
                                         engine::Random::Range(0.9f, 1.3f)});
    }
    co_await engine::WaitForSeconds{0.07f};
  }

  const double burstStart = now();
  // Growth starts from whatever scale the last shake left, so the box does not jump in size.
  const glm::vec3 startScale =
      animatedGiftBox ? animatedGiftBox->GetTransform().LocalScale() : glm::vec3(1.0f);
  while (now() - burstStart < 0.15) {
    // The loop ends at 0.15 s but t is measured over 0.2 s, so t stays below 0.75: from scale 1
    // the box grows to at most about 15.25 before it is hidden.
    const float t = std::min(1.0f, static_cast<float>((now() - burstStart) / 0.2));
    if (auto* box = animatedGiftBox.Get())
      box->GetTransform().SetLocalScale(glm::mix(startScale, glm::vec3(20.0f), t));
    co_await engine::NextFrame{};
  }

  SetActive(animatedGiftBox, false);
  SetActive(reward, true);
  // Each step waits 0.03 s, so a reward of 50 takes at least 1.5 s; with zero or less the loop is
  // skipped and the label keeps its old text.
  for (int32_t i = 1; i <= rewardValue; ++i) {
    if (auto* text = rewardText.Get()) text->SetText(std::to_string(i));
    Play(&SoundManager::tick);
    co_await engine::WaitForSeconds{0.03f};
  }

  // The sum is added in one go after the count, so a run that ends before this point adds nothing.
  if (auto* coins = CoinManager::Instance) coins->AddCoins(rewardValue);
  co_await engine::WaitForSeconds{0.2f};

  Play(&SoundManager::rewarded);
  SetActive(congratsText, true);
  SetActive(sunburst, true);
  if (auto* r = reward.Get())
    if (auto* animator = r->GetComponent<engine::ui::Animator>()) animator->SetTrigger("Reward");
  co_await engine::WaitForSeconds{3.0f};
  isRewarding = false;
}

}  // namespace tessera
