// The orbit camera: the rig and its start view, turning by angles, zoom and its events, reading
// the view back from the rig, and the automatic rotation of the completion rebuild.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraFixture.h"

using namespace tessera;
using camera_test::CameraFixture;
using camera_test::Near;

namespace {

class OrbitTest : public CameraFixture {
 protected:
  // Events in the order raised.
  std::vector<std::string> zoomEvents;
  engine::Connection zoomIn = CameraMovement::ZoomIn.Connect([this] { zoomEvents.push_back("in"); });
  engine::Connection zoomOut = CameraMovement::ZoomOut.Connect([this] { zoomEvents.push_back("out"); });
};

int CountObjectsNamed(const engine::Scene& scene, const std::string& name) {
  int n = 0;
  for (const auto& root : scene.Roots()) n += root->Name() == name ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(OrbitTest, StartViewFramesTheModelFromPitch20Yaw45) {
  ASSERT_NE(cam().Rig(), nullptr);
  EXPECT_EQ(cam().Rig()->Owner()->Name(), "temp");
  EXPECT_EQ(rig.camera->Parent(), cam().Rig()->Owner());
  EXPECT_TRUE(Near(camTransform().LocalPosition(), glm::vec3(0.0f), 1e-6f));
  EXPECT_TRUE(Near(rigTransform().Position(), {-1.3406f, 1.2223f, -1.3406f}));
  EXPECT_TRUE(Near(camTransform().Forward(), {0.6645f, -0.3420f, 0.6645f}));
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  EXPECT_DOUBLE_EQ(cam().x, 45);
  EXPECT_DOUBLE_EQ(cam().y, 20);
  EXPECT_NEAR(CameraMovement::distance, 2.2561f, 1e-3f);
  EXPECT_FLOAT_EQ(cam().xSpeed, gm->rotateXSpeed);
  EXPECT_FLOAT_EQ(cam().speedZoom, gm->zoomSpeed);
  EXPECT_FLOAT_EQ(cam().mouseHoldTime, gm->mouseHoldTime);
}

TEST_F(OrbitTest, ChangingTheModelReusesTheRigAndUndoesAPan) {
  camTransform().SetLocalPosition({0.3f, -0.2f, 0.0f});
  engine::SceneObject* firstRig = cam().Rig()->Owner();
  auto* other = scene().CreateObject("OtherModel");
  other->GetTransform().SetPosition({1, 0, 0});
  PlayerController::currentModel = other;
  cam().FirstSetMovement();
  cam().FirstSetMovement();
  EXPECT_EQ(cam().Rig()->Owner(), firstRig);
  EXPECT_EQ(CountObjectsNamed(scene(), "temp"), 1);
  EXPECT_EQ(rig.camera->Parent(), firstRig);
  EXPECT_TRUE(Near(camTransform().LocalPosition(), glm::vec3(0.0f), 1e-6f));
  // The rig orbits the new pivot.
  EXPECT_TRUE(Near(rigTransform().Position(), glm::vec3(1, 0, 0) + glm::vec3(-1.3406f, 1.2223f, -1.3406f)));
}

TEST_F(OrbitTest, TurningByAnglesClampsPitchAndNeverWrapsYaw) {
  cam().Rotate(cam().Rig(), cam().Pivot(), -45, 70);
  EXPECT_DOUBLE_EQ(cam().x, 0);
  EXPECT_DOUBLE_EQ(cam().y, 90) << "20 + 70 stops at the top";
  // Yaw 0, pitch 90: straight above the pivot, looking down.
  EXPECT_TRUE(Near(rigTransform().Position(), {0, 2.2f, 0.5f}));
  EXPECT_TRUE(Near(camTransform().Forward(), {0, -1, 0}));
  cam().Rotate(cam().Rig(), cam().Pivot(), 0, -500);
  EXPECT_DOUBLE_EQ(cam().y, -90);
  cam().Rotate(cam().Rig(), cam().Pivot(), 0, 90);
  cam().Rotate(cam().Rig(), cam().Pivot(), 400, 0);
  cam().Rotate(cam().Rig(), cam().Pivot(), 400, 0);
  EXPECT_DOUBLE_EQ(cam().x, 800);
}

TEST_F(OrbitTest, ReadingTheViewBackLeavesTheRigWhereItIs) {
  struct Case {
    double yaw;
    double pitch;
  };
  // Below the pivot, above it, straight up and down with a turn: all must survive a read-back,
  // and a view from below must stay below (a pitch read as 270 would flip it to the top at the
  // next turn).
  const Case cases[] = {{45, 20}, {-120, 35}, {10, -40}, {200, -89}, {30, 90}, {-30, 90}, {75, -90}, {0, 0}};
  for (const Case& c : cases) {
    cam().x = c.yaw;
    cam().y = c.pitch;
    cam().Rotate(cam().Rig(), cam().Pivot(), 0, 0);
    const glm::vec3 forward = camTransform().Forward();
    const glm::vec3 position = rigTransform().Position();
    cam().StoreRotateSetting();
    EXPECT_NEAR(cam().y, c.pitch, 1e-3) << c.yaw << ", " << c.pitch;
    cam().Rotate(cam().Rig(), cam().Pivot(), 0, 0);
    EXPECT_TRUE(Near(camTransform().Forward(), forward)) << c.yaw << ", " << c.pitch;
    EXPECT_TRUE(Near(rigTransform().Position(), position)) << c.yaw << ", " << c.pitch;
  }
}

TEST_F(OrbitTest, ZoomStaysInRangeAndNeedsTheRig) {
  cam().ZoomCamera(1000);
  EXPECT_FLOAT_EQ(Size(), gm->minZoom);
  cam().ZoomCamera(-1000);
  EXPECT_FLOAT_EQ(Size(), gm->maxZoom);
  EXPECT_TRUE(cam().isZooming);

  // A camera whose rig was never built ignores zoom.
  auto* other = scene().CreateObject("Camera2");
  auto* otherView = other->AddComponent<engine::Camera>();
  otherView->SetOrthographicSize(3);
  auto* otherCam = other->AddComponent<CameraMovement>();
  otherCam->ZoomCamera(1);
  EXPECT_FLOAT_EQ(otherView->OrthographicSize(), 3);
  EXPECT_FALSE(otherCam->isZooming);
}

TEST_F(OrbitTest, CrossingTheNumberSizeRaisesEachEventOncePerCrossing) {
  const float threshold = gm->sizeShowNumberFace;
  const float sizes[] = {2.1f, threshold, 1.0f, 0.6f, threshold + 0.1f, 2.0f, 1.2f};
  for (const float size : sizes) {
    view().SetOrthographicSize(size);
    cam().CheckCameraZoomSize();
    cam().CheckCameraZoomSize();
  }
  EXPECT_EQ(zoomEvents, (std::vector<std::string>{"in", "out", "in"}));
  EXPECT_TRUE(cam().hasZoomIn);
  EXPECT_FALSE(cam().hasZoomOut);
  // A reset shows the start view: the numbers go, and so does the latch.
  cam().ResetTransform();
  EXPECT_EQ(zoomEvents.back(), "out");
  EXPECT_FALSE(cam().hasZoomIn);
  EXPECT_TRUE(cam().hasZoomOut);
}

TEST_F(OrbitTest, RebuildTurnsAroundTheModelUntilTheScreenIsTouched) {
  view().SetOrthographicSize(0.8f);
  cam().hasZoomIn = true;
  cam().hasZoomOut = false;
  // The thumbnail capture switches the camera off and on: still one subscription.
  rig.camera->SetActive(false);
  rig.camera->SetActive(true);
  EXPECT_EQ(PlayerController::RebuildModel.ListenerCount(), 1u);

  PlayerController::RebuildModel.Raise();
  EXPECT_TRUE(cam().autoRotate);
  EXPECT_EQ(zoomEvents, (std::vector<std::string>{"out"}));
  EXPECT_FALSE(cam().hasZoomIn);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  EXPECT_NEAR(cam().x, 45, 1e-3);
  EXPECT_NEAR(cam().y, 65, 1e-3) << "start pitch raised by autoRotateHeightAngle";

  Step(30);  // one second at 45 degrees per second
  EXPECT_NEAR(cam().x, 90, 1e-3);
  input.Tap(0, {100, 1100});
  EXPECT_FALSE(cam().autoRotate);
  const double stoppedAt = cam().x;
  Step(5);
  EXPECT_DOUBLE_EQ(cam().x, stoppedAt);
}
