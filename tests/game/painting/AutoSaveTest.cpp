// When progress reaches the disk besides leaving the model and completing it: every way the game
// is stopped or taken from the player saves the model on screen and flushes the settings; while
// painting, changes are written at most every 2 s of real time and never without a change; a
// bomb is saved with the cubes it painted.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "engine/device/DeviceServices.h"
#include "engine/io/FileWriter.h"
#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "game/painting/AutoSave.h"
#include "platform/QuitSignals.h"
#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::AutoSave;
using tessera::ColoredObjectIndex;
using tessera::PlayerController;

class AutoSaveHarness : public PaintingHarness {
 protected:
  void OpenGrid() {
    Build({.models = {{"grid", Grid({6, 6, 4})}}});
    ASSERT_TRUE(Open(0)) << player->LastLoadError();
    autoSave = player->GetComponent<AutoSave>();
    ASSERT_NE(autoSave, nullptr);
    // Real time stands still unless a test moves it. The clock is shared, not read through
    // `this`: the engine's quit at the harness's end still asks it after this class is gone.
    autoSave->clock = [shared = now] { return *shared; };
  }
  void Advance(double seconds) {
    *now += std::chrono::duration_cast<AutoSave::Clock::duration>(std::chrono::duration<double>(seconds));
  }
  // What the save file holds now, background writes landed first.
  std::vector<ColoredObjectIndex> Saved() {
    tessera::DataController::Instance()->WaitForBackgroundWrites();
    if (!engine::files::Exists(SaveFile(0))) return {};
    const tessera::JsonData record = tessera::JsonData::ReadFromFile(SaveFile(0));
    return record.listColoredObjectIndex.value_or(std::vector<ColoredObjectIndex>{});
  }
  // A stored setting as a new process would read it from the disk.
  int StoredOnDisk(const std::string& key) {
    engine::Settings fresh(dataDir.Path());
    return fresh.GetInt(key, -1);
  }

  AutoSave* autoSave = nullptr;
  std::shared_ptr<AutoSave::Clock::time_point> now = std::make_shared<AutoSave::Clock::time_point>(AutoSave::Clock::now());
};

// --- Quitting and losing the player's attention -------------------------------------------------

enum class Stop { WindowClosed, QuitAlertAccepted, Sigterm, Sigint, FocusLost };

const char* Name(Stop s) {
  switch (s) {
    case Stop::WindowClosed: return "WindowClosed";
    case Stop::QuitAlertAccepted: return "QuitAlertAccepted";
    case Stop::Sigterm: return "Sigterm";
    case Stop::Sigint: return "Sigint";
    case Stop::FocusLost: return "FocusLost";
  }
  return "?";
}

class StopTest : public AutoSaveHarness, public ::testing::WithParamInterface<Stop> {
 protected:
  void TearDown() override { platform::UninstallQuitSignals(); }

  // What each way of stopping does to the engine, as the frame loops see it.
  void StopTheGame(Stop how) {
    switch (how) {
      case Stop::WindowClosed:  // what the window's close event asks
        engine->Quit();
        Step();
        break;
      case Stop::QuitAlertAccepted: {
        input.TapKey(engine::Key::Escape);  // the painting screen goes back to the gallery...
        engine->GetSettings().SetInt("ORBEN_COINS", 78);
        engine->Get<engine::DeviceServices>().alertAnswer = true;
        input.TapKey(engine::Key::Escape);  // ...where the key offers to quit
        Step();
        break;
      }
      case Stop::Sigterm:
      case Stop::Sigint:
        platform::InstallQuitSignals();
        std::raise(how == Stop::Sigterm ? SIGTERM : SIGINT);
        EXPECT_TRUE(platform::QuitOnSignal(*engine));
        Step();
        break;
      case Stop::FocusLost:
        engine->NotifyApplicationFocus(false);
        break;
    }
  }
};

TEST_P(StopTest, SavesTheModelOnScreenAndFlushesTheSettings) {
  OpenGrid();
  HoldAndDrag({Cube(0, 0)});  // the first change is written at once
  Step();
  ASSERT_EQ(Saved().size(), 1u);
  HoldAndDrag({Cube(0, 1), Cube(0, 2)});  // within the 2 s: not yet on the disk
  Step();
  ASSERT_EQ(Saved().size(), 1u);
  engine->GetSettings().SetInt("ORBEN_COINS", 77);
  ASSERT_TRUE(engine::files::Delete(ThumbnailFile(0)));
  tessera::CameraMovement& camera = *player->cameraMovement;
  rig.view->SetOrthographicSize(gm->sizeShowNumberFace - 0.2f);  // close enough to read the numbers
  camera.CheckCameraZoomSize();
  ASSERT_TRUE(camera.hasZoomIn);

  StopTheGame(GetParam());

  const std::vector<ColoredObjectIndex> expected = {{0, 0}, {0, 1}, {0, 2}};
  EXPECT_EQ(Saved(), expected);
  EXPECT_TRUE(engine::files::Exists(ThumbnailFile(0))) << "the gallery lists started models by thumbnail";
  EXPECT_EQ(StoredOnDisk("ORBEN_COINS"), GetParam() == Stop::QuitAlertAccepted ? 78 : 77);
  if (GetParam() == Stop::FocusLost) {
    // The game goes on as it was, numbers shown again after the thumbnail's far view.
    EXPECT_FALSE(engine->QuitRequested());
    EXPECT_TRUE(PlayerController::isPlay);
    EXPECT_TRUE(camera.hasZoomIn);
    HoldAndDrag({Cube(0, 3)});
    EXPECT_TRUE(Cube(0, 3)->hasColored);
  } else {
    EXPECT_TRUE(engine->QuitRequested());
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWay, StopTest,
                         ::testing::Values(Stop::WindowClosed, Stop::QuitAlertAccepted, Stop::Sigterm, Stop::Sigint,
                                           Stop::FocusLost),
                         [](const auto& param) { return std::string(Name(param.param)); });

TEST_F(AutoSaveHarness, StoppingWithNothingNewWritesNothingButWaitsForAnAutosaveOnItsWay) {
  OpenGrid();
  EXPECT_TRUE(Saved().empty());
  engine->NotifyApplicationFocus(false);  // nothing painted: no file for an untouched model
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));
  engine->NotifyApplicationFocus(true);

  HoldAndDrag({Cube(0, 0)});
  Step();  // an autosave is queued for the worker...
  engine->Quit();
  Step();  // ...and the quit, with nothing newer to write, waits until it is on the disk
  EXPECT_TRUE(engine->Get<engine::FileWriter>().Idle());
  EXPECT_EQ(tessera::JsonData::ReadFromFile(SaveFile(0)).listColoredObjectIndex->size(), 1u);
}

// --- Autosave while painting ---------------------------------------------------------------------

TEST_F(AutoSaveHarness, WritesAtMostEveryTwoSecondsOfRealTimeTheLatestStateAndNothingWithoutAChange) {
  OpenGrid();
  StepSeconds(10);  // game time passes, nothing changes: no file
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));

  HoldAndDrag({Cube(0, 0)});
  Step();
  EXPECT_EQ(Saved().size(), 1u);  // the first change after a quiet spell goes out at once

  Advance(1.0);
  HoldAndDrag({Cube(0, 1)});
  StepSeconds(30);  // however much game time a fast loop steps, real time decides
  EXPECT_EQ(Saved().size(), 1u);
  Advance(0.9);
  HoldAndDrag({Cube(0, 2)});
  Step();
  EXPECT_EQ(Saved().size(), 1u);
  Advance(0.1);  // 2 s after the last write
  Step();
  EXPECT_EQ(Saved(), (std::vector<ColoredObjectIndex>{{0, 0}, {0, 1}, {0, 2}}));

  // No change for a long while: the file is not written again.
  ASSERT_TRUE(engine::files::Delete(SaveFile(0)));
  for (int i = 0; i < 5; ++i) {
    Advance(3);
    Step(10);
  }
  tessera::DataController::Instance()->WaitForBackgroundWrites();
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));

  // Recolouring a group is a change too.
  player->currentColorIndex = 1;
  Group(1)->ChangeColor(false, engine::Color{0.2f, 0.4f, 0.6f, 1});
  Step();
  tessera::DataController::Instance()->WaitForBackgroundWrites();
  ASSERT_TRUE(engine::files::Exists(SaveFile(0)));
  const tessera::JsonData record = tessera::JsonData::ReadFromFile(SaveFile(0));
  EXPECT_EQ(record.listColorObject->at(1).paintedColor, (engine::Color{0.2f, 0.4f, 0.6f, 1}));
}

TEST_F(AutoSaveHarness, ALeftModelIsNotWrittenAgainAndItsDeletedProgressStaysDeleted) {
  OpenGrid();
  HoldAndDrag({Cube(0, 0)});
  Step();
  Advance(0.5);
  HoldAndDrag({Cube(0, 1)});  // pending for the next autosave
  input.TapKey(engine::Key::Escape);  // leaving saves it all
  EXPECT_EQ(Saved().size(), 2u);
  // The gallery deletes the progress: nothing brings the old record back.
  ASSERT_TRUE(engine::files::Delete(SaveFile(0)));
  for (int i = 0; i < 5; ++i) {
    Advance(3);
    Step(5);
  }
  engine->Quit();
  Step();
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));
}

TEST_F(AutoSaveHarness, ABombIsOnTheDiskWithTheCubesItPaintedAsSoonAsItIsSpent) {
  OpenGrid();
  HoldAndDrag({Cube(0, 0)});
  Step();
  Advance(0.5);  // well inside the 2 s: only the bomb's own save can write now
  player->ActiveBlock();
  TapCube(Cube(2, 1));
  ASSERT_EQ(bombs->Bombs(), 4);
  int bombed = 0;
  for (const ColoredObjectIndex& entry : Saved()) bombed += entry.parentSiblingIndex == 2;
  EXPECT_EQ(bombed, CubeCount(2));
  EXPECT_EQ(StoredOnDisk(tessera::BombManager::PPK_BOMBS), 4);
}

}  // namespace
