/*
 * Builds the widgets that show coins, rewards and house advertisements, and hands their pointers
 * to the components that will drive them. Objects are made under one creation batch: first the
 * coin, daily reward and ad components, then the advertisement canvas, then the parts that hang on
 * the screen manager's existing bars and canvas. Taps go from a button's listener to a method of
 * the screen manager or of the advertisement provider; the logic behind them lives in those
 * classes. Widgets that appear on demand are switched off once wired, so the scene starts with
 * none of them showing.
 */
#include "app/scene/RewardUi.h"

#include <memory>
#include <string>

#include "app/scene/GameUi.h"
#include "app/scene/UiKit.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/economy/CoinManager.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/RewardUIController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "game/ui/UIManager.h"

namespace tessera {
namespace {

using engine::Color;
using engine::Scene;
using engine::SceneObject;
using engine::ui::AnimatedProperty;
using engine::ui::AnimationState;
using engine::ui::AnimationTrack;
using engine::ui::Animator;
using engine::ui::AnimatorController;
using engine::ui::AnimatorTransition;
using engine::ui::Button;
using engine::ui::Ease;
using engine::ui::ParameterType;
using namespace uikit;

constexpr int HOUSE_ADS_SORT_ORDER = 100;  // above every screen and the popup
// As thin as a phone banner; it leaves touches to whatever lies beneath.

template <typename T, typename F>
void OnTap(Button* button, T* target, F fn) {
  // The listener keeps an engine::Ref, not the raw pointer, and resolves it at each tap. If the
  // target is gone by then, the tap does nothing instead of calling into a dead object.
  button->onClick.AddListener([ref = engine::Ref<T>(target), fn] {
    if (T* t = ref.Get()) fn(*t);
  });
}

// A pill with one line of a phrase; a long translation shrinks rather than spill over.
Button* PlainButton(Scene& scene, const std::string& name, SceneObject* parent, glm::vec2 anchor,
                    glm::vec2 size, glm::vec2 position, const Color& color, const std::string& phrase,
                    const Color& ink) {
  auto* o = Pinned(scene, name, parent, anchor, size, position);
  // Half the height as corner radius gives the pill ends: a button 90 high gets a radius of 45.
  auto* b = MakeButton(o, color, size.y * 0.5f);
  PhraseLabel(Stretched(scene, "Label", o, {0, 0}, {1, 1}, {16, 0}, {-16, 0}), phrase, 30, ink, true)
      ->wrap = false;
  // This sound listener is added before the button is returned, and the caller adds the action as
  // a second one. The manager is looked up at tap time, so a button may be built before
  // UIManager::Instance is set.
  b->onClick.AddListener([] {
    if (UIManager::Instance) UIManager::Instance->ButtonClickSound();
  });
  return b;
}

// The round close control at a card's top right.
Button* RoundButtonClose(Scene& scene, SceneObject* card) {
  // Unlike PlainButton, this adds no listener, neither sound nor action; the caller must attach
  // what closing does.
  auto* o = Pinned(scene, "CloseBtn", card, {1, 1}, glm::vec2(64), {-44, -44});
  auto* b = MakeButton(o, colors::BACKGROUND, 32);
  Glyph(scene, o, "\xE2\x9C\x95", 30, colors::INK);  // the cross
  return b;
}

// "activate" pulses the button to draw the eye; "deactivate" lets it rest.
std::shared_ptr<const AnimatorController> ButtonPulse() {
  // Each call makes a fresh controller. Pulse is entered from Idle alone and left for Idle alone,
  // so the code that fires the triggers must pair "activate" with "deactivate".
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("activate", ParameterType::Trigger)
      .AddParameter("deactivate", ParameterType::Trigger);
  // Idle holds the scale at 1 with a track of its own, so the state itself names the size to
  // return to when a pulse is cut off halfway.
  AnimationState idle{"Idle",
                      {AnimationTrack::FromTo(AnimatedProperty::Scale, glm::vec4(1), glm::vec4(1),
                                              0.1f, Ease::Linear, true)}};
  AnimationState pulse{"Pulse", {}};
  AnimationTrack scale;
  scale.property = AnimatedProperty::Scale;
  scale.relative = true;
  // The first and last keys are both 1, so the 0.8 second loop restarts without a jump. The peak
  // of 1.08 turns a width of 300 into 324.
  scale.keys = {{0, glm::vec4(1), Ease::Linear},
                {0.4f, glm::vec4(1.08f), Ease::InOutQuad},
                {0.8f, glm::vec4(1), Ease::InOutQuad}};
  pulse.tracks.push_back(scale);
  pulse.loop = true;
  c->AddState(idle).AddState(pulse);
  c->AddTransition(AnimatorTransition{"Idle", "Pulse", {{"activate"}}});
  c->AddTransition(AnimatorTransition{"Pulse", "Idle", {{"deactivate"}}});
  c->defaultState = "Idle";
  return c;
}

// "Reward" pops the amount in.
std::shared_ptr<const AnimatorController> RewardPop() {
  auto c = std::make_shared<AnimatorController>();
  c->AddParameter("Reward", ParameterType::Trigger);
  AnimationState rest{"Rest",
                      {AnimationTrack::FromTo(AnimatedProperty::Scale, glm::vec4(1), glm::vec4(1),
                                              0.1f, Ease::Linear, true)}};
  AnimationState pop{"Reward", {}};
  AnimationTrack scale;
  scale.property = AnimatedProperty::Scale;
  scale.relative = true;
  // The amount swells to 1.4 at 0.25 s and settles at 1.15, not 1, so it ends larger than it
  // began.
  scale.keys = {{0, glm::vec4(1), Ease::Linear},
                {0.25f, glm::vec4(1.4f), Ease::OutBack},
                {0.6f, glm::vec4(1.15f), Ease::InOutQuad}};
  pop.tracks.push_back(scale);
  c->AddState(rest).AddState(pop);
  // The source state is left empty, so the pop is not tied to Rest. No transition leads back to
  // Rest.
  c->AddTransition(AnimatorTransition{"", "Reward", {{"Reward"}}});
  c->defaultState = "Rest";
  return c;
}

void BuildRewardButtons(Scene& scene, const GameUi& ui, UIManager& m) {
  // Side by side in the gallery's reward bar; the screen manager decides when they show.
  // Each takes half the bar, with room to pulse; a long translation may take two lines rather
  // than shrink away.
  auto* daily = Stretched(scene, "DailyRewardBtn", ui.rewardBar, {0, 0}, {0.5f, 1}, {20, 12}, {-18, -12});
  // The insets leave 18 units on each side of the bar's middle for the pulse. In a bar 680 wide
  // this button is 340 - 20 - 18 = 302 wide; at 1.08 it is about 326, some 12 more on each side,
  // so it stays short of its neighbour.
  auto* dailyButton = MakeButton(daily, colors::GOLD, 34);
  // Built with empty text; the screen manager gets the label below as dailyRewardBtnText.
  auto* dailyText = Label(Stretched(scene, "Label", daily, {0, 0}, {1, 1}, {14, 0}, {-14, 0}), "",
                          28, colors::INK, true);
  dailyText->bestFit = true;
  dailyText->maxSize = 22;  // one line in English; two only for a longer translation
  dailyText->minSize = 16;
  dailyText->ticking = true;  // the countdown to the next reward, once a second
  daily->AddComponent<Animator>()->SetController(ButtonPulse());
  OnTap(dailyButton, &m, [](UIManager& u) { u.GrabDailyReward(); });
  m.dailyRewardBtn = daily;
  m.dailyRewardBtnText = dailyText;
  daily->SetActive(false);

  auto* watch = Stretched(scene, "WatchRewardedAdBtn", ui.rewardBar, {0.5f, 0}, {1, 1}, {18, 12}, {-20, -12});
  auto* watchButton = MakeButton(watch, colors::ACCENT, 34);
  Label(Pinned(scene, "Play", watch, {0, 0.5f}, {40, 40}, {40, 0}), "\xE2\x96\xB6", 26, colors::SURFACE)
      ->wrap = false;  // ▶
  // The left inset of 64 keeps the phrase clear of the play sign, whose box is 40 wide and centred
  // 40 from the edge, so it ends at 60.
  auto* watchText = PhraseLabel(Stretched(scene, "Label", watch, {0, 0}, {1, 1}, {64, 0}, {-24, 0}),
                                "DailyReward/freeCoins", 28, colors::SURFACE, true);
  watchText->bestFit = true;
  watchText->maxSize = 28;
  watchText->minSize = 16;
  watch->AddComponent<Animator>()->SetController(ButtonPulse());
  OnTap(watchButton, &m, [](UIManager& u) { u.WatchRewardedAd(); });
  m.watchRewardedAdBtn = watch;
  watch->SetActive(false);
}

// The score keeper's labels: the score pops on "NewScore". Nothing in painting scores, so the
// header that holds them stays hidden, as the screen manager keeps it.
void BuildScoreLabels(Scene& scene, const GameUi& ui, UIManager& m) {
  auto* header = Stretched(scene, "Header", ui.selectionUi, {0, 1}, {1, 1}, {0, -120}, {0, 0});
  auto* score = Label(Stretched(scene, "Score", header, {0, 0}, {0.5f, 1}), "0", 40, colors::INK, true);
  // This controller has no parameters and no transitions, so the pop has to be started by its
  // state name. Renaming "NewScore" would break whoever plays it.
  auto pop = std::make_shared<AnimatorController>();
  AnimationState rest{"Rest",
                      {AnimationTrack::FromTo(AnimatedProperty::Scale, glm::vec4(1), glm::vec4(1),
                                              0.1f, Ease::Linear, true)}};
  AnimationState newScore{"NewScore", {}};
  AnimationTrack scale;
  scale.property = AnimatedProperty::Scale;
  scale.relative = true;
  scale.keys = {{0, glm::vec4(1), Ease::Linear},
                {0.15f, glm::vec4(1.3f), Ease::OutBack},
                {0.4f, glm::vec4(1), Ease::InOutQuad}};
  newScore.tracks.push_back(scale);
  pop->AddState(rest).AddState(newScore);
  pop->defaultState = "Rest";
  score->Owner()->AddComponent<Animator>()->SetController(pop);
  auto* best = Label(Stretched(scene, "BestScore", header, {0.5f, 0}, {1, 1}), "0", 32, colors::MUTED, true);
  m.header = header;
  m.score = score;
  m.bestScore = best;
  header->SetActive(false);
}

RewardUIController* BuildRewardScreen(Scene& scene, SceneObject* canvas, UIManager& m) {
  auto* screen = Stretched(scene, "RewardUI", canvas);
  Fill(screen, Color{0.1f, 0.1f, 0.14f, 0.85f});
  auto* controller = screen->AddComponent<RewardUIController>();

  auto* sunburst =
      Circle(scene, "Sunburst", screen, {0.5f, 0.55f}, 560, Color{1.0f, 0.85f, 0.35f, 0.35f});
  // Decorations on this screen let pointers through, so they cannot take a tap meant for the OK
  // button.
  sunburst->raycastTarget = false;
  controller->sunburst = sunburst->Owner();

  auto* box = Pinned(scene, "GiftBox", screen, {0.5f, 0.55f}, {220, 200});
  // The box is made of plain rectangles. The lid, 250 wide on a box of 220, overhangs by 15 on
  // each side, and its centre 10 below the top edge leaves 15 of its 50 units above the box.
  Fill(box, colors::ACCENT, 24)->raycastTarget = false;
  Fill(Pinned(scene, "RibbonV", box, {0.5f, 0.5f}, {40, 200}), colors::GOLD)->raycastTarget = false;
  Fill(Pinned(scene, "RibbonH", box, {0.5f, 0.5f}, {220, 40}), colors::GOLD)->raycastTarget = false;
  Fill(Pinned(scene, "Lid", box, {0.5f, 1}, {250, 50}, {0, -10}), colors::ACCENT, 12)
      ->raycastTarget = false;
  controller->animatedGiftBox = box;

  auto* reward = Pinned(scene, "Reward", screen, {0.5f, 0.55f}, {360, 160});
  // The coin's box spans 5 to 115 from the left edge, and the amount starts at 130, which leaves
  // it 230 of the 360 units.
  IconCoin(scene, Pinned(scene, "Coin", reward, {0, 0.5f}, {110, 110}, {60, 0}), 100);
  auto* rewardText = Label(Stretched(scene, "Amount", reward, {0, 0}, {1, 1}, {130, 0}, {0, 0}),
                           "0", 96, colors::GOLD, true);
  rewardText->wrap = false;
  // The animator sits on the parent of coin and amount, so both grow together.
  reward->AddComponent<Animator>()->SetController(RewardPop());
  controller->reward = reward;
  controller->rewardText = rewardText;

  // One line: the exclamation mark never goes down alone.
  auto* congrats = PhraseLabel(Pinned(scene, "CongratsText", screen, {0.5f, 0.8f}, {640, 120}),
                               "DailyReward/congrats", 56, colors::SURFACE, true);
  congrats->wrap = false;
  controller->congratsText = congrats->Owner();

  auto* close = PlainButton(scene, "CloseBtn", screen, {0.5f, 0.2f}, {320, 90}, {0, 0},
                            colors::SURFACE, "Common/ok", colors::INK);
  OnTap(close, &m, [](UIManager& u) { u.HideRewardUI(); });

  m.rewardUI = screen;
  screen->SetActive(false);
  return controller;
}

HouseAdProvider* BuildHouseAds(Scene& scene) {
  auto* root = scene.CreateObject("HouseAds");
  auto* canvas = root->AddComponent<engine::ui::Canvas>();
  canvas->matchWidthOrHeight = 1.0f;
  canvas->sortOrder = HOUSE_ADS_SORT_ORDER;
  // The provider sits on the root, which stays active, while the cards and strips beneath it are
  // switched on and off.
  auto* house = root->AddComponent<HouseAdProvider>();

  // Interstitial: a full-screen card the player closes.
  auto* inter = Stretched(scene, "InterstitialCard", root);
  Fill(inter, Color{0.1f, 0.1f, 0.14f, 0.92f});
  auto* card = Pinned(scene, "Card", inter, {0.5f, 0.5f}, {620, 760});
  Fill(card, colors::SURFACE, 36);
  PhraseLabel(Pinned(scene, "Tag", card, {0.5f, 1}, {400, 40}, {0, -50}), "ADS/advertisement", 24,
              colors::MUTED, true);
  IconCoin(scene, Pinned(scene, "Icon", card, {0.5f, 0.62f}, {180, 180}), 170);
  PhraseLabel(Stretched(scene, "Message", card, {0, 0.2f}, {1, 0.45f}, {40, 0}, {-40, 0}),
              "ADS/houseMessage", 36, colors::INK, true);
  auto* closeInter = PlainButton(scene, "CloseBtn", card, {0.5f, 0}, {300, 90}, {0, 80},
                                 colors::ACCENT, "Common/close", colors::SURFACE);
  OnTap(closeInter, house, [](HouseAdProvider& h) { h.CloseInterstitial(); });
  house->interstitialCard = inter;

  // Rewarded: a countdown; closing early forfeits the reward.
  auto* rewarded = Stretched(scene, "RewardedCard", root);
  Fill(rewarded, Color{0.1f, 0.1f, 0.14f, 0.92f});
  auto* rcard = Pinned(scene, "Card", rewarded, {0.5f, 0.5f}, {620, 760});
  Fill(rcard, colors::SURFACE, 36);
  PhraseLabel(Pinned(scene, "Tag", rcard, {0.5f, 1}, {400, 40}, {0, -50}), "ADS/advertisement", 24,
              colors::MUTED, true);
  IconPalette(scene, Pinned(scene, "Icon", rcard, {0.5f, 0.62f}, {180, 180}));
  // Card fractions keep the texts apart: of 760 units the countdown takes 190 to 304 and the hint
  // about 129 to 190, so they meet without overlapping.
  auto* countdown =
      Label(Stretched(scene, "Countdown", rcard, {0, 0.25f}, {1, 0.4f}, {40, 0}, {-40, 0}), "", 44,
            colors::ACCENT, true);
  countdown->bestFit = true;
  countdown->maxSize = 44;
  countdown->minSize = 22;
  PhraseLabel(Stretched(scene, "Hint", rcard, {0, 0.17f}, {1, 0.25f}, {40, 0}, {-40, 0}),
              "ADS/closeWarning", 24, colors::MUTED);
  auto* closeRewarded = RoundButtonClose(scene, rcard);
  OnTap(closeRewarded, house, [](HouseAdProvider& h) { h.CloseRewarded(); });
  house->rewardedCard = rewarded;
  house->countdownText = countdown;

  // Banner strips: the policy picks the edge.
  auto banner = [&](const char* name, bool top) {
    // Both strips span the full width and are BANNER_HEIGHT tall; the top one hangs down from the
    // upper edge, the bottom one rises from the lower.
    auto* strip = top ? Stretched(scene, name, root, {0, 1}, {1, 1}, {0, -BANNER_HEIGHT}, {0, 0})
                      : Stretched(scene, name, root, {0, 0}, {1, 0}, {0, 0}, {0, BANNER_HEIGHT});
    Fill(strip, colors::INK)->raycastTarget = false;
    PhraseLabel(Stretched(scene, "Label", strip, {0, 0}, {1, 1}, {24, 0}, {-24, 0}), "ADS/banner", 22,
                colors::GOLD, true)
        ->wrap = false;
    return strip;
  };
  house->bannerTop = banner("BannerTop", true);
  house->bannerBottom = banner("BannerBottom", false);

  // Hiding comes last because the strips are reached through the provider's fields, which are set
  // just above.
  inter->SetActive(false);
  rewarded->SetActive(false);
  house->bannerTop->SetActive(false);
  house->bannerBottom->SetActive(false);
  return house;
}

}  // namespace

RewardUi BuildRewardUi(Scene& scene, const GameUi& ui) {
  // Lives until the function returns, so the objects made by the helpers below fall inside the
  // same batch.
  Scene::CreationBatch batch(scene);
  RewardUi out;
  out.coins = scene.CreateObject("CoinManager")->AddComponent<CoinManager>();
  out.dailyReward =
      scene.CreateObject("DailyRewardController")->AddComponent<DailyRewardController>();
  out.ads = scene.CreateObject("AdDisplayer")->AddComponent<AdDisplayer>();
  // The house advertisements can pay coins; the gallery offers them.
  out.ads->watchAdToEarnCoins = true;
  out.houseAds = BuildHouseAds(scene);
  // The manager must already exist, as must the reward bar, selection screen and canvas in `ui`,
  // which the helpers use as parents.
  UIManager& m = *ui.uiManager;
  BuildRewardButtons(scene, ui, m);
  BuildScoreLabels(scene, ui, m);
  out.rewardScreen = BuildRewardScreen(scene, ui.canvas, m);
  return out;
}

}  // namespace tessera
