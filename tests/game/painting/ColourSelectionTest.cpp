// Colour selection through play: automatic moves when a colour is finished, palette taps, the
// number-material highlight, the badge, and completion when no colour remains.
#include <gtest/gtest.h>

#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::PlayerController;

// Each number in the grid is one colour's cube count. Neighbouring colours alternate between 2 and
// 3 cubes, so a badge still showing the previous colour's count would not match.
class ColourSelectionTest : public PaintingHarness {
 protected:
  void SetUp() override {
    Build({.models = {{"five", Grid({2, 3, 2, 3, 2})}}});
    ASSERT_TRUE(Open(0)) << player->LastLoadError();
  }
  void FinishSelected() {
    PaintSelectedColour();
    Step(3);  // merging waits for a frame without a touch
  }
  engine::Color NumberColor(int i) const { return player->numberMaterials[static_cast<size_t>(i)]->GetColor(); }
  // Checks all five materials, so a highlight left behind on an earlier colour fails too. An index
  // outside 0 to 4, such as -1, matches none and requires every number to be white.
  void ExpectOnlyHighlighted(int index) {
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(NumberColor(i), i == index ? player->selectColor : engine::Color::White()) << "number material " << i;
  }
};

TEST_F(ColourSelectionTest, FinishedColoursMoveThreeToFourToOneThenComplete) {
  std::vector<int> announced;
  auto listener = PlayerController::ChangeCurrentColorEvent.Connect([&](int i) { announced.push_back(i); });
  int rebuilds = 0;
  auto rebuild = PlayerController::RebuildModel.Connect([&] { ++rebuilds; });
  player->selectColor = engine::Color{1, 0, 0, 1};

  FinishSelected();  // colour 0 → moves on to 1
  EXPECT_EQ(player->currentColorIndex, 1);
  // Skipping colour 1 leaves a gap behind the selection: after 3 and 4 no later colour remains, so
  // the next move has to go back to 1.
  player->ChangeColorIndex(2, true, false);
  FinishSelected();  // colour 2 → moves on to 3
  ASSERT_EQ(player->colorIndexRemain, (std::vector<int>{1, 3, 4}));
  ASSERT_EQ(player->currentColorIndex, 3);

  FinishSelected();
  EXPECT_EQ(player->currentColorIndex, 4);
  ExpectOnlyHighlighted(4);
  EXPECT_EQ(badgeText->GetText(), "2");
  FinishSelected();
  EXPECT_EQ(player->currentColorIndex, 1);
  ExpectOnlyHighlighted(1);
  EXPECT_EQ(badgeText->GetText(), "3");
  EXPECT_EQ(rebuilds, 0);
  FinishSelected();
  EXPECT_TRUE(player->colorIndexRemain.empty());
  EXPECT_EQ(rebuilds, 1);
  EXPECT_TRUE(player->hasRebuild);
  Step(4);
  EXPECT_FALSE(badge->ActiveSelf());  // hidden 0.1 s after completion
  // The starting colour 0 is missing because the listener connects after the model is opened. The
  // 2 comes from the direct selection, and finishing the last colour announces nothing.
  EXPECT_EQ(announced, (std::vector<int>{1, 2, 3, 4, 1}));
}

TEST_F(ColourSelectionTest, PaletteTapOnAFinishedColourSelectsItWithoutHighlightOrPainting) {
  FinishSelected();  // colour 0 done, 1 selected
  player->ChangeColorIndex(0, true, false);
  EXPECT_EQ(player->currentColorIndex, 0);
  ExpectOnlyHighlighted(-1);
  EXPECT_FALSE(badge->ActiveSelf());
  // These cubes are unpainted but belong to colour 1 while 0 is selected, so the drag must leave
  // them alone.
  HoldAndDrag({Cube(1, 0), Cube(1, 1)});
  EXPECT_FALSE(Cube(1, 0)->hasColored);
  player->ChangeColorIndex(3, true, false);
  ExpectOnlyHighlighted(3);
  EXPECT_EQ(badgeText->GetText(), "3");
}

TEST_F(ColourSelectionTest, CountColorOfAFullyPaintedModelLeavesNothingSelected) {
  // Emptying the lists directly means no painting moves the selection. Index 3 is deliberately
  // stale, so the 0 below can only come from the recount.
  for (int g = 0; g < 5; ++g) Group(g)->listCubeRemains.clear();
  player->currentColorIndex = 3;
  player->CountColorCurrentModel();
  EXPECT_TRUE(player->colorIndexRemain.empty());
  EXPECT_EQ(player->currentColorIndex, 0);
}

}  // namespace
