// The camera shake and the snap back to a followed object.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/math/Random.h"
#include "game/camera/CameraController.h"
#include "support/EngineFixture.h"

using tessera::CameraController;

namespace {

class CameraControllerTest : public testing_support::EngineFixture {
 protected:
  CameraControllerTest() {
    engine::Random::Seed(7);
    engine->time.targetFrameRate = 30;
    followed = scene().CreateObject("Player");
    followed->GetTransform().SetPosition({1, 0, 0});
    object = scene().CreateObject("Camera");
    object->GetTransform().SetPosition(start);
    shaker = object->AddComponent<CameraController>();
    shaker->playerTransform = followed;
    Step();
  }

  glm::vec3 Position() { return object->GetTransform().Position(); }

  const glm::vec3 start{1, 2, -3};
  engine::SceneObject* followed = nullptr;
  engine::SceneObject* object = nullptr;
  CameraController* shaker = nullptr;
};

}  // namespace

TEST_F(CameraControllerTest, AShakeMovesWithinItsAmountAndEndsWhereItStarted) {
  shaker->ShakeCamera();
  int frames = 0;
  bool moved = false;
  while (shaker->Shaking() && frames < 100) {
    EXPECT_LE(glm::distance(Position(), start), shaker->shakeAmount + 1e-5f);
    moved = moved || Position() != start;
    Step();
    ++frames;
  }
  EXPECT_TRUE(moved);
  // 0.1 s of budget used at 0.3 per second of frame time: about a third of a second.
  EXPECT_NEAR(frames, 10, 1);
  EXPECT_EQ(Position(), start);
}

TEST_F(CameraControllerTest, AShakeWithNoBudgetOnlyPutsTheObjectBack) {
  shaker->shakeDuration = 0;
  shaker->ShakeCamera();
  EXPECT_EQ(Position(), start);
  EXPECT_FALSE(shaker->Shaking());
}

TEST_F(CameraControllerTest, OverlappingShakesStillEndWhereTheFirstStarted) {
  shaker->ShakeCamera();
  Step(3);
  shaker->ShakeCamera();
  Step(40);
  EXPECT_FALSE(shaker->Shaking());
  EXPECT_EQ(Position(), start);
}

TEST_F(CameraControllerTest, FixPositionKeepsTheOffsetMeasuredAtStart) {
  followed->GetTransform().SetPosition({5, 5, 5});
  shaker->FixPosition();
  EXPECT_EQ(Position(), glm::vec3(5, 5, 5) + (start - glm::vec3(1, 0, 0)));
}
