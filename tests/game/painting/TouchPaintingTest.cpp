// Touch painting played frame by frame: holds, drags, skipped cubes, a second finger, the tutorial
// gate and the release phase.
#include <gtest/gtest.h>

#include <set>

#include "game/tutorial/TutorialManager.h"
#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::PlayerController;

class TouchPaintingTest : public PaintingHarness {
 protected:
  void SetUp() override {
    Build({.models = {{"grid", Grid({12, 6, 4})}}});
    ASSERT_TRUE(Open(0)) << player->LastLoadError();
  }
  int PaintedIn(int g) {
    int n = 0;
    for (int c = 0; c < CubeCount(g); ++c) n += Cube(g, c)->hasColored ? 1 : 0;
    return n;
  }
  size_t SavedCount() const {
    const auto& list = tessera::Model::currentData->listColoredObjectIndex;
    return list ? list->size() : 0;
  }
};

TEST_F(TouchPaintingTest, LoadedModelSelectsFirstColourAndShowsItsBadge) {
  EXPECT_EQ(player->currentColorIndex, 0);
  EXPECT_EQ(player->colorIndexRemain, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(gm->GameState(), tessera::GameState::Playing);
  EXPECT_TRUE(badge->ActiveSelf());
  EXPECT_EQ(badgeText->GetText(), "12");
}

TEST_F(TouchPaintingTest, QuickTapPaintsNothing) {
  TapCube(Cube(0, 0));
  Step(5);
  EXPECT_FALSE(Cube(0, 0)->hasColored);
  EXPECT_EQ(player->coloredObjectCount, 0);
  EXPECT_TRUE(PlayerController::canMove);
}

TEST_F(TouchPaintingTest, HoldOfATenthOfASecondPaintsTheCube) {
  PressAndHold(Cube(0, 3), 0.1);
  Step();
  EXPECT_TRUE(Cube(0, 3)->hasColored);
  EXPECT_FALSE(PlayerController::canMove);
  ASSERT_EQ(SavedCount(), 1u);
  EXPECT_EQ((*tessera::Model::currentData->listColoredObjectIndex)[0].parentSiblingIndex, 0);
  EXPECT_EQ((*tessera::Model::currentData->listColoredObjectIndex)[0].currentSiblingIndex, 3);
  EXPECT_TRUE(paintBurst->Owner()->ActiveSelf());
  EXPECT_EQ(paintBurst->startColor, Cube(0, 3)->color);
  input.Release(0);
  EXPECT_TRUE(PlayerController::canMove);
  EXPECT_FALSE(player->isPainting);
}

TEST_F(TouchPaintingTest, DragPaintsEachCubeUnderTheFingerInOrder) {
  const std::vector<tessera::CubeController*> path{Cube(0, 0), Cube(0, 1), Cube(0, 2), Cube(0, 3)};
  HoldAndDrag(path);
  ASSERT_EQ(player->coloredObjectCount, 4);
  for (size_t i = 0; i < path.size(); ++i) EXPECT_EQ(player->coloredObject[i].Get(), path[i]->Owner()) << i;
  EXPECT_EQ(SavedCount(), 4u);
  EXPECT_EQ(Group(0)->listCubeRemains.size(), 8u);
  EXPECT_EQ(badgeText->GetText(), "8");
}

// A flick crosses several cubes between two frames: every one of them is painted, one per frame,
// in the order the finger passed them, even after it has lifted; the stroke ends with the last.
TEST_F(TouchPaintingTest, FastStrokePaintsEveryCubeItCrossedOnePerFrameInPathOrder) {
  PressAndHold(Cube(0, 0), 0.2);
  ASSERT_EQ(player->coloredObjectCount, 1);
  input.MoveTo(0, ScreenOf(Cube(0, 9)));
  EXPECT_EQ(player->coloredObjectCount, 2);
  input.Release(0);
  EXPECT_TRUE(player->isPainting);
  Step(10);
  ASSERT_EQ(player->coloredObjectCount, 10);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(player->coloredObject[static_cast<size_t>(c)].Get(), Cube(0, c)->Owner()) << c;
  EXPECT_EQ(SavedCount(), 10u);
  EXPECT_EQ(player->PendingPathCubes(), 0u);
  EXPECT_FALSE(player->isPainting);
}

TEST_F(TouchPaintingTest, DragSkipsCubesOfOtherColoursAndPaintedOnes) {
  HoldAndDrag({Cube(0, 0), Cube(0, 1)});
  // Over a painted cube, then a cube of colour 1, then an unpainted cube of colour 0.
  // Colour-0 cubes the route crosses on its way are painted too (in path order).
  HoldAndDrag({Cube(0, 2), Cube(0, 1), Cube(1, 0), Cube(0, 4)});
  Step(10);
  for (int c = 0; c < CubeCount(1); ++c) EXPECT_FALSE(Cube(1, c)->hasColored) << c;
  EXPECT_TRUE(Cube(0, 2)->hasColored);
  EXPECT_TRUE(Cube(0, 4)->hasColored);
  // No cube twice, in the list or in the save record.
  std::set<engine::SceneObject*> distinct;
  for (const auto& ref : player->coloredObject) distinct.insert(ref.Get());
  EXPECT_EQ(distinct.size(), player->coloredObject.size());
  EXPECT_EQ(SavedCount(), player->coloredObject.size());
}

TEST_F(TouchPaintingTest, SecondFingerSuspendsPaintingWhileItStays) {
  PressAndHold(Cube(0, 0), 0.2);
  ASSERT_TRUE(Cube(0, 0)->hasColored);
  input.Press(1, {100.0f, 100.0f});
  input.MoveTo(0, ScreenOf(Cube(0, 1)));
  input.Hold(2);
  EXPECT_FALSE(Cube(0, 1)->hasColored);
  input.Release(1);
  input.Hold(1);
  EXPECT_TRUE(Cube(0, 1)->hasColored);
  input.Release(0);
}

TEST_F(TouchPaintingTest, TutorialStepsOtherThanPaintAndDoneBlockPainting) {
  auto* tutorial = scene().CreateObject("TutorialManager")->AddComponent<tessera::TutorialManager>();
  int strokesEnded = 0;
  auto listener = PlayerController::CompletePaintTutorial.Connect([&] { ++strokesEnded; });
  for (auto s : {tessera::TutorialStep::Zoom, tessera::TutorialStep::MoveCam, tessera::TutorialStep::Rotate,
                 tessera::TutorialStep::Waiting}) {
    tutorial->SetCurrentTutorialStep(s);
    HoldAndDrag({Cube(0, 0), Cube(0, 1)});
    EXPECT_EQ(player->coloredObjectCount, 0) << static_cast<int>(s);
  }
  EXPECT_EQ(strokesEnded, 0);
  tutorial->SetCurrentTutorialStep(tessera::TutorialStep::Paint);
  HoldAndDrag({Cube(0, 0), Cube(0, 1), Cube(0, 2)});
  EXPECT_EQ(player->coloredObjectCount, 3);
  EXPECT_EQ(strokesEnded, 1);  // once per stroke, not per cube
}

TEST_F(TouchPaintingTest, CubeBeyondPaintReachIsNotPainted) {
  // Move the camera back along its view axis: the cube stays on screen (orthographic) but out of
  // the painting ray's reach.
  engine::Transform& cam = rig.camera->GetTransform();
  const glm::vec2 before = ScreenOf(Cube(0, 0));
  cam.SetPosition(cam.Position() - cam.Forward() * 6.0f);
  ASSERT_NEAR(glm::distance(before, ScreenOf(Cube(0, 0))), 0.0f, 0.5f);
  PlayerController::canMove = false;  // as if the camera had handed the touch over
  input.Press(0, ScreenOf(Cube(0, 0)));
  input.Hold(2);
  EXPECT_FALSE(Cube(0, 0)->hasColored);
  input.Release(0);
}

}  // namespace
