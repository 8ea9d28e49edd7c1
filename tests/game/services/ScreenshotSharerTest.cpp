// The screenshot sharer on the real scene: the capture after a completion rebuild, the share
// screen it feeds, and the desktop share (a PNG in the pictures folder, the message on the
// clipboard).
#include <gtest/gtest.h>

#include "engine/i18n/Localization.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/autoplay/Autoplay.h"
#include "engine/device/DeviceServices.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/render/Display.h"
#include "engine/ui/Button.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/painting/PlayerController.h"
#include "game/services/ScreenshotSharer.h"
#include "game/ui/CompletionCard.h"
#include "game/ui/UIManager.h"
#include "support/GameHarness.h"
#include "support/TempDir.h"

namespace {

using tessera::PlayerController;
using tessera::ScreenshotSharer;
using tessera::ShareUIController;

// Raising the rebuild events makes the sharer capture the screen into a texture; the share screen
// takes that texture, writes it as a PNG and passes the message and the file path to the device
// services. The fixture points the pictures folder at a temporary directory, so shares can be
// counted on disk, and restores the variable afterwards. Most tests raise the events directly on a
// two-model scene, while the reopening test has the autoplayer finish real models, because there
// it matters which model a capture belongs to.
class ScreenshotSharerTest : public testing_support::GameHarness {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_PICTURES_DIR");
    // Copied before setenv runs, since the pointer from getenv may no longer be valid once the
    // environment changes.
    previousPictures_ = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_PICTURES_DIR", (pictures.Path() + "/Pictures").c_str(), 1);
    Build(Packs({2}));
    ASSERT_NE(ScreenshotSharer::Instance, nullptr);
    ASSERT_NE(Screens().shareUIController.Get(), nullptr);
  }
  void TearDown() override {
    // A variable that was not set must be removed again, because an empty value is not the same as
    // none.
    if (previousPictures_)
      setenv("XDG_PICTURES_DIR", previousPictures_->c_str(), 1);
    else
      unsetenv("XDG_PICTURES_DIR");
  }
  static ScreenshotSharer& Sharer() { return *ScreenshotSharer::Instance; }
  static ShareUIController& ShareScreen() { return *Screens().shareUIController; }
  // Raises both events back to back without painting anything, then steps a few frames so that the
  // capture can take place.
  void CompleteModel() {
    PlayerController::RebuildModel.Raise();
    PlayerController::CompleteRebuild.Raise();
    Step(3);
  }
  // Paints model `model` of the first pack to the end, as the autoplayer does.
  bool Finish(int model) {
    auto* autoplay = scene().CreateObject("Autoplay")->AddComponent<tessera::Autoplay>();
    autoplay->packIndex = 0;
    autoplay->modelIndex = model;
    autoplay->completionViewSeconds = 0.2f;
    // Done alone is not enough: a run that stopped without completing the model also returns
    // false.
    const bool done =
        StepUntil([&] { return autoplay->Done(); }, 40000) && autoplay->Report().completed;
    // Removed on failure as well, so that the next call works with a single autoplayer.
    scene().Destroy(autoplay->Owner());
    Step();
    return done;
  }
  // Clicks every button of that name under the root. A name that matches nothing passes silently,
  // so the proof has to come from what the screen does next.
  static void Click(engine::SceneObject* root, const std::string& name) {
    for (auto* button : root->GetComponentsInChildren<engine::ui::Button>())
      if (button->Owner()->Name() == name) button->Click();
  }
  // The device services keep a list of requests, and the last clipboard entry wins. The prefix is
  // 10 characters long, so "clipboard:Hi" gives "Hi"; with no entry the result is empty.
  std::string Clipboard() {
    std::string last;
    for (const auto& r : engine->Get<engine::DeviceServices>().record)
      if (r.rfind("clipboard:", 0) == 0) last = r.substr(10);
    return last;
  }

  testing_support::TempDir pictures;

 private:
  std::optional<std::string> previousPictures_;
};

TEST_F(ScreenshotSharerTest, TheRebuildCapturesTheScreenIntoOnePictureThatLaterCapturesRefill) {
  EXPECT_EQ(Sharer().sharedImageFormat, tessera::SharedImageType::PNG);
  EXPECT_EQ(Sharer().CapturedScreenshot(), nullptr);
  CompleteModel();
  auto first = Sharer().CapturedScreenshot();
  ASSERT_NE(first, nullptr);
  const auto& display = engine->Get<engine::Display>();
  EXPECT_EQ(first->GetImage().Width(), display.Width());
  EXPECT_EQ(first->GetImage().Height(), display.Height());
  EXPECT_EQ(first->GetImage().Channels(), 3);
  // Later captures refill the same object, so comparing pointers cannot show a new picture; the
  // version number can.
  const uint64_t version = first->Version();

  CompleteModel();
  EXPECT_EQ(Sharer().CapturedScreenshot(), first) << "the same picture object";
  EXPECT_NE(first->Version(), version) << "refilled with the second model's screen";
  EXPECT_EQ(Sharer().RecordedClip(), nullptr);
}

TEST_F(ScreenshotSharerTest, DisabledSharingCapturesNothingAndNeverShowsTheShareScreen) {
  // Set before the model completes, because that is when the capture would be taken.
  Sharer().disableSharing = true;
  CompleteModel();
  EXPECT_EQ(Sharer().CapturedScreenshot(), nullptr);
  Screens().ShowShareUI();
  EXPECT_FALSE(Screens().shareUI->ActiveSelf());
}

TEST_F(ScreenshotSharerTest, SharingBeforeAnyCaptureOnlyLogsTheFailure) {
  Screens().ShowShareUI();
  EXPECT_TRUE(Screens().shareUI->ActiveSelf());
  EXPECT_EQ(ShareScreen().Screenshot(), nullptr);
  EXPECT_FALSE(ShareScreen().SharePNG());
  EXPECT_TRUE(logs.Contains("SharePNG failed: no captured screenshot."));
  // Checks the parent of the pictures folder, so a failed share must not even create the folder.
  EXPECT_TRUE(engine::files::List(pictures.Path()).empty());
  EXPECT_EQ(Clipboard(), "");
  ShareScreen().ShareGIF();
  EXPECT_TRUE(logs.Contains("ShareGIF failed: nothing was recorded."));
}

TEST_F(ScreenshotSharerTest, TheBuiltInMessageIsInThePlayersLanguage) {
  auto& phrases = engine->Get<engine::Localization>();
  ShareScreen().appName = "Tessera";
  EXPECT_EQ(ShareScreen().BuildMessage(), "Look how I paint figures in Tessera");
  ASSERT_TRUE(phrases.SetCurrentLanguage("Italian"));
  const std::string italian = ShareScreen().BuildMessage();
  // The expected text is built from the phrase table, so the translation may be reworded. The two
  // checks after it catch what this comparison would miss: a placeholder left in, or a fall back
  // to English.
  EXPECT_EQ(italian, engine::FillPlaceholders(phrases.GetTranslation("Share/message"), {{"AppName", "Tessera"}}));
  EXPECT_EQ(italian.find("[AppName]"), std::string::npos);
  EXPECT_NE(italian, "Look how I paint figures in Tessera");
}

TEST_F(ScreenshotSharerTest, ShareSavesASanitisedPngPerShareAndCopiesTheFilledMessage) {
  // One case for each kind of placeholder: the plain name, the hashtag form that drops the space
  // ("Tessera Game" gives "#TesseraGame"), the score, and an unknown one that is left as it
  // stands.
  Sharer().shareMessage = "[AppName] [#AppName] [score] [other]";
  // Used as it is, this name would climb out of the pictures folder; the IsInside check below
  // depends on it.
  Sharer().pngFilename = "../my shot";
  // Set to a recognisable value so that the end of the test can search the log for it.
  Sharer().giphyApiKey = "SECRET-KEY-1234";
  ShareScreen().appName = "Tessera Game";
  CompleteModel();
  Screens().ShowShareUI();
  ASSERT_EQ(ShareScreen().Screenshot(), Sharer().CapturedScreenshot());
  EXPECT_EQ(ShareScreen().BuildMessage(), "Tessera Game #TesseraGame 0 [other]");
  EXPECT_EQ(ShareScreen().messageText->GetText(), ShareScreen().BuildMessage());

  auto first = ShareScreen().SharePNG();
  ASSERT_TRUE(first) << first.ErrorMessage();
  const std::string folder = pictures.Path() + "/Pictures";
  EXPECT_TRUE(engine::files::IsInside(folder, *first)) << *first;
  EXPECT_EQ(engine::files::List(folder).size(), 1u);
  // Decoding the file shows that a whole PNG was written, and its width ties it to the capture.
  auto saved = engine::LoadPng(*first);
  ASSERT_TRUE(saved) << saved.ErrorMessage();
  EXPECT_EQ(saved->Width(), Sharer().CapturedScreenshot()->GetImage().Width());
  EXPECT_EQ(Clipboard(), "Tessera Game #TesseraGame 0 [other]");
  // The saved file, not the picture in memory, goes to the share sheet of a device that has one.
  const auto& asked = engine->Get<engine::DeviceServices>().record;
  EXPECT_NE(std::find(asked.begin(), asked.end(), "share:" + *first), asked.end());
  EXPECT_NE(ShareScreen().statusText->GetText().find(*first), std::string::npos) << "says where it went";

  // Nothing changes between the two shares, so the same base name comes up again and the second
  // file needs a name of its own.
  auto second = ShareScreen().SharePNG();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first) << "an earlier shared picture is not overwritten";
  EXPECT_EQ(engine::files::List(folder).size(), 2u);
  EXPECT_FALSE(logs.Contains("SECRET-KEY-1234"));
}

// Share from the card of a finished model reopened from the gallery: that model had no rebuild
// in this run, and the last capture is of another one.
TEST_F(ScreenshotSharerTest, TheShareScreenShowsTheFinishedModelOnScreenAlsoOneReopened) {
  auto& ui = Screens();
  // The order matters: model 1 is finished last, so the only capture belongs to it when model 0 is
  // reopened.
  ASSERT_TRUE(Finish(0));
  Click(ui.completeUI.Get(), "BackToGallery");
  ASSERT_TRUE(Finish(1));
  ASSERT_TRUE(Sharer().CapturedModelOnScreen());
  // Keeps the version and not the pointer, which would be equal after a new capture too.
  const uint64_t secondModels = Sharer().CapturedScreenshot()->Version();
  Click(ui.completeUI.Get(), "BackToGallery");
  Step();

  ASSERT_TRUE(OpenFromGallery(tessera::CharacterSelectManager::ALL_LIST_KEY, 0));
  Step(2);
  ASSERT_TRUE(ui.completeUI->ActiveInHierarchy());
  // A capture exists, but it is of the other model, so the sharer must not offer it for this one.
  EXPECT_FALSE(Sharer().CapturedModelOnScreen());
  Click(ui.completeUI.Get(), "ShareBtn");
  ASSERT_TRUE(ui.shareUI->ActiveInHierarchy());
  EXPECT_EQ(ShareScreen().Screenshot(), nullptr) << "not the other model's picture";
  // The share screen opens without a picture and waits for a fresh capture, which has to arrive
  // within 10 steps.
  ASSERT_TRUE(StepUntil([&] { return !ShareScreen().AwaitingCapture(); }, 10));
  EXPECT_TRUE(Sharer().CapturedModelOnScreen());
  ASSERT_EQ(ShareScreen().Screenshot(), Sharer().CapturedScreenshot());
  EXPECT_NE(ShareScreen().Screenshot()->Version(), secondModels);
  EXPECT_FALSE(ShareScreen().preview->GetSprite().Empty());
  EXPECT_TRUE(ShareScreen().SharePNG());

  // Opened again over the same model: its picture is kept, with no new capture.
  const uint64_t firstModels = ShareScreen().Screenshot()->Version();
  ui.HideShareUI();
  Click(ui.completeUI.Get(), "ShareBtn");
  EXPECT_FALSE(ShareScreen().AwaitingCapture());
  EXPECT_EQ(ShareScreen().Screenshot(), Sharer().CapturedScreenshot());
  // Gives an unwanted capture time to happen; it would change the version compared next.
  Step(3);
  EXPECT_EQ(ShareScreen().Screenshot()->Version(), firstModels);
}

}  // namespace
