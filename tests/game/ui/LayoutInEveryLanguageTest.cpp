// Every screen of the shipped scene in every language: each visible label's text fits its box at
// the size it is drawn, and no word is cut across lines. Runs on the UI layout and the engine's
// text measuring, which is what the renderer draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/input/Input.h"
#include "engine/io/Settings.h"
#include "engine/render/Display.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/Text.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/RewardUIController.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/PopUpController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"
#include "game/services/ScreenshotSharer.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/SaveNotice.h"
#include "game/ui/UIManager.h"
#include "support/ShippedGameHarness.h"

namespace {

using tessera::TutorialManager;
using tessera::TutorialStep;
using testing_support::ShippedGameHarness;

class LayoutInEveryLanguageTest : public ShippedGameHarness {
 protected:
  engine::Localization& Phrases() { return engine->Get<engine::Localization>(); }

  // Taps the first playable model of the ALL list and waits until it can be painted.
  bool OpenFirstModel() {
    auto* list = tessera::CharacterSelectManager::Instance->allModelScroll->GetComponent<engine::ui::RecyclingList>();
    for (size_t i = 0; i < list->Cells().size(); ++i)
      if (auto* cell = list->Cells()[i].Get())
        if (auto* model = cell->GetComponent<tessera::ModelCallBack>(); model && model->btnComponent.Get()) {
          input->Tap(0, ScreenRectOf(cell).Center());
          break;
        }
    for (int i = 0; i < 600 && !tessera::PlayerController::isPlay; ++i) Step();
    Step(5);  // the tutorial checks 0.05 s after the load
    return tessera::PlayerController::isPlay;
  }

  static std::string PathOf(engine::SceneObject* o) {
    std::string path = o->Name();
    for (engine::SceneObject* p = o->Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
  }

  static bool EndsWith(const std::string& path, const std::string& end) {
    return path.size() >= end.size() &&
           path.compare(path.size() - end.size(), end.size(), end) == 0;
  }

  // Where the label's glyphs are drawn on screen: its box, narrowed to the text by its alignment.
  engine::ui::Rect DrawnRect(engine::ui::Text* text) {
    const engine::ui::Rect box = ScreenRectOf(text->Owner());
    const glm::vec2 size = text->CurrentLayout().size;
    engine::ui::Rect drawn = box;
    switch (text->horizontalAlign) {
      case engine::ui::HorizontalAlign::Left:
        drawn.max.x = box.min.x + size.x;
        break;
      case engine::ui::HorizontalAlign::Right:
        drawn.min.x = box.max.x - size.x;
        break;
      default:
        drawn.min.x = box.Center().x - size.x / 2;
        drawn.max.x = box.Center().x + size.x / 2;
    }
    if (text->verticalAlign == engine::ui::VerticalAlign::Middle) {
      drawn.min.y = box.Center().y - size.y / 2;
      drawn.max.y = box.Center().y + size.y / 2;
    }
    return drawn;
  }

  // Labels read at a glance over the model or in a status line: at most this many lines.
  struct LineLimit {
    const char* path;
    size_t lines;
  };
  static constexpr LineLimit LINE_LIMITS[] = {
      {"TutorialUI/InstructionBoard/Instruction", 2},
      {"ImportSheet/Shade/Card/Status", 2},
  };
  // A label that must keep clear of a control beside it (canvas units between the glyphs and
  // the control): a title next to its close button, a hint next to its skip button.
  struct Clearance {
    const char* path;
    const char* control;  // a sibling of the label
    float gap;
  };
  static constexpr Clearance CLEARANCES[] = {
      {"ImportSheet/Shade/Card/Title", "CloseBtn", 24},
      {"ShareUI/Card/Title", "CloseBtn", 24},
      {"TutorialUI/InstructionBoard/Instruction", "SkipBtn", 16},
  };

  // Lays out every label that shows now and notes the ones that spill out of their box.
  void CheckLabels(const std::string& screen) {
    Step();  // phrase labels refresh, lists place their cells
    ++checkedScreens_;
    auto& ui = Ui();
    for (engine::ui::Text* text : scene().FindObjectsOfType<engine::ui::Text>(false)) {
      engine::SceneObject* o = text->Owner();
      if (!o->ActiveInHierarchy() || !text->Enabled() || text->GetText().empty()) continue;
      const glm::vec2 box = ui.LocalRectOf(o).Size() * ui.CanvasScaleOf(o);
      const engine::ui::TextLayout& layout = text->CurrentLayout();
      std::string what;
      const std::string path = PathOf(o);
      if (!fitChecks_) {
        // Only the line limits and gaps below.
      } else if (layout.breaksWord) {
        what = "cuts a word across lines";
      } else if (layout.size.x > box.x + 1) {
        what = "is wider than its box";
      } else if (!text->truncate && layout.size.y > box.y + 1) {
        what = "is taller than its box";
      }
      for (const LineLimit& limit : LINE_LIMITS)
        if (what.empty() && EndsWith(path, limit.path) && layout.lines.size() > limit.lines)
          what = "takes " + std::to_string(layout.lines.size()) + " lines";
      for (const Clearance& clear : CLEARANCES) {
        engine::SceneObject* control = o->Parent() ? o->Parent()->Find(clear.control) : nullptr;
        if (!what.empty() || !EndsWith(path, clear.path) || !control ||
            !control->ActiveInHierarchy())
          continue;
        const engine::ui::Rect drawn = DrawnRect(text);
        const engine::ui::Rect other = ScreenRectOf(control);
        const float apart = std::max({other.min.x - drawn.max.x, drawn.min.x - other.max.x,
                                      other.min.y - drawn.max.y, drawn.min.y - other.max.y});
        if (apart < clear.gap * ui.CanvasScaleOf(o) - 0.5f)
          what =
              "comes within " + std::to_string(static_cast<int>(apart)) + " px of " + clear.control;
      }
      if (what.empty()) continue;
      std::ostringstream fault;
      fault << Phrases().CurrentLanguage() << " at " << screenSize_ << ", " << screen << ": "
            << path << " \"" << text->GetText() << "\" " << what << " (" << layout.size.x << " x "
            << layout.size.y << " in " << box.x << " x " << box.y << " px at "
            << text->UsedFontSize() << ")";
      faults_.push_back(fault.str());
    }
  }

  void ShowStep(const std::string& name) {
    CheckLabels("tutorial " + name);
    engine->Get<engine::Input>().PushPointerDevice(engine::PointerDevice::Mouse);
    CheckLabels("tutorial " + name + " with a mouse");
    engine->Get<engine::Input>().PushPointerDevice(engine::PointerDevice::Touch);
    Step();
  }

  void TutorialScreens() {
    auto& tutorial = *TutorialManager::Instance;
    // As after leaving the model: the paint step's hint may point at the same cube again.
    tessera::PlayerController::Current()->cubeFound = nullptr;
    tutorial.ResetTutorial();
    tutorial.CheckTutorial();
    CheckLabels("tutorial welcome");
    tutorial.StartTutorial();
    const std::pair<TutorialStep, engine::Event<>*> steps[] = {
        {TutorialStep::Zoom, &tessera::CameraMovement::CompleteZoomTutorial},
        {TutorialStep::MoveCam, &tessera::CameraMovement::CompleteMoveCamTutorial},
        {TutorialStep::Paint, &tessera::PlayerController::CompletePaintTutorial},
        {TutorialStep::Rotate, &tessera::CameraMovement::CompleteRotateTutorial},
    };
    for (const auto& [step, done] : steps) {
      ASSERT_TRUE(StepUntilStep(step)) << static_cast<int>(step);
      ShowStep(TutorialManager::PhraseOf(step));
      done->Raise();
    }
    ASSERT_TRUE(StepUntilStep(TutorialStep::Waiting));
    ASSERT_TRUE(tutorial.finishTutorialBtn->ActiveInHierarchy());
    CheckLabels("tutorial finish");
    tutorial.EndTutorial();
  }

  bool StepUntilStep(TutorialStep step) {
    for (int i = 0; i < 120; ++i) {
      if (TutorialManager::Step() == step) return true;
      Step();
    }
    return false;
  }

  void PaintingScreens() {
    auto* player = tessera::PlayerController::Current();
    CheckLabels("painting");
    player->ShowColorScroll(true);
    CheckLabels("colour picker");
    player->ShowColorScroll(false);
    auto* complete = tessera::UIManager::Instance->completeUI.Get();
    complete->SetActive(true);
    CheckLabels("completion card");
    tessera::UIManager::Instance->ShowShareUI();
    if (auto* share = tessera::UIManager::Instance->shareUIController.Get())
      if (auto* status = share->statusText.Get())
        status->SetText(Phrases().Format("Share/saved", {"/home/player/Pictures/screenshot.png"}) + "\n" +
                        Phrases().GetTranslation("Share/copied"));
    CheckLabels("share screen");
    tessera::UIManager::Instance->HideShareUI();
    complete->SetActive(false);
  }

  // The import sheet: the explanation with the file chooser's button, a file being looked at,
  // and each fault a file can have.
  void ImportSheetScreens() {
    auto& services = engine->Get<engine::DeviceServices>();
    services.canChooseFiles = true;
    auto* sheet = scene().FindObjectOfType<tessera::ImportSheet>(true);
    ASSERT_NE(sheet, nullptr);
    tessera::ImportFault fault = tessera::ImportFault::None;
    tessera::ImportJob* making = nullptr;  // held open until the labels are checked
    sheet->startImport = [&](const tessera::ImportJobRequest& request) {
      auto job = std::make_unique<tessera::ImportJob>();
      job->fault = fault;
      job->finished = request.previewOnly;
      if (!request.previewOnly) making = job.get();
      return job;
    };
    sheet->OpenHowTo();
    CheckLabels("import sheet, how to");
    const std::string file = "/home/player/Models/A rubber duck with a rather long file name.obj";
    sheet->OpenFile(file);
    CheckLabels("import sheet, previewing");
    engine->StepFrames(1);
    CheckLabels("import sheet, choosing");
    sheet->Make();
    ASSERT_NE(making, nullptr);
    CheckLabels("import sheet, making");
    sheet->Cancel();
    making->finished = true;
    for (auto f : {tessera::ImportFault::Unreadable, tessera::ImportFault::TooBig,
                   tessera::ImportFault::NotAModel, tessera::ImportFault::Failed,
                   tessera::ImportFault::NotHere}) {
      fault = f;
      sheet->OpenFile(file);
      engine->StepFrames(1);
      CheckLabels(std::string("import sheet, ") + tessera::ImportSheet::FaultPhrase(f));
    }
    // A .vox keeps its own grid: no size row, and a status line of its own.
    fault = tessera::ImportFault::None;
    sheet->OpenFile("/home/player/Models/A castle with a rather long file name.vox");
    engine->StepFrames(1);
    ASSERT_EQ(sheet->StatusPhrase(), tessera::ImportSheet::CHOOSE_VOX_PHRASE);
    CheckLabels("import sheet, choosing for a .vox");
    sheet->Close();
    sheet->startImport = {};
    services.canChooseFiles = false;
  }

  void GalleryScreens() {
    auto& m = *tessera::UIManager::Instance;
    tessera::AdDisplayer::Instance->watchAdToEarnCoins = true;
    m.ShowDailyRewardBtn();
    m.ShowWatchForCoinsBtn();
    CheckLabels("gallery");
    auto* daily = tessera::DailyRewardController::Instance;
    daily->StoreNextRewardTime(daily->Now() + std::chrono::hours(5) + std::chrono::minutes(59));
    CheckLabels("gallery, reward later");
    settings().DeleteKey(tessera::DailyRewardController::NextRewardTimePPK);
    tessera::CharacterSelectManager::Instance->ShowColoredObject(true);
    CheckLabels("gallery, painted models");
    tessera::CharacterSelectManager::Instance->ShowColoredObject(false);
    // The cell that ends "My models" (there are none here): its face in a cell of the same size.
    auto* list = tessera::CharacterSelectManager::Instance->allModelScroll
                     ->GetComponent<engine::ui::RecyclingList>();
    ASSERT_FALSE(list->Cells().empty());
    auto* cell = list->Cells()[0].Get()->GetComponent<tessera::ModelCallBack>();
    ASSERT_TRUE(cell && cell->addFace.Get());
    cell->addFace->SetActive(true);
    CheckLabels("gallery, the cell that adds a model");
    cell->addFace->SetActive(false);

    auto& popup = *tessera::PopUpController::Instance;
    for (const char* message : {"ADS/watchToUnlock", "ADS/MoreHint", "ADS/MoreBomb"}) {
      for (bool ready : {true, false}) {
        settings().SetInt(tessera::HouseAdProvider::PPK_ADS_READY, ready ? 1 : 0);
        popup.SetMassage(Phrases().GetTranslation(message));
        popup.ShowPopUp(true, nullptr, nullptr, tessera::PopupType::Unlock);
        CheckLabels(std::string("unlock popup ") + message + (ready ? "" : ", no video"));
        popup.HidePopUp();
      }
    }
    settings().SetInt(tessera::HouseAdProvider::PPK_ADS_READY, 1);
    popup.SetMassage(Phrases().GetTranslation("MainMenu/DeleteInGallery"));
    popup.ShowPopUp(false, nullptr, nullptr, tessera::PopupType::Delete);
    CheckLabels("delete popup");
    popup.HidePopUp();

    ImportSheetScreens();

    m.ShowSettingsUI();
    CheckLabels("settings");
    m.HideSettingsUI();

    auto* loading = tessera::LoadingUIController::instance;
    loading->Show();
    CheckLabels("loading");
    engine->StepSeconds(0.25);
    CheckLabels("loading, with its dot");
    loading->Hide();

    auto* reward = m.rewardUI.Get();
    reward->SetActive(true);
    auto* controller = reward->GetComponent<tessera::RewardUIController>();
    controller->congratsText->SetActive(true);
    controller->reward->SetActive(true);
    controller->rewardText->SetText("50");
    CheckLabels("reward");
    reward->SetActive(false);

    for (const char* phrase : {tessera::SaveNotice::PROGRESS_FAILED_PHRASE, tessera::SaveNotice::THUMBNAIL_FAILED_PHRASE,
                               tessera::SaveNotice::SETTINGS_FAILED_PHRASE}) {
      auto* notice = scene().FindObjectOfType<tessera::SaveNotice>(true);
      notice->message->phraseName = phrase;
      notice->message->Refresh();
      notice->container->SetActive(true);
      CheckLabels(std::string("save notice ") + phrase);
      notice->container->SetActive(false);
    }
    // The notices of files that could not be read or deleted, with the longest shipped name.
    for (const char* phrase :
         {tessera::SaveNotice::PROGRESS_HELD_PHRASE, tessera::SaveNotice::PROGRESS_KEPT_ASIDE_PHRASE,
          tessera::SaveNotice::PROGRESS_COPY_KEPT_ASIDE_PHRASE, tessera::SaveNotice::SETTINGS_HELD_PHRASE,
          tessera::SaveNotice::SETTINGS_KEPT_ASIDE_PHRASE, tessera::SaveNotice::SETTINGS_COPY_KEPT_ASIDE_PHRASE,
          tessera::SaveNotice::NOT_DELETED_PHRASE}) {
      auto* notice = scene().FindObjectOfType<tessera::SaveNotice>(true);
      notice->message->phraseName = phrase;
      notice->message->argument = "BirthdayCake";
      notice->message->Refresh();
      notice->container->SetActive(true);
      CheckLabels(std::string("file notice ") + phrase);
      notice->container->SetActive(false);
      notice->message->argument.clear();
    }
  }

  void AdvertisementScreens() {
    auto* house = dynamic_cast<tessera::HouseAdProvider*>(tessera::AdDisplayer::GetAdService());
    ASSERT_NE(house, nullptr);
    house->ShowInterstitial();
    CheckLabels("interstitial card");
    house->CloseInterstitial();
    house->ShowRewardedAd();
    CheckLabels("rewarded card");
    house->CloseRewarded();
    house->ShowBanner(tessera::BannerAdPos::Bottom);
    CheckLabels("banner");
    house->HideBanner();
  }

  std::vector<std::string> faults_;
  int checkedScreens_ = 0;
  std::string screenSize_;
  bool fitChecks_ = true;
};

TEST_F(LayoutInEveryLanguageTest, EveryLabelOfEveryScreenFitsItsBoxInEveryLanguage) {
  Build(/*tutorial=*/true);
  // The first model, opened as a player would; the tutorial offers itself over it.
  ASSERT_TRUE(OpenFirstModel());
  const std::vector<std::string> languages = Phrases().Languages();
  ASSERT_EQ(languages.size(), 7u);
  // Also on a screen of half the size, for the line limits and gaps: fonts are drawn at whole
  // pixels, so a label that keeps to two lines at one scale may take three at another. (Its
  // boxes are left to the full size: there best fit's rounding overshoots them by a pixel or two.)
  auto& display = engine->Get<engine::Display>();
  const glm::ivec2 full(display.Width(), display.Height());
  for (const glm::ivec2 size : {full, full / 2}) {
    display.SetSize(size.x, size.y);
    fitChecks_ = size == full;
    Step();
    screenSize_ = std::to_string(size.x) + " x " + std::to_string(size.y);
    SCOPED_TRACE(screenSize_);
    for (const std::string& language : languages) {
      SCOPED_TRACE(language);
      ASSERT_TRUE(Phrases().SetCurrentLanguage(language));
      TutorialScreens();
      PaintingScreens();
      AdvertisementScreens();
      auto& m = *tessera::UIManager::Instance;
      m.ShowGameplayUI(false);
      m.selectionUi->SetActive(true);
      GalleryScreens();
      m.selectionUi->SetActive(false);
      m.ShowGameplayUI(true);
    }
  }
  display.SetSize(full.x, full.y);
  EXPECT_GT(checkedScreens_, 2 * 7 * 30);
  std::string all;
  for (const auto& f : faults_) all += "\n  " + f;
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " labels do not fit:" << all;
}

}  // namespace
