// Completion, the rebuild replay, leaving and resuming, saving and thumbnails, played through the
// harness; and a model asset that cannot be loaded.
#include <gtest/gtest.h>

#include "engine/device/DeviceServices.h"
#include "engine/io/Files.h"
#include "engine/render/MeshRenderer.h"
#include "game/persistence/JsonData.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraMovement.h"
#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::PlayerController;

class CompletionTest : public PaintingHarness {
 protected:
  void SetUp() override {
    Build({.models = {{"small", Grid({3, 2})}, {"other", Grid({4})}, {"missing", {}}}});
    rebuildStarted_ = PlayerController::RebuildModel.Connect([this] { ++rebuildStarts; });
    rebuildEnded_ = PlayerController::EndRebuild.Connect([this] { ++rebuildEnds; });
    rebuildCompleted_ = PlayerController::CompleteRebuild.Connect([this] { ++rebuildCompletes; });
  }
  void PaintAll() {
    while (!player->colorIndexRemain.empty() && !player->hasRebuild) {
      PaintSelectedColour();
      Step(3);
    }
  }
  tessera::JsonData Saved(int modelIndex) const { return tessera::JsonData::ReadFromFile(SaveFile(modelIndex)); }
  static std::vector<std::pair<int, int>> Addresses(const tessera::JsonData& data) {
    std::vector<std::pair<int, int>> out;
    if (data.listColoredObjectIndex)
      for (const auto& a : *data.listColoredObjectIndex) out.emplace_back(a.parentSiblingIndex, a.currentSiblingIndex);
    return out;
  }

  int rebuildStarts = 0;
  int rebuildEnds = 0;
  int rebuildCompletes = 0;

 private:
  engine::Connection rebuildStarted_, rebuildEnded_, rebuildCompleted_;
};

TEST_F(CompletionTest, CompletionSavesEveryCubeThenReplaysInPaintingOrder) {
  ASSERT_TRUE(Open(0));
  HoldAndDrag({Cube(0, 2)});
  HoldAndDrag({Cube(0, 0), Cube(0, 1)});
  Step(3);
  HoldAndDrag({Cube(1, 1), Cube(1, 0)});
  Step();
  ASSERT_EQ(rebuildStarts, 1);
  const std::vector<std::pair<int, int>> order{{0, 2}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_EQ(Addresses(Saved(0)), order);
  EXPECT_EQ(Saved(0).modelIndex, 1);
  EXPECT_EQ(Saved(0).packModelIndex, 1);
  EXPECT_TRUE(engine::files::Exists(ThumbnailFile(0)));

  // The replay shows cubes in that order; all of them within the frames its pace allows.
  StepUntil([&] { return rebuildCompletes > 0; }, 30);
  EXPECT_EQ(rebuildCompletes, 1);
  // Each group keeps the cubes it was handed back, in replay order.
  std::vector<std::pair<int, int>> replayed;
  for (int g = 0; g < 2; ++g)
    for (const auto& cube : Group(g)->cubeRebuilds) replayed.emplace_back(g, cube->ChildIndex());
  EXPECT_EQ(replayed, order);
  EXPECT_TRUE(player->hasRebuild);  // the finished model stays until the rebuild is left
}

TEST_F(CompletionTest, ReplayPlacesAsManyCubesPerFrameAsItsPaceAllows) {
  tessera::ModelAsset big = Grid({100, 100, 100});
  WriteAsset("small", big);
  ASSERT_TRUE(Open(0));
  player->timeCreate = 0.001f;  // 1000 cubes a second: about 33 per 30 fps frame
  PaintAll();
  ASSERT_TRUE(player->hasRebuild);
  int frames = 0;
  StepUntil([&] {
    ++frames;
    return rebuildCompletes > 0;
  }, 100);
  EXPECT_EQ(rebuildCompletes, 1);
  EXPECT_LE(frames, 14);  // 300 cubes at 1000 per second: 0.3 s, not 300 frames
  EXPECT_GE(frames, 3);   // and spread over frames at that pace, not all at once
}

TEST_F(CompletionTest, BackDuringRebuildEndsItThenSecondBackSavesAndLeaves) {
  ASSERT_TRUE(Open(0));
  PaintAll();
  ASSERT_TRUE(player->hasRebuild);
  ASSERT_TRUE(engine::files::Delete(SaveFile(0)));
  input.TapKey(engine::Key::Escape);
  EXPECT_FALSE(player->hasRebuild);
  EXPECT_EQ(rebuildEnds, 1);
  EXPECT_FALSE(player->RebuildRunning());
  EXPECT_TRUE(PlayerController::isPlay);
  EXPECT_TRUE(Root()->ActiveSelf());
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));  // the first press does not save

  input.TapKey(engine::Key::Escape);
  EXPECT_FALSE(PlayerController::isPlay);
  EXPECT_FALSE(Root()->ActiveSelf());  // kept for a resume
  EXPECT_TRUE(selectUI->ActiveSelf());
  EXPECT_FALSE(gameplayUI->ActiveSelf());
  EXPECT_EQ(Addresses(Saved(0)).size(), 5u);
}

TEST_F(CompletionTest, ChangingModelDuringReplayStopsItWithoutEndRebuild) {
  ASSERT_TRUE(Open(0));
  player->timeCreate = 10;  // a slow replay, still running when the next model is picked
  PaintAll();
  ASSERT_TRUE(player->RebuildRunning());
  completeUI->SetActive(true);
  ASSERT_TRUE(Open(1));
  EXPECT_EQ(rebuildEnds, 0);
  EXPECT_FALSE(player->hasRebuild);
  EXPECT_FALSE(player->RebuildRunning());
  EXPECT_FALSE(completeUI->ActiveSelf());
  EXPECT_EQ(player->currentLoadMode, tessera::LoadMode::Change);
  Step(10);
  EXPECT_EQ(rebuildCompletes, 0);
  for (int c = 0; c < 4; ++c) EXPECT_FALSE(Cube(0, c)->hasColored);
}

// The rebuild turns the camera; the next model, whether reached through the gallery or picked
// over the finished one, starts still and paints from its first touch.
TEST_F(CompletionTest, TheRebuildsTurnDoesNotCarryIntoTheNextModel) {
  tessera::CameraMovement& cam = *rig.movement;
  ASSERT_TRUE(Open(0));
  PaintAll();
  ASSERT_TRUE(StepUntil([&] { return rebuildCompletes == 1; }));
  ASSERT_TRUE(cam.autoRotate);
  player->HandleBackBtn();  // leaves the rebuild; the finished model keeps turning
  EXPECT_TRUE(cam.autoRotate);
  player->HandleBackBtn();
  EXPECT_FALSE(cam.autoRotate);
  ASSERT_TRUE(Open(1));
  EXPECT_FALSE(cam.autoRotate);
  PressAndHold(Cube(0, 0), 0.2);
  EXPECT_TRUE(Cube(0, 0)->hasColored);
  input.Release(0);

  PaintAll();
  ASSERT_TRUE(StepUntil([&] { return rebuildCompletes == 2; }));
  ASSERT_TRUE(cam.autoRotate);
  ASSERT_TRUE(Open(0));  // picked over the finished model, still on screen
  EXPECT_FALSE(cam.autoRotate);
}

// Painting, the hint, the bomb and the completion each ask the sound manager for their sound.
TEST_F(CompletionTest, PlayAsksForItsSounds) {
  ASSERT_TRUE(Open(0));
  HoldAndDrag({Cube(0, 0)});
  EXPECT_EQ(SoundRequests("paint.wav"), 1);
  player->FindCubeRemain();
  EXPECT_EQ(SoundRequests("magnifier.wav"), 1);
  player->ActiveBlock();
  TapCube(Cube(1, 0));
  EXPECT_EQ(SoundRequests("bomb_paint.wav"), 1);
  EXPECT_EQ(SoundRequests("complete.wav"), 0);
  // The bomb jolts the camera for a moment, then leaves it where it was.
  ASSERT_TRUE(rig.shake->Shaking());
  ASSERT_TRUE(StepUntil([&] { return !rig.shake->Shaking(); }, 60));
  EXPECT_LT(glm::distance(rig.camera->GetTransform().Position(), rig.shake->originalPos), 1e-5f);
  HoldAndDrag({Cube(0, 1), Cube(0, 2)});
  EXPECT_EQ(SoundRequests("paint.wav"), 3);
  Step(2);
  EXPECT_EQ(rebuildStarts, 1);
  EXPECT_EQ(SoundRequests("complete.wav"), 1);
}

TEST_F(CompletionTest, LeavingSavesProgressAndResumeContinuesWhereItWas) {
  ASSERT_TRUE(Open(0));
  HoldAndDrag({Cube(0, 1), Cube(0, 2)});
  player->HandleBackBtn();
  EXPECT_EQ(Addresses(Saved(0)), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
  EXPECT_TRUE(engine::files::Exists(ThumbnailFile(0)));
  EXPECT_FALSE(Root()->ActiveSelf());

  // Same pick: the kept instance comes back as it was.
  engine::SceneObject* kept = Root();
  ASSERT_TRUE(Open(0));
  EXPECT_EQ(Root(), kept);
  EXPECT_TRUE(Root()->ActiveSelf());
  EXPECT_TRUE(gameplayUI->ActiveSelf());
  EXPECT_FALSE(tessera::CharacterSelectManager::hasSelect);
  HoldAndDrag({Cube(0, 0)});
  EXPECT_EQ(player->coloredObjectCount, 3);

  // Another model and back again: progress comes from the file, in its saved order.
  player->HandleBackBtn();
  ASSERT_TRUE(Open(1));
  player->HandleBackBtn();
  ASSERT_TRUE(Open(0));
  ASSERT_EQ(player->coloredObjectCount, 3);
  EXPECT_EQ(player->coloredObject[0].Get(), Cube(0, 1)->Owner());
  EXPECT_EQ(player->coloredObject[2].Get(), Cube(0, 0)->Owner());
  EXPECT_EQ(player->currentColorIndex, 1);  // colour 0 is finished
}

TEST_F(CompletionTest, ResumingDuringRebuildEndsItWithTheEvent) {
  ASSERT_TRUE(Open(0));
  player->timeCreate = 10;
  PaintAll();
  completeUI->SetActive(true);
  player->ContinuePlaying();
  EXPECT_EQ(rebuildEnds, 1);
  EXPECT_FALSE(player->hasRebuild);
  EXPECT_FALSE(player->RebuildRunning());
  EXPECT_FALSE(completeUI->ActiveSelf());
  EXPECT_TRUE(PlayerController::isPlay);
}

TEST_F(CompletionTest, ThrottledSaveWritesOncePerHalfSecond) {
  ASSERT_TRUE(Open(0));
  HoldAndDrag({Cube(0, 0)});
  player->SaveGameWithDelay();
  ASSERT_TRUE(engine::files::Delete(SaveFile(0)));
  player->SaveGameWithDelay();  // dropped, not postponed
  StepSeconds(0.6);
  EXPECT_FALSE(engine::files::Exists(SaveFile(0)));
  player->SaveGameWithDelay();
  EXPECT_TRUE(engine::files::Exists(SaveFile(0)));
}

TEST_F(CompletionTest, FinishRebuildWithoutRebuildStillRefreshesTheBadge) {
  ASSERT_TRUE(Open(0));
  badge->SetActive(false);
  player->FinishRebuild(true);
  Step();
  EXPECT_EQ(rebuildEnds, 0);
  EXPECT_TRUE(badge->ActiveSelf());
  EXPECT_EQ(badgeText->GetText(), "3");
}

TEST_F(CompletionTest, UnloadableModelReturnsToTheGalleryWithAMessage) {
  auto& device = engine->Get<engine::DeviceServices>();
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "change" : "create");
    if (change) {
      ASSERT_TRUE(Open(0));
    }
    tessera::CharacterSelectManager::hasSelect = true;
    device.record.clear();
    EXPECT_FALSE(Open(2, 10));
    EXPECT_FALSE(player->LastLoadError().empty());
    EXPECT_FALSE(tessera::CharacterSelectManager::hasSelect);
    EXPECT_FALSE(player->hasCreateModel);
    EXPECT_EQ(Root(), nullptr);
    EXPECT_TRUE(selectUI->ActiveSelf());
    EXPECT_FALSE(gameplayUI->ActiveSelf());
    ASSERT_EQ(device.record.size(), 1u);
    EXPECT_EQ(device.record[0], std::string("alert:") + PlayerController::MODEL_LOAD_FAILED_MESSAGE);
    EXPECT_TRUE(logs.Contains("missing"));
  }
  // A later good pick loads normally.
  EXPECT_TRUE(Open(1));
}

}  // namespace
