// A player's journey through the real game scene, headless at a fixed step: picking in the
// gallery, painting with touches to the end, the completion screen, leaving and coming back,
// a restart, and erasing progress. The touches come from the autoplayer, which only pushes input.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "app/autoplay/Autoplay.h"
#include "engine/image/Image.h"
#include "engine/input/ScriptedInput.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"
#include "support/GameHarness.h"

namespace {

using tessera::Autoplay;
using tessera::PlayerController;
constexpr int ALL = tessera::CharacterSelectManager::ALL_LIST_KEY;
constexpr int COLORED = tessera::CharacterSelectManager::COLORED_LIST_KEY;

class PlayerJourneyTest : public testing_support::GameHarness {
 protected:
  // Plays model `model` of pack 0 until it is done or `limit` cubes are painted.
  tessera::AutoplayReport Play(int model, int limit = -1) {
    auto* autoplay = scene().CreateObject("Autoplay")->AddComponent<Autoplay>();
    autoplay->packIndex = 0;
    autoplay->modelIndex = model;
    autoplay->paintLimit = limit;
    autoplay->completionViewSeconds = 0.5f;
    EXPECT_TRUE(StepUntil([&] { return autoplay->Report().finished; }, 20000));
    const tessera::AutoplayReport report = autoplay->Report();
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

  void Back() {
    input.TapKey(engine::Key::Escape);
    Step(3);
  }

  static std::set<std::pair<int, int>> SavedCubes(int model) {
    std::set<std::pair<int, int>> cubes;
    const std::string path = tessera::DataController::GetSaveDataFilePath(model + 1, 1);
    auto text = engine::files::ReadText(path);
    if (!text) return cubes;
    auto data = tessera::JsonData::FromJson(*text, path);
    EXPECT_TRUE(data.Ok()) << data.ErrorMessage();
    if (data && data->listColoredObjectIndex) {
      for (const auto& entry : *data->listColoredObjectIndex) {
        EXPECT_TRUE(cubes.insert({entry.parentSiblingIndex, entry.currentSiblingIndex}).second) << "a cube saved twice";
      }
    }
    return cubes;
  }

  engine::ScriptedInput input{*engine};
};

TEST_F(PlayerJourneyTest, AFreshPlayerPaintsAFreeModelToTheEndAndItIsSavedWithItsPicture) {
  Build(Packs({3}, {{0, 2}}));
  const tessera::AutoplayReport report = Play(1);
  ASSERT_TRUE(report.completed) << report.failure;
  EXPECT_EQ(report.cubesTotal, 6);
  EXPECT_EQ(report.cubesPainted, 6);
  EXPECT_GE(report.strokes, 1);
  // The rebuild has played and the completion screen is up.
  EXPECT_FALSE(Player().RebuildRunning());
  EXPECT_TRUE(Screens().completeUI->ActiveInHierarchy());
  EXPECT_EQ(SavedCubes(1).size(), 6u);
  auto thumbnail = engine::LoadPng(PlayerController::ThumbnailPath(0, 1));
  ASSERT_TRUE(thumbnail.Ok()) << thumbnail.ErrorMessage();
  EXPECT_EQ(thumbnail->Width(), 32);
}

TEST_F(PlayerJourneyTest, LeavingRestartingAndErasingKeepExactlyWhatWasSaved) {
  Build(Packs({2}));
  tessera::AutoplayReport report = Play(0, 3);
  ASSERT_TRUE(report.stoppedAtLimit) << report.failure;
  ASSERT_EQ(report.cubesPainted, 3);
  Back();
  ASSERT_TRUE(Screens().selectionUi->ActiveSelf());
  EXPECT_EQ(SavedCubes(0).size(), 3u);

  // Back in: the three painted cubes are there and the rest can still be painted.
  report = Play(0, 0);
  EXPECT_TRUE(report.stoppedAtLimit) << report.failure;
  EXPECT_EQ(report.cubesTotal, 6);
  EXPECT_EQ(PaintedOnScreen(), 3);
  Back();

  // A restart of the game: the scene is built anew from what is stored.
  scene().ReloadActiveScene();
  Step(3);
  report = Play(0, 0);
  EXPECT_EQ(PaintedOnScreen(), 3);
  Back();
  report = Play(0);
  ASSERT_TRUE(report.completed) << report.failure;
  EXPECT_EQ(report.cubesPainted, 3);
  EXPECT_EQ(SavedCubes(0).size(), 6u);
  Back();  // the first back leaves the rebuilt view for the painted model, the second the model
  Back();
  ASSERT_TRUE(Screens().selectionUi->ActiveSelf());
  EXPECT_EQ(Player().modelColoreds.size(), 1u);

  // Erasing it from the coloured list: the next time it opens unpainted.
  Gallery().ShowColoredObject(true);
  Step();
  auto* cell = CellFor(ListOf(COLORED), 0);
  ASSERT_NE(cell, nullptr);
  cell->deleteBtn->Click();
  Popup().delteBtn->GetComponent<engine::ui::Button>()->Click();
  Step();
  EXPECT_TRUE(SavedCubes(0).empty());
  Gallery().ShowColoredObject(false);
  Step();
  report = Play(0, 0);
  EXPECT_EQ(PaintedOnScreen(), 0);
}

}  // namespace
