// Progress in the gallery on the real scene: a bar with the percentage on started models, the
// completed mark on finished ones, the coloured list's filter, and saves from before the figure
// was stored.
#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "engine/ui/Text.h"
#include "game/gallery/ColoredListFilter.h"
#include "game/model/ModelAsset.h"
#include "game/persistence/ModelProgress.h"
#include "support/GameHarness.h"

namespace {

using tessera::CharacterSelectManager;
using tessera::ColoredListFilter;
using tessera::ModelCallBack;
using tessera::ModelProgress;
using tessera::PlayerController;
using testing_support::GameHarness;

constexpr int ALL = CharacterSelectManager::ALL_LIST_KEY;
constexpr int COLORED = CharacterSelectManager::COLORED_LIST_KEY;

class GalleryProgressTest : public GameHarness {
 protected:
  // Opens item `item` of the ALL list, paints `cubes` cubes and goes back to the gallery.
  void PaintAndLeave(int item, int cubes) {
    ASSERT_TRUE(OpenFromGallery(ALL, item));
    for (int i = 0; i < cubes; ++i) {
      PaintACube();
      if (HasFatalFailure()) return;
      Step();
    }
    if (Player().IsModelFinished()) {
      // Back from the completion replay.
      ASSERT_TRUE(StepUntil([] { return Player().hasRebuild; }));
      Player().BackToGallery();
    } else {
      Player().HandleBackBtn();
    }
    ASSERT_TRUE(StepUntil([] { return !PlayerController::isPlay; }));
    Step(2);
  }
  static bool ShowsBadge(ModelCallBack* cell) { return cell->progressBadge->ActiveSelf(); }
  static bool ShowsDone(ModelCallBack* cell) { return cell->completedMark->ActiveSelf(); }
  static std::string Percent(ModelCallBack* cell) { return cell->progressLabel->GetText(); }
  std::string StoredFigure(int model) {
    return settings().GetString(ModelProgress::Key(std::string(PACK_FOLDER) + ModelName(0, model)));
  }
  // The models the coloured list shows now, in order.
  std::vector<int> ColoredModels() {
    std::vector<int> out;
    auto* list = ListOf(COLORED);
    for (int i = 0; i < list->totalCount; ++i)
      if (auto* cell = CellFor(list, i)) out.push_back(cell->thisModelIndex);
    return out;
  }
  ColoredListFilter& Filter() { return *Gallery().coloredFilter.Get(); }
};

TEST_F(GalleryProgressTest,
       StartedModelsShowTheirPercentageFinishedOnesTheMarkAndTheFilterSplitsThem) {
  Build(Packs({3}));  // three colours of two cubes each
  PaintAndLeave(0, 2);
  PaintAndLeave(1, 6);
  EXPECT_EQ(StoredFigure(0), "2/6");
  EXPECT_EQ(StoredFigure(1), "6/6");

  auto* all = ListOf(ALL);
  ModelCallBack* started = CellFor(all, 0);
  ModelCallBack* finished = CellFor(all, 1);
  ModelCallBack* untouched = CellFor(all, 2);
  ASSERT_TRUE(started && finished && untouched);
  EXPECT_TRUE(ShowsBadge(started));
  EXPECT_FALSE(ShowsDone(started));
  EXPECT_EQ(Percent(started), "33%");
  EXPECT_NEAR(started->progressBar->fillAmount, 2.0f / 6.0f, 1e-5f);
  EXPECT_TRUE(ShowsDone(finished));
  EXPECT_FALSE(ShowsBadge(finished));
  EXPECT_FALSE(ShowsBadge(untouched));
  EXPECT_FALSE(ShowsDone(untouched));

  // The chips sit above the coloured list and go with it.
  EXPECT_FALSE(Filter().Owner()->ActiveInHierarchy());
  Gallery().ShowColoredObject(true);
  Step();
  EXPECT_TRUE(Filter().Owner()->ActiveInHierarchy());
  EXPECT_EQ(ColoredModels(), (std::vector<int>{0, 1}));
  EXPECT_TRUE(ShowsBadge(CellFor(ListOf(COLORED), 0)));
  EXPECT_FALSE(Filter().emptyNote->ActiveSelf());

  Filter().inProgressChip->Click();
  Step();
  EXPECT_EQ(ColoredModels(), (std::vector<int>{0}));
  Filter().completedChip->Click();
  Step();
  EXPECT_EQ(ColoredModels(), (std::vector<int>{1}));
  EXPECT_TRUE(ShowsDone(CellFor(ListOf(COLORED), 0)));

  // Deleting the one completed model empties the filtered list; its figure goes with it.
  CellFor(ListOf(COLORED), 0)->deleteBtn->Click();
  Popup().delteBtn->GetComponent<engine::ui::Button>()->Click();
  Step();
  EXPECT_TRUE(ColoredModels().empty());
  EXPECT_EQ(ListOf(COLORED)->totalCount, 0);
  EXPECT_TRUE(Filter().emptyNote->ActiveSelf()) << "an empty filter says so";
  EXPECT_EQ(StoredFigure(1), "");
  EXPECT_FALSE(ShowsDone(CellFor(all, 1)));

  // Finishing the one in progress moves it under "Completed" while that filter is on.
  Gallery().ShowColoredObject(false);
  PaintAndLeave(0, 4);
  Gallery().ShowColoredObject(true);
  Step();
  EXPECT_EQ(ColoredModels(), (std::vector<int>{0}));
  Filter().allChip->Click();
  Step();
  EXPECT_EQ(ColoredModels(), (std::vector<int>{0}));
  EXPECT_TRUE(ShowsDone(CellFor(all, 0)));
}

TEST_F(GalleryProgressTest,
       ASaveWithoutAStoredFigureGetsOneFromItsFilesAndADamagedOneShowsNothing) {
  Build(Packs({2}));
  PaintAndLeave(0, 3);
  PaintAndLeave(1, 1);
  // As saved by a version that stored no figure.
  for (int m : {0, 1})
    settings().DeleteKey(ModelProgress::Key(std::string(PACK_FOLDER) + ModelName(0, m)));
  const std::string damaged =
      engine::paths::PersistentDataPath() + "/Resources/Data/savedata2PACK1.json";
  ASSERT_TRUE(engine::files::WriteText(damaged, "{\"listColorObject\": [nonsense"));

  auto* all = ListOf(ALL);
  all->RefillCells(0);
  Step();
  ASSERT_TRUE(CellFor(all, 0) && CellFor(all, 1));
  EXPECT_TRUE(ShowsBadge(CellFor(all, 0)));
  EXPECT_EQ(Percent(CellFor(all, 0)), "50%");
  EXPECT_EQ(StoredFigure(0), "3/6") << "computed once, then read";
  EXPECT_FALSE(ShowsBadge(CellFor(all, 1)));
  EXPECT_FALSE(ShowsDone(CellFor(all, 1)));
  EXPECT_EQ(StoredFigure(1), "");
  // Unknown progress counts as in progress, never as completed.
  Gallery().ShowColoredObject(true);
  Filter().SetShow(ColoredListFilter::Show::Completed);
  Step();
  EXPECT_TRUE(ColoredModels().empty());
  Filter().SetShow(ColoredListFilter::Show::InProgress);
  Step();
  EXPECT_EQ(ColoredModels(), (std::vector<int>{0, 1}));
}

TEST(ModelProgressTest, OnlyAWellFormedFigureIsRead) {
  struct Case {
    const char* text;
    bool read;
  };
  for (const Case& c :
       {Case{"3/6", true}, Case{"0/1", true}, Case{"6/6", true}, Case{"7/6", false},
        Case{"0/0", false}, Case{"-1/5", false}, Case{"3/", false}, Case{"/6", false},
        Case{"3/6x", false}, Case{"a/b", false}, Case{"", false}, Case{"99999999999/1", false}})
    EXPECT_EQ(ModelProgress::Parse(c.text).has_value(), c.read) << c.text;
  EXPECT_EQ(ModelProgress::Parse("1/3")->Percent(), 33);
  EXPECT_EQ((ModelProgress{5, 6}.Percent()), 83);
  EXPECT_FALSE((ModelProgress{5, 6}.Complete()));
  EXPECT_TRUE((ModelProgress{6, 6}.Complete()));
}

}  // namespace
