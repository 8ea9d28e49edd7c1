// The shipped game scene drawn through the headless GL renderer, screen by screen, in every
// language: each picture is kept for people to look at, in build/tests/pictures/screens/ (or
// TESSERA_TEST_OUTPUT_DIR/screens/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "GlTestSupport.h"
#include "app/scene/GameScene.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/image/Image.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/ui/RecyclingList.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameStatics.h"
#include "game/economy/RewardUIController.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/PopUpController.h"
#include "game/painting/PlayerController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "game/services/ScreenshotSharer.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/UIManager.h"

namespace {

using tessera::TutorialManager;
using tessera::TutorialStep;
using tessera::UIManager;

class ScreenPicturesTest : public platform_tests::HeadlessGlTest {
 protected:
  void SetUp() override {
    tessera::ResetGameStatics();
    Open({360, 640, platform::gl::GlApi::DesktopCore});  // half size: enough to read, quick to draw
  }
  void TearDown() override {
    context.reset();
    engine.reset();
    tessera::ResetGameStatics();
  }

  // Draws the next frame and keeps it as <language>-<n>-<name>.png; the picture must show
  // something besides the background.
  void Picture(const std::string& name) {
    auto image = context->RenderFrameToImage();
    ASSERT_TRUE(image.Ok()) << image.ErrorMessage();
    const std::string language = engine->Get<engine::Localization>().CurrentLanguage();
    char number[16];  // room for any int, so the number is never cut
    std::snprintf(number, sizeof number, "%02d", ++count_);
    std::filesystem::create_directories(platform_tests::OutputPath("screens"));
    platform_tests::KeepPicture(*image, "screens/" + language + "-" + number + "-" + name + ".png");
    const auto corner = image->GetPixelBytes(0, 0);
    bool varied = false;
    for (int y = 0; y < image->Height() && !varied; y += 37)
      for (int x = 0; x < image->Width() && !varied; x += 29) varied = image->GetPixelBytes(x, y) != corner;
    EXPECT_TRUE(varied) << name << " in " << language << " drew nothing";
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) (void)context->RenderFrameToImage();
  }

  bool WaitForStep(TutorialStep step) {
    for (int i = 0; i < 120; ++i) {
      if (TutorialManager::Step() == step) return true;
      engine->StepFrames(1);
    }
    return false;
  }

  int count_ = 0;
};

// The import sheet's states without a real run: a preview at once (a shipped picture), a Make
// that stays part way, and a file too big.
std::unique_ptr<tessera::ImportJob> PictureJob(const tessera::ImportJobRequest& request) {
  auto job = std::make_unique<tessera::ImportJob>();
  if (request.file.find("huge") != std::string::npos) {
    job->fault = tessera::ImportFault::TooBig;
    job->finished = true;
  } else if (request.previewOnly) {
    auto picture = engine::LoadPng(engine::paths::AssetsPath() + "/pictures/Duck.png");
    if (picture) job->picture = std::move(*picture);
    job->finished = true;
  } else {
    job->progress = 0.4f;
  }
  return job;
}

TEST_F(ScreenPicturesTest, EveryScreenIsDrawnInEveryLanguage) {
  tessera::GameSceneOptions options;
  options.loadSounds = false;
  options.thumbnailSize = 64;
  tessera::BuildGameScene(*engine, options);
  Frames(3);
  auto& phrases = engine->Get<engine::Localization>();
  auto& m = *UIManager::Instance;
  tessera::AdDisplayer::Instance->watchAdToEarnCoins = true;

  auto* list = tessera::CharacterSelectManager::Instance->allModelScroll->GetComponent<engine::ui::RecyclingList>();
  ASSERT_FALSE(list->Cells().empty());
  bool opened = false;
  for (size_t i = 0; i < list->Cells().size() && !opened; ++i)
    if (auto* cell = list->Cells()[i].Get())
      if (auto* model = cell->GetComponent<tessera::ModelCallBack>(); model && model->btnComponent.Get()) {
        model->btnComponent->Click();
        opened = true;
      }
  ASSERT_TRUE(opened);
  for (int i = 0; i < 300 && !tessera::PlayerController::isPlay; ++i) engine->StepFrames(1);
  ASSERT_TRUE(tessera::PlayerController::isPlay);
  engine->StepFrames(5);

  for (const std::string& language : phrases.Languages()) {
    SCOPED_TRACE(language);
    count_ = 0;
    ASSERT_TRUE(phrases.SetCurrentLanguage(language));
    auto& tutorial = *TutorialManager::Instance;
    tutorial.timeWaiting = 0;  // every frame here is drawn: no pauses between the steps
    tessera::PlayerController::Current()->cubeFound = nullptr;
    tutorial.ResetTutorial();
    tutorial.CheckTutorial();
    Picture("tutorial-welcome");
    tutorial.StartTutorial();
    ASSERT_TRUE(WaitForStep(TutorialStep::Zoom));
    Picture("tutorial-zoom");
    tessera::CameraMovement::CompleteZoomTutorial.Raise();
    ASSERT_TRUE(WaitForStep(TutorialStep::MoveCam));
    tessera::CameraMovement::CompleteMoveCamTutorial.Raise();
    ASSERT_TRUE(WaitForStep(TutorialStep::Paint));
    Frames(2);
    Picture("tutorial-paint");
    tessera::PlayerController::CompletePaintTutorial.Raise();
    ASSERT_TRUE(WaitForStep(TutorialStep::Rotate));
    tessera::CameraMovement::CompleteRotateTutorial.Raise();
    engine->StepFrames(3);
    Picture("tutorial-finish");
    tutorial.EndTutorial();
    Picture("painting");
    tessera::PlayerController::Current()->ShowColorScroll(true);
    Picture("picker");
    tessera::PlayerController::Current()->ShowColorScroll(false);
    // As after a completion: the card without the painting controls, and the share screen with
    // a picture of the model on screen.
    m.ShowFinishedModel();
    engine->StepSeconds(1);  // the card has faded in, the camera has framed the model
    Picture("completion");
    tessera::ScreenshotSharer::Instance->PlayerController_PlayerDied();
    Frames(3);
    m.ShowShareUI();
    Picture("share");
    m.HideShareUI();
    m.ShowGameplayUI(true);

    auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
    ASSERT_NE(house, nullptr);
    house->ShowInterstitial();
    Picture("interstitial");
    house->CloseInterstitial();
    house->ShowRewardedAd();
    Picture("rewarded");
    house->CloseRewarded();

    m.ShowGameplayUI(false);
    m.selectionUi->SetActive(true);
    m.ShowDailyRewardBtn();
    m.ShowWatchForCoinsBtn();
    Picture("gallery");
    // The face of the cell that ends "My models", shown here in the first cell.
    if (auto* cell = list->Cells()[0].Get()->GetComponent<tessera::ModelCallBack>();
        cell && cell->addFace.Get()) {
      cell->addFace->SetActive(true);
      Picture("gallery-add-cell");
      cell->addFace->SetActive(false);
    }
    tessera::CharacterSelectManager::Instance->ShowColoredObject(true);
    Picture("painted-models");
    tessera::CharacterSelectManager::Instance->ShowColoredObject(false);
    auto& sheet = *engine->GetScene().FindObjectsOfType<tessera::ImportSheet>(true).at(0);
    sheet.startImport = PictureJob;
    sheet.OpenHowTo();
    Picture("import-how-to");
    // Where the platform has a file chooser, the explanation offers it too.
    engine->Get<engine::DeviceServices>().canChooseFiles = true;
    sheet.OpenHowTo();
    Picture("import-how-to-chooser");
    engine->Get<engine::DeviceServices>().canChooseFiles = false;
    sheet.OpenFile("/home/player/Models/A rubber duck with a rather long file name.obj");
    engine->StepFrames(1);
    Picture("import-choose");
    // A .vox keeps its own grid: no size row, and the status line says why.
    sheet.OpenFile("/home/player/Models/castle.vox");
    engine->StepFrames(1);
    Picture("import-choose-vox");
    sheet.OpenFile("/home/player/Models/A rubber duck with a rather long file name.obj");
    engine->StepFrames(1);
    sheet.Make();
    engine->StepFrames(1);
    Picture("import-making");
    sheet.Cancel();
    sheet.OpenFile("/home/player/huge.ply");
    engine->StepFrames(1);
    Picture("import-too-big");
    sheet.Close();
    m.ShowSettingsUI();
    Picture("settings");
    m.HideSettingsUI();
    auto& popup = *tessera::PopUpController::Instance;
    popup.SetMassage(phrases.GetTranslation("ADS/watchToUnlock"));
    popup.ShowPopUp(true, nullptr, nullptr, tessera::PopupType::Unlock);
    Picture("unlock");
    popup.HidePopUp();
    auto* reward = m.rewardUI.Get();
    reward->SetActive(true);
    auto* controller = reward->GetComponent<tessera::RewardUIController>();
    controller->animatedGiftBox->SetActive(false);
    controller->congratsText->SetActive(true);
    controller->sunburst->SetActive(true);
    controller->reward->SetActive(true);
    controller->rewardText->SetText("50");
    Picture("reward");
    reward->SetActive(false);
    m.selectionUi->SetActive(false);
    m.ShowGameplayUI(true);
  }
}

}  // namespace
