// Screen switching on the real scene (game state, loading, the completion rebuild), the loading
// overlay's label, and the language flags.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "game/core/GameManager.h"
#include "game/ui/LanguageSwitchFlagControl.h"
#include "game/ui/LoadingUIController.h"
#include "support/GameHarness.h"

namespace {

using tessera::GameManager;
using tessera::GameState;
using tessera::LoadingUIController;
using tessera::PlayerController;
using testing_support::GameHarness;

// Fixture that stops at the gallery. The tests drive the screens through events, game states and
// direct calls, without opening a model.
class ScreensTest : public GameHarness {
 protected:
  void SetUp() override { Build(Packs({2})); }
  // Looks at direct children only and returns null when none has the name, so callers check the
  // result first.
  static engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name) {
    for (size_t i = 0; i < parent->ChildCount(); ++i)
      if (parent->GetChild(i)->Name() == name) return parent->GetChild(i);
    return nullptr;
  }
};

TEST_F(ScreensTest, StartShowsTheGalleryOnly) {
  auto& ui = Screens();
  EXPECT_TRUE(ui.mainCanvas->ActiveSelf());
  EXPECT_TRUE(ui.selectionUi->ActiveSelf());
  EXPECT_FALSE(ui.gameplayUi->ActiveSelf());
  EXPECT_FALSE(ui.completeUI->ActiveSelf());
  EXPECT_FALSE(ui.settingsUI->ActiveSelf());
  EXPECT_FALSE(Popup().IsOpen());
  EXPECT_FALSE(LoadingUIController::instance->container->ActiveSelf());
}

TEST_F(ScreensTest, ScreensFollowTheGameStateAndTheRebuild) {
  auto& ui = Screens();
  // Raised by hand, in place of a real load, to test the screen manager's reaction on its own.
  GameManager::CompleteLoadingModel.Raise();
  EXPECT_TRUE(ui.gameplayUi->ActiveSelf());
  EXPECT_FALSE(ui.selectionUi->ActiveSelf());

  // The picker is the painting controller's to open: closed before the rebuild, it stays closed.
  engine::SceneObject* picker = Child(ui.gameplayUi.Get(), "ColorScroll");
  ASSERT_NE(picker, nullptr);
  // Confirms that the child found by name is the object the painting controller opens and closes.
  ASSERT_EQ(picker, Player().colorScrollView.Get());
  picker->SetActive(false);
  PlayerController::RebuildModel.Raise();
  // The rebuild hides the children one by one, so the state each had before matters when they come
  // back.
  for (size_t i = 0; i < ui.gameplayUi->ChildCount(); ++i) EXPECT_FALSE(ui.gameplayUi->GetChild(i)->ActiveSelf());
  PlayerController::CompleteRebuild.Raise();
  EXPECT_TRUE(ui.completeUI->ActiveSelf());
  EXPECT_TRUE(ui.backBtn->ActiveSelf());
  // Ends the completion screen and brings the painting controls back, except for those another
  // controller decides on.
  PlayerController::EndRebuild.Raise();
  EXPECT_FALSE(ui.completeUI->ActiveSelf());
  for (size_t i = 0; i < ui.gameplayUi->ChildCount(); ++i) {
    engine::SceneObject* child = ui.gameplayUi->GetChild(i);
    // The badge is the painting controller's to show; the numbered palette comes back.
    if (child->Name() == "RemainCubes") continue;
    // Expects true for the ordinary children and false for the picker, which was closed before the
    // rebuild started.
    EXPECT_EQ(child->ActiveSelf(), child != picker) << child->Name();
  }

  // The same two screens also follow the game state: Playing shows the painting controls,
  // PreGameOver returns to the gallery.
  GameManager::Instance->SetGameState(GameState::Playing);
  EXPECT_TRUE(ui.gameplayUi->ActiveSelf());
  EXPECT_FALSE(ui.selectionUi->ActiveSelf());
  GameManager::Instance->SetGameState(GameState::PreGameOver);
  EXPECT_TRUE(ui.selectionUi->ActiveSelf());
  EXPECT_FALSE(ui.gameplayUi->ActiveSelf());
}

TEST_F(ScreensTest, GameOverLayoutComesOneSecondLater) {
  auto& ui = Screens();
  // Puts the painting controls on screen first, so that their disappearance can be observed.
  ui.ShowGameplayUI(true);
  GameManager::Instance->SetGameState(GameState::GameOver);
  // 0.9 s is just before the delay ends and another 0.2 s brings it to 1.1 s, so the two checks
  // enclose the one-second mark.
  engine->StepSeconds(0.9);
  EXPECT_TRUE(ui.gameplayUi->ActiveSelf());
  engine->StepSeconds(0.2);
  EXPECT_FALSE(ui.gameplayUi->ActiveSelf());
  // After the delay neither screen is left: the gallery does not take the place of the painting
  // controls.
  EXPECT_FALSE(ui.selectionUi->ActiveSelf());
}

TEST_F(ScreensTest, SettingsTogglesShowTheStoredPreference) {
  auto& ui = Screens();
  ui.ShowSettingsUI();
  // The toggles are matched to the stored preference on a frame, so a Step follows the opening and
  // each tap.
  Step();
  EXPECT_TRUE(ui.soundOnBtn->ActiveSelf());
  EXPECT_FALSE(ui.soundOffBtn->ActiveSelf());
  // The visible button shows the current state, so tapping the on button switches sound off and
  // the off button takes its place.
  ui.soundOnBtn->GetComponent<engine::ui::Button>()->Click();
  Step();
  EXPECT_FALSE(ui.soundOnBtn->ActiveSelf());
  EXPECT_TRUE(ui.soundOffBtn->ActiveSelf());
  ui.musicOnBtn->GetComponent<engine::ui::Button>()->Click();
  Step();
  EXPECT_TRUE(ui.musicOffBtn->ActiveSelf());
  EXPECT_FALSE(ui.musicOnBtn->ActiveSelf());
}

TEST_F(ScreensTest, LoadingLabelBlinksOneDotAndOneAnimationRuns) {
  auto* loading = LoadingUIController::instance;
  // A fixed text makes the expected labels independent of the language in use.
  loading->loadingText->SetText("LOADING");
  loading->Show();
  // The second Show must not start a second animation. Two of them would both edit the label,
  // hence the task count of 1.
  loading->Show();
  EXPECT_TRUE(loading->container->ActiveSelf());
  EXPECT_EQ(loading->RunningTaskCount(), 1u);
  std::vector<std::string> seen;
  // Samples once per blink: the dot is there after 0.25 s, gone after 0.5 s, and so on.
  for (int i = 0; i < 4; ++i) {
    engine->StepSeconds(0.25);
    seen.push_back(loading->loadingText->GetText());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"LOADING.", "LOADING", "LOADING.", "LOADING"}));

  // Hiding also stops the task, so no animation keeps running behind a closed overlay.
  loading->Hide();
  EXPECT_FALSE(loading->container->ActiveSelf());
  EXPECT_EQ(loading->RunningTaskCount(), 0u);
  loading->Show();
  engine->StepSeconds(0.25);
  // After hiding and showing again the blink starts over, with one dot after the first quarter
  // second.
  EXPECT_EQ(loading->loadingText->GetText(), "LOADING.");
}

TEST_F(ScreensTest, FlagCodesSwitchTheLanguageAndUnknownCodesDoNothing) {
  auto& localization = engine->Get<engine::Localization>();
  auto* flags = scene().FindObjectOfType<tessera::LanguageSwitchFlagControl>(true);
  ASSERT_NE(flags, nullptr);
  // The flag code for German is gm. Starting from a language other than English makes an
  // accidental fallback to English visible in the next loop.
  flags->SwitchFlagControl("gm");
  EXPECT_EQ(localization.CurrentLanguage(), "German");
  // A standard code that is not in use here, a known code in capitals and an empty one: matching
  // is exact, and a mismatch leaves the language alone.
  for (const char* code : {"de", "EN", ""}) {
    flags->SwitchFlagControl(code);
    EXPECT_EQ(localization.CurrentLanguage(), "German") << '"' << code << '"';
  }
  // German comes last on purpose for what follows, since the loading label is then checked in a
  // language other than English.
  const std::vector<std::pair<const char*, const char*>> table = {
      {"en", "English"}, {"es", "Spanish"}, {"it", "Italian"}, {"ru", "Russian"},
      {"fr", "French"},  {"pt", "Portuguese"}, {"gm", "German"}};
  for (const auto& [code, language] : table) {
    flags->SwitchFlagControl(code);
    EXPECT_EQ(localization.CurrentLanguage(), language) << code;
  }
  // Labels follow at once, and the loading label animates in the new language.
  auto* loading = LoadingUIController::instance;
  // Two quarter seconds pass: the first adds the dot, the second removes it, leaving exactly the
  // translated text to compare.
  loading->Show();
  engine->StepSeconds(0.25);
  engine->StepSeconds(0.25);
  EXPECT_EQ(loading->loadingText->GetText(), localization.GetTranslation("MainMenu/LOADING"));
  // Guards the check above: if the translation were the English word, an untranslated label would
  // pass too.
  EXPECT_NE(localization.GetTranslation("MainMenu/LOADING"), "LOADING");
}

// A device whose game services exist and may already be initialised.
class ServicesDevice : public engine::DeviceServices {
 public:
  bool GameServicesAvailable() const override { return true; }
  bool GameServicesInitialised() const override { return initialised; }
  // Set by the test between taps, to move the device from available to ready.
  bool initialised = false;
};

TEST_F(ScreensTest, ServiceEntriesOpenWhatTheDeviceHasAndHideWhatCannotWork) {
  auto& ui = Screens();
  auto& device = engine->Get<engine::DeviceServices>();
  ui.ShowSettingsUI();
  Step();
  // No game services, no addresses: nothing of them shows, and a tap only starts initialising.
  for (auto* b : {&ui.leaderboardBtn, &ui.achievementsBtn, &ui.rateAppBtn, &ui.twitterBtn, &ui.facebookBtn})
    EXPECT_FALSE((*b)->ActiveSelf()) << (*b)->Name();
  // Without ready services this tap asks for them to be initialised. RateApp has no address to
  // open and must add nothing, so the record holds a single entry.
  ui.ShowLeaderboardUI();
  ui.RateApp();
  EXPECT_EQ(device.record, std::vector<std::string>{"gameservices:initialise"});

  // An address is enough to make its button appear on the next frame; the other button, still
  // without one, stays hidden.
  ui.twitterPageUrl = "https://example.org/tessera";
  Step();
  EXPECT_TRUE(ui.twitterBtn->ActiveSelf());
  EXPECT_FALSE(ui.facebookBtn->ActiveSelf());
  ui.OpenTwitterPage();
  EXPECT_EQ(device.record.back(), "url:https://example.org/tessera");

  // Replaces the device while the scene is running. The interface must look the service up again,
  // and from here on the record to read is the new device's.
  auto& services = engine->Install<engine::DeviceServices>(std::make_unique<ServicesDevice>());
  // The cast is valid because the object installed just above is a ServicesDevice; it gives access
  // to the initialised flag.
  auto& ready = static_cast<ServicesDevice&>(services);
  Step();
  EXPECT_TRUE(ui.leaderboardBtn->ActiveSelf());
  ui.ShowAchievementsUI();
  EXPECT_EQ(ready.record.back(), "gameservices:initialise") << "the first tap before they are ready";
  ready.initialised = true;
  ui.ShowLeaderboardUI();
  ui.ShowAchievementsUI();
  // The tap made before the services were ready is not replayed later: achievements appears once,
  // from the second tap.
  EXPECT_EQ(ready.record, (std::vector<std::string>{"gameservices:initialise", "leaderboard", "achievements"}));
}

}  // namespace

namespace {

// The scene as shipped: the assets folder's pack list and every screen, once.
class ShippedSceneTest : public GameHarness {};

TEST_F(ShippedSceneTest, BuildsEveryScreenOnceWithTheShippedPacks) {
  // Set before the scene is built, so that the packs come from the shipped folder. This test does
  // not call the harness's Build, which would supply made-up packs.
  engine::paths::SetAssetsPath(shippedAssets);
  tessera::GameSceneOptions options;
  // Sounds play no part in these checks, so they are not loaded.
  options.loadSounds = false;
  tessera::BuildGameScene(*engine, options);
  Step(3);
  auto* packs = tessera::CharacterManager::Instance;
  ASSERT_NE(packs, nullptr);
  // Fatal, since with no packs the tab count below would prove little.
  ASSERT_GT(packs->PackCount(), 0);
  auto* gallery = tessera::CharacterSelectManager::Instance;
  ASSERT_NE(gallery, nullptr);
  // One tab per pack and one more for the list of all models, so 3 packs would give 4 tabs.
  EXPECT_EQ(gallery->modelScrollTab.size(), static_cast<size_t>(packs->PackCount() + 1));
  ASSERT_NE(gallery->allModelScroll.Get(), nullptr);
  EXPECT_EQ(scene().FindObjectsOfType<tessera::UIManager>(true).size(), 1u);
  EXPECT_EQ(scene().FindObjectsOfType<tessera::PopUpController>(true).size(), 1u);
  EXPECT_EQ(scene().FindObjectsOfType<tessera::LoadingUIController>(true).size(), 1u);
  // Two are expected here: the numbered palette and the colour picker use the same component.
  EXPECT_EQ(scene().FindObjectsOfType<tessera::ScrollViewController>(true).size(), 2u);
  EXPECT_EQ(scene().FindObjectsOfType<PlayerController>(true).size(), 1u);
  // These references are filled in while the scene is being built; an empty one would mean a
  // screen was created but not connected to the painting controller.
  EXPECT_NE(PlayerController::Current()->colorScrollView.Get(), nullptr);
  EXPECT_NE(PlayerController::Current()->loadingUIController.Get(), nullptr);
}

}  // namespace
