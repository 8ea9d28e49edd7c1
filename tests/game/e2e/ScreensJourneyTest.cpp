// Play-throughs of the screens around painting, on the real scene with taps routed through the UI
// and the back key as a player presses them: Escape on every screen and sheet, a tutorial left
// half-way and taken up again, the completion card's three buttons (and reopening a finished
// model), a new player's daily reward, and a whole pack played model after model in one process.
#include <gtest/gtest.h>

#include <string>

#include "app/autoplay/Autoplay.h"
#include "engine/device/DeviceServices.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraRig.h"
#include "game/economy/CoinManager.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/RewardUIController.h"
#include "game/model/CubeController.h"
#include "game/painting/CompletionCelebration.h"
#include "game/persistence/DataController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/CompletionCard.h"
#include "support/GameHarness.h"

namespace {

using tessera::Autoplay;
using tessera::PlayerController;
using tessera::TutorialManager;
using tessera::TutorialStep;
constexpr int ALL = tessera::CharacterSelectManager::ALL_LIST_KEY;

class ScreensJourneyTest : public testing_support::GameHarness {
 protected:
  void BuildRouted(const std::vector<tessera::CharacterPack>& packs) {
    Build(packs);
    Ui().routeInput = true;
    Step();
  }
  engine::ui::UiSystem& Ui() { return engine->Get<engine::ui::UiSystem>(); }
  engine::DeviceServices& Device() { return engine->Get<engine::DeviceServices>(); }

  // A finger tap at the centre of a control, where a player would put it.
  void TapOn(engine::SceneObject* object) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->ActiveInHierarchy()) << object->Name() << " is not on screen";
    const engine::ui::Rect local = Ui().LocalRectOf(object);
    const glm::vec2 centre(Ui().ScreenMatrixOf(object) * glm::vec4((local.min + local.max) * 0.5f, 0.0f, 1.0f));
    input.Tap(0, centre);
    Step();
  }
  // The control named `name` under `root`.
  static engine::SceneObject* Find(engine::SceneObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->Name() == name) return root;
    for (const auto& child : root->Children())
      if (engine::SceneObject* found = Find(child.get(), name)) return found;
    return nullptr;
  }
  void Escape() {
    input.TapKey(engine::Key::Escape);
    Step(2);
  }
  [[nodiscard]] int QuitOffers() {
    int offers = 0;
    for (const std::string& r : Device().record) offers += r.rfind("alert:", 0) == 0 ? 1 : 0;
    return offers;
  }
  static bool Shown(const engine::Ref<engine::SceneObject>& o) { return o.Get() && o->ActiveInHierarchy(); }
  static bool Painting() { return PlayerController::isPlay && Shown(Screens().gameplayUi) && !Shown(Screens().selectionUi); }
  tessera::HouseAdProvider& House() { return *scene().FindObjectOfType<tessera::HouseAdProvider>(); }

  tessera::AutoplayReport Play(int model, int limit = -1, bool wholePack = false) {
    auto* autoplay = scene().CreateObject("Autoplay")->AddComponent<Autoplay>();
    autoplay->packIndex = 0;
    autoplay->modelIndex = model;
    autoplay->paintLimit = limit;
    autoplay->wholePack = wholePack;
    autoplay->completionViewSeconds = 0.2f;
    EXPECT_TRUE(StepUntil([&] { return autoplay->Done(); }, 40000));
    const tessera::AutoplayReport report = autoplay->Report();
    reports = autoplay->Reports();
    scene().Destroy(autoplay->Owner());
    Step();
    return report;
  }
  static int PaintedOnScreen() {
    int painted = 0;
    if (engine::SceneObject* root = PlayerController::currentModel.Get())
      for (const auto& group : root->Children())
        for (const auto& cube : group->Children())
          if (auto* c = cube->GetComponent<tessera::CubeController>(); c && c->hasColored) ++painted;
    return painted;
  }

  std::vector<tessera::AutoplayReport> reports;
  engine::ScriptedInput input{*engine};
};

TEST_F(ScreensJourneyTest, EscapeClosesWhatIsOnTopAndOffersToQuitOnlyFromTheBareGallery) {
  BuildRouted(Packs({2}, {{0, 1}}));
  auto& ui = Screens();

  TapOn(Find(ui.selectionUi.Get(), "SettingsBtn"));
  ASSERT_TRUE(Shown(ui.settingsUI));
  Escape();
  EXPECT_FALSE(Shown(ui.settingsUI));

  // The unlock popup of a locked model.
  TapOn(CellFor(ListOf(ALL), 1)->Owner());
  ASSERT_TRUE(Popup().IsOpen());
  Escape();
  EXPECT_FALSE(Popup().IsOpen());

  ui.ShowShareUI();
  Step();
  Escape();
  EXPECT_FALSE(Shown(ui.shareUI));

  // The reward screen refuses to close while the gift box counts, then closes.
  ui.ShowRewardUI(20);
  Step();
  Escape();
  EXPECT_TRUE(Shown(ui.rewardUI)) << "still counting";
  engine->StepSeconds(8);
  Escape();
  EXPECT_FALSE(Shown(ui.rewardUI));

  // The advertisement cards: the interstitial closes, the rewarded one is skipped.
  House().ShowInterstitial();
  Step();
  Escape();
  EXPECT_FALSE(House().ShowingInterstitial());
  int skipped = 0;
  auto skip = tessera::AdDisplayer::SkipRewardedAdToUnlock.Connect([&] { ++skipped; });
  tessera::AdDisplayer::Instance->ShowRewardedAdToUnlock();
  Step();
  ASSERT_TRUE(House().ShowingRewarded());
  Escape();
  EXPECT_FALSE(House().ShowingRewarded());
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(QuitOffers(), 0) << "no Escape so far was meant for the gallery";

  Escape();
  EXPECT_EQ(QuitOffers(), 1) << "the bare gallery offers to quit";

  // The painting screen: a popup over it closes first, then the key leaves the model.
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step(3);
  Popup().ShowPopUp(true, ui.gameplayUi.Get(), nullptr, tessera::PopupType::Unlock);
  Escape();
  EXPECT_FALSE(Popup().IsOpen());
  EXPECT_TRUE(Painting());
  Escape();
  EXPECT_TRUE(Shown(ui.selectionUi));
  EXPECT_FALSE(PlayerController::isPlay);
  EXPECT_EQ(QuitOffers(), 1);
}

TEST_F(ScreensJourneyTest, ATutorialLeftHalfWayIsOfferedAgainAtItsStepWhenTheModelComesBack) {
  BuildRouted(Packs({2}));
  TutorialManager& tutorial = *TutorialManager::Instance;
  tutorial.enableTuroial = true;
  tutorial.timeWaiting = 0.1f;
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step(3);
  ASSERT_TRUE(Shown(tutorial.notificationPopup));
  TapOn(tutorial.startTutorialBtn.Get());
  ASSERT_EQ(TutorialManager::Step(), TutorialStep::Zoom);
  // The zoom is done; the player leaves during the pan step that follows.
  tessera::CameraMovement::CompleteZoomTutorial.Raise();
  ASSERT_TRUE(StepUntil([] { return TutorialManager::Step() == TutorialStep::MoveCam; }));
  const int stored = settings().GetInt(tutorial.TutorialStepSaveKey(), -1);
  Escape();
  ASSERT_TRUE(Shown(Screens().selectionUi));
  EXPECT_FALSE(Shown(tutorial.container)) << "the overlay leaves with the model";

  // The same model again (resumed, no load): the welcome popup, then the pan step.
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step(2);
  EXPECT_EQ(TutorialManager::Step(), TutorialStep::Waiting);
  EXPECT_TRUE(Shown(tutorial.container));
  EXPECT_TRUE(Shown(tutorial.notificationPopup));
  TapOn(tutorial.startTutorialBtn.Get());
  EXPECT_EQ(TutorialManager::Step(), TutorialStep::MoveCam);
  EXPECT_EQ(tutorial.currentStepIndex, stored);
  EXPECT_TRUE(Shown(tutorial.instructionBoard));
  EXPECT_EQ(tutorial.instructionText->GetText(),
            engine->Get<engine::Localization>().GetTranslation("Tutorial/moveCamMessage"));

  // Left again on the welcome popup and another model opened: offered there, same step.
  Escape();
  ASSERT_TRUE(OpenFromGallery(ALL, 1));
  Step(3);
  EXPECT_TRUE(Shown(tutorial.notificationPopup));
  // Skipping ends it for good: the next visit paints freely.
  TapOn(Find(tutorial.notificationPopup.Get(), "SkipBtn"));
  EXPECT_EQ(TutorialManager::Step(), TutorialStep::Done);
  Escape();
  ASSERT_TRUE(OpenFromGallery(ALL, 1));
  Step(3);
  EXPECT_EQ(TutorialManager::Step(), TutorialStep::Done);
  EXPECT_FALSE(Shown(tutorial.container));
  EXPECT_TRUE(Painting());
}

TEST_F(ScreensJourneyTest, TheCompletionCardWatchesAgainPaintsAgainAndGoesBackInOneTap) {
  BuildRouted(Packs({2}));
  ASSERT_TRUE(Play(0).completed);
  auto& ui = Screens();
  engine::SceneObject* card = ui.completeUI.Get();
  ASSERT_TRUE(Shown(ui.completeUI));

  // Watch again: the card goes, the model is rebuilt once more, the card comes back.
  int rebuilds = 0;
  auto counted = PlayerController::CompleteRebuild.Connect([&] { ++rebuilds; });
  TapOn(Find(card, "WatchAgain"));
  EXPECT_FALSE(Shown(ui.completeUI));
  EXPECT_TRUE(Player().hasRebuild);
  ASSERT_TRUE(StepUntil([&] { return Shown(ui.completeUI); }));
  EXPECT_EQ(rebuilds, 1);

  // Back to gallery: one tap.
  TapOn(Find(card, "BackToGallery"));
  EXPECT_TRUE(Shown(ui.selectionUi));
  EXPECT_FALSE(Shown(ui.gameplayUi));

  // A finished model reopened shows the card, not a bare screen: resumed, and loaded after a restart.
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step(2);
  EXPECT_TRUE(Shown(ui.completeUI));
  EXPECT_TRUE(Shown(ui.backBtn));
  EXPECT_FALSE(Shown(Find(ui.gameplayUi.Get(), "BombBtn")));
  TapOn(Find(card, "BackToGallery"));
  scene().ReloadActiveScene();
  Step(3);
  Ui().routeInput = true;
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  Step(3);
  ASSERT_TRUE(Shown(Screens().completeUI));
  card = Screens().completeUI.Get();

  // Paint again asks first: backing out of the question keeps everything.
  const std::string save = tessera::DataController::GetSaveDataFilePath(1, 1);
  TapOn(Find(card, "PaintAgain"));
  ASSERT_TRUE(Popup().IsOpen());
  EXPECT_EQ(Popup().messageText->GetText(),
            engine->Get<engine::Localization>().GetTranslation("Complete/paintAgainConfirm"));
  Escape();
  EXPECT_FALSE(Popup().IsOpen());
  EXPECT_TRUE(Shown(Screens().completeUI));
  EXPECT_TRUE(engine::files::Exists(save));
  // Confirmed: the model opens unpainted, off the coloured list, ready to paint.
  TapOn(Find(card, "PaintAgain"));
  TapOn(Popup().delteBtn.Get());
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  Step(2);
  EXPECT_EQ(PaintedOnScreen(), 0);
  EXPECT_FALSE(engine::files::Exists(save));
  EXPECT_TRUE(Player().modelColoreds.empty());
  EXPECT_FALSE(Shown(Screens().completeUI));
  EXPECT_TRUE(Shown(Find(Screens().gameplayUi.Get(), "BombBtn")));
  Escape();
  const tessera::AutoplayReport again = Play(0);
  EXPECT_TRUE(again.completed) << again.failure;
  EXPECT_EQ(again.cubesPainted, 6);
}

// The finished model is shown whole between the top controls and the card, from a three-quarter
// view, and turns until the player touches the view; only a model just finished is celebrated,
// not one watched again or reopened.
TEST_F(ScreensJourneyTest, AFinishedModelIsFramedAndTurnsUntilTouchedAndOnlyItsFinishIsCelebrated) {
  BuildRouted(Packs({2}));
  ASSERT_TRUE(Play(0).completed);
  auto* celebration = Player().GetComponent<tessera::CompletionCelebration>();
  ASSERT_NE(celebration, nullptr);
  EXPECT_EQ(celebration->Count(), 1);
  EXPECT_EQ(SoundRequests("celebration.wav"), 1);
  ASSERT_TRUE(celebration->confetti.Get());
  EXPECT_GT(celebration->confetti->ParticleCount(), 0);

  auto& camera = *tessera::CameraMovement::Instance;
  auto* card = Screens().completeUI->GetComponent<tessera::CompletionCard>();
  ASSERT_NE(card, nullptr);
  float bottom = 0, top = 1;
  card->FreeBand(bottom, top);
  EXPECT_GT(bottom, 0.2f);  // above the card
  EXPECT_LT(top, 0.95f);    // below the back and share buttons
  // Every corner of the model's box on screen, inside that band.
  auto framed = [&] {
    engine::Bounds bounds;
    if (!tessera::ModelColliderBounds(PlayerController::currentModel.Get(), bounds)) return false;
    const engine::Camera* view = camera.GetCamera();
    glm::vec2 lo(1.0f), hi(0.0f);
    for (int i = 0; i < 8; ++i) {
      const glm::vec3 corner =
          bounds.center +
          bounds.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
      const glm::vec3 at = view->WorldToViewportPoint(corner);
      if (at.x < 0 || at.x > 1 || at.y < bottom - 1e-3f || at.y > top + 1e-3f ||
          at.z <= view->NearClipPlane())
        return false;
      lo = glm::min(lo, glm::vec2(at));
      hi = glm::max(hi, glm::vec2(at));
    }
    // Shown large, not lost in the band: it fills the band's height or the screen's width.
    return std::max((hi.y - lo.y) / (top - bottom), hi.x - lo.x) > 0.7f;
  };
  ASSERT_TRUE(StepUntil([&] { return camera.TurntableTurning(); }, 90));
  EXPECT_TRUE(framed());
  const double yaw = camera.x;
  Step(30);
  EXPECT_GT(camera.x, yaw + 5);
  EXPECT_TRUE(framed());

  // A touch on the model stops the turn at once; the finger then turns the camera as ever.
  const glm::vec2 screen = Ui().ScreenSize();
  const glm::vec2 model(0.5f * screen.x, 0.5f * (bottom + top) * screen.y);
  input.Press(0, model);
  Step();
  EXPECT_FALSE(camera.ShowingFinishedModel());
  const double stopped = camera.x;
  input.Release(0);
  Step(10);
  EXPECT_EQ(camera.x, stopped);
  input.DragPath(0, model, model + glm::vec2(150, 0), 10).Release(0);
  Step();
  EXPECT_NE(camera.x, stopped);
  EXPECT_FALSE(camera.ShowingFinishedModel());

  // Watched again: framed and turning again, not celebrated again.
  TapOn(Find(Screens().completeUI.Get(), "WatchAgain"));
  ASSERT_TRUE(StepUntil([&] { return Shown(Screens().completeUI); }));
  ASSERT_TRUE(StepUntil([&] { return camera.TurntableTurning(); }, 90));
  EXPECT_TRUE(framed());
  Step(3);
  EXPECT_EQ(celebration->Count(), 1);
  EXPECT_EQ(SoundRequests("celebration.wav"), 1);

  // Reopened from the gallery: the card, the framing and the turn, and no celebration.
  TapOn(Find(Screens().completeUI.Get(), "BackToGallery"));
  EXPECT_FALSE(camera.ShowingFinishedModel());
  ASSERT_TRUE(OpenFromGallery(ALL, 0));
  ASSERT_TRUE(StepUntil([&] { return camera.TurntableTurning(); }, 90));
  EXPECT_TRUE(Shown(Screens().completeUI));
  EXPECT_TRUE(framed());
  EXPECT_EQ(celebration->Count(), 1);
  EXPECT_EQ(SoundRequests("celebration.wav"), 1);
}

TEST_F(ScreensJourneyTest, ANewPlayerTakesTheDailyRewardFromTheGallery) {
  BuildRouted(Packs({1}));
  auto& ui = Screens();
  ASSERT_TRUE(Shown(ui.dailyRewardBtn)) << "offered on the first start";
  EXPECT_EQ(ui.dailyRewardBtnText->GetText(), "GRAB YOUR REWARD!");
  // Clear of the pack tabs.
  auto* tabs = Gallery().packCroll.Get();
  const engine::ui::Rect button = Ui().LocalRectOf(ui.dailyRewardBtn.Get());
  const glm::vec2 low(Ui().ScreenMatrixOf(ui.dailyRewardBtn.Get()) * glm::vec4(button.min, 0, 1));
  const engine::ui::Rect strip = Ui().LocalRectOf(tabs);
  const glm::vec2 high(Ui().ScreenMatrixOf(tabs) * glm::vec4(strip.max, 0, 1));
  EXPECT_GT(low.y, high.y - 0.5f);

  TapOn(ui.dailyRewardBtn.Get());
  ASSERT_TRUE(Shown(ui.rewardUI));
  engine->StepSeconds(12);
  const int paid = tessera::CoinManager::Instance->Coins();
  EXPECT_GE(paid, 20);
  EXPECT_LE(paid, 50);
  EXPECT_EQ(paid % 5, 0);
  TapOn(Find(ui.rewardUI.Get(), "CloseBtn"));
  EXPECT_FALSE(Shown(ui.rewardUI));
  EXPECT_EQ(ui.dailyRewardBtnText->GetText().rfind("REWARD IN 05:59:", 0), 0u) << ui.dailyRewardBtnText->GetText();
  TapOn(ui.dailyRewardBtn.Get());
  EXPECT_FALSE(Shown(ui.rewardUI)) << "one reward per interval";
  EXPECT_EQ(tessera::CoinManager::Instance->Coins(), paid);
}

TEST_F(ScreensJourneyTest, AWholePackIsPlayedModelAfterModelInOneProcess) {
  BuildRouted(Packs({3}));
  const tessera::AutoplayReport last = Play(0, -1, /*wholePack=*/true);
  EXPECT_TRUE(last.completed) << last.failure;
  ASSERT_EQ(reports.size(), 3u);
  for (size_t m = 0; m < reports.size(); ++m) {
    EXPECT_TRUE(reports[m].completed) << m << ": " << reports[m].failure;
    EXPECT_EQ(reports[m].modelIndex, static_cast<int>(m));
    EXPECT_EQ(reports[m].cubesPainted, 6);
  }
  EXPECT_EQ(Player().modelColoreds.size(), 3u);
}

}  // namespace
