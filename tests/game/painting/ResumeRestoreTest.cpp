// Resuming a saved model restores its painted cubes over several frames under the loading
// overlay: whatever the split, the model ends up exactly as it was saved, and a save or a quit in
// the middle of the restore never writes a half-restored state over the file.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "engine/io/Files.h"
#include "game/persistence/JsonData.h"
#include "support/PaintingHarness.h"

using namespace tessera;

namespace {

class ResumeRestoreTest : public testing_support::PaintingHarness,
                          public testing::WithParamInterface<int> {
 protected:
  // Group 0 painted to the end, group 1 all but 4 cubes, group 2 all but 6 and recoloured, the
  // cubes listed in an interleaved painting order.
  void SetUp() override {
    Build({{{"Cubes", Grid({30, 24, 40})}}});
    JsonData record;
    record.modelIndex = record.packModelIndex = 1;  // what the game writes for model 1 of pack 1
    auto& order = record.listColoredObjectIndex.emplace();
    auto& groups = record.listColorObject.emplace();
    for (int g = 0; g < 4; ++g)
      groups.emplace_back(std::vector<int>{}, g, engine::Color{0, 0, 0, 0});
    groups[2].paintedColor = {0.9f, 0.2f, 0.4f, 1};
    const std::vector<int> counts{30, 20, 34};
    for (int i = 0; i < 40; ++i)
      for (int g = 0; g < 3; ++g) {
        if (i >= counts[static_cast<size_t>(g)]) continue;
        const int c = g == 1 ? (i * 7) % 24 : (g == 2 ? (i < 20 ? i : i + 6) : i);
        order.push_back({g, c});
        groups[static_cast<size_t>(g)].listColored.push_back(c);
      }
    saved = record;
    auto shared = std::make_shared<JsonData>(record);
    ASSERT_TRUE(DataController::Instance()->WriteSaveData(shared, 1, 1));
    savedText = *engine::files::ReadText(SaveFile(0));
    gm->restoreCubesPerFrame = GetParam();
  }

  // Picks the model as a gallery tap does, waits until it is read and built (the restore starts
  // in the frame it is set up), then steps `frames` more.
  void PickAndStep(int frames) {
    Pick(0);
    CharacterSelectManager::hasSelect = true;
    gm->Loading();
    player->CreateModel();
    ASSERT_TRUE(StepUntil([] { return Root() != nullptr; }));
    for (int i = 0; i < frames; ++i) Step();
  }
  static bool Restoring() {
    const Model* model = Root() ? Root()->GetComponent<Model>() : nullptr;
    return model && model->IsRestoring();
  }

  JsonData saved;
  std::string savedText;
};

TEST_P(ResumeRestoreTest, ModelEndsUpExactlyAsSavedWhateverTheFrameSplit) {
  PickAndStep(0);
  int restoringFrames = 0;
  while (Restoring() && restoringFrames < 1000) {
    EXPECT_FALSE(PlayerController::isPlay) << "painting waits for the restore";
    Step();
    ++restoringFrames;
  }
  // 84 painted cubes to show, 30 of them in a finished group that needs no showing.
  if (GetParam() < 54) {
    EXPECT_GE(restoringFrames, 54 / GetParam() - 1);
  } else {
    EXPECT_EQ(restoringFrames, 0);
  }
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  Step();

  std::set<std::pair<int, int>> painted;
  for (const auto& e : *saved.listColoredObjectIndex)
    painted.emplace(e.parentSiblingIndex, e.currentSiblingIndex);
  const std::vector<int> sizes{30, 24, 40};
  for (int g = 0; g < 3; ++g)
    for (int c = 0; c < sizes[static_cast<size_t>(g)]; ++c) {
      CubeController* cube = Cube(g, c);
      const bool expected = painted.contains({g, c});
      ASSERT_EQ(cube->hasColored, expected) << g << "/" << c;
    }
  EXPECT_EQ(Group(0)->listCubeRemains.size(), 0u);
  EXPECT_EQ(Group(1)->listCubeRemains.size(), 4u);
  EXPECT_EQ(Group(2)->listCubeRemains.size(), 6u);
  EXPECT_TRUE(Group(0)->bePainted);
  EXPECT_FALSE(Group(1)->bePainted);
  EXPECT_EQ(Group(2)->currentColor, (engine::Color{0.9f, 0.2f, 0.4f, 1}));
  EXPECT_EQ(Group(1)->PaintedCubes(), 20);
  // The replay order is the painting order.
  ASSERT_EQ(player->coloredObjectCount, 84);
  std::vector<ColoredObjectIndex> order;
  for (const auto& ref : player->coloredObject)
    order.push_back({ref->Parent()->SiblingIndex(), ref->SiblingIndex()});
  EXPECT_EQ(order, *saved.listColoredObjectIndex);
  EXPECT_EQ(player->currentColorIndex, 1) << "the first colour with cubes left is selected";
  EXPECT_EQ(player->colorIndexRemain, (std::vector<int>{1, 2}));
  EXPECT_TRUE(Model::currentData->ToJson() == saved.ToJson()) << "the record is as loaded";
  // And the model still plays to its end.
  PaintSelectedColour();
  Step(2);
  EXPECT_EQ(Group(1)->listCubeRemains.size(), 0u);
  EXPECT_EQ(player->currentColorIndex, 2);
}

TEST_P(ResumeRestoreTest, SaveOrQuitInTheMiddleOfTheRestoreKeepsTheWholeSave) {
  if (GetParam() >= 54) GTEST_SKIP() << "restored in the frame the model is set up";
  PickAndStep(2);
  ASSERT_TRUE(Restoring());
  player->SaveGame();  // what leaving the model does
  Step();
  ASSERT_TRUE(Restoring());
  EXPECT_TRUE(*engine::files::ReadText(SaveFile(0)) == savedText);
  EXPECT_FALSE(engine::files::Exists(ThumbnailFile(0))) << "no picture of a half-restored model";
  engine->Quit();
  Step();
  DataController::Instance()->WaitForBackgroundWrites();
  EXPECT_TRUE(*engine::files::ReadText(SaveFile(0)) == savedText);
}

INSTANTIATE_TEST_SUITE_P(Split, ResumeRestoreTest, testing::Values(1, 7, 4000),
                         [](const testing::TestParamInfo<int>& split) {
                           return "PerFrame" + std::to_string(split.param);
                         });

}  // namespace
