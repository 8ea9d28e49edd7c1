// Cameras: the main-camera lookup, pixel sizes from the display or a target texture, and the
// screen / viewport / world conversions for the camera's own placement and target.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestScene.h"
#include "engine/math/Vector.h"
#include "engine/render/Display.h"
#include "support/EngineFixture.h"

using namespace engine;
using render_test::AddCamera;

namespace {

class CameraTest : public testing_support::EngineFixture {};

// Measures the straight-line distance, so the tolerance covers all three axes together. A NaN
// component makes the comparison false and fails the check.
bool Near(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-3f) {
  return glm::length(a - b) < tolerance;
}

}  // namespace

TEST_F(CameraTest, MainIsTheFirstEnabledCameraWithTheTag) {
  EXPECT_EQ(Camera::Main(), nullptr);
  auto* untagged = AddCamera(scene(), "untagged");
  untagged->Owner()->SetTag("Untagged");
  EXPECT_EQ(Camera::Main(), nullptr);

  // Added before the main one with the same tag, so a lookup that ignored the enabled flag would
  // return this camera.
  AddCamera(scene(), "off")->SetEnabled(false);
  auto* main = AddCamera(scene(), "main");
  auto* second = AddCamera(scene(), "second");
  EXPECT_EQ(Camera::Main(), main);

  // The thumbnail capture hides the main camera's object for a moment.
  main->Owner()->SetActive(false);
  EXPECT_EQ(Camera::Main(), second);
  main->Owner()->SetActive(true);
  EXPECT_EQ(Camera::Main(), second) << "enabled again, it now comes after the other";
  scene().DestroyImmediate(second->Owner());
  EXPECT_EQ(Camera::Main(), main);
}

TEST_F(CameraTest, PixelSizeComesFromTheDisplayOrTheTarget) {
  auto* camera = AddCamera(scene());
  EXPECT_EQ(camera->PixelWidth(), Display::DEFAULT_WIDTH);
  EXPECT_EQ(camera->PixelHeight(), Display::DEFAULT_HEIGHT);
  EXPECT_FLOAT_EQ(camera->Aspect(), 720.0f / 1280.0f);

  engine->Get<Display>().SetSize(1000, 500);
  camera->SetRect({0.5f, 0.0f, 0.5f, 1.0f});
  // The rect is a fraction of the display: x is 0.5 * 1000 = 500, the width the same, and the full
  // height is 500, hence the aspect of 1.
  EXPECT_EQ(camera->GetPixelRect(), (PixelRect{500, 0, 500, 500}));
  EXPECT_FLOAT_EQ(camera->Aspect(), 1.0f);

  camera->SetTargetTexture(std::make_shared<RenderTexture>(400, 400));
  // The same rect, now taken of the 400 x 400 texture; the 1000 x 500 display no longer counts.
  EXPECT_EQ(camera->GetPixelRect(), (PixelRect{200, 0, 200, 400}));
  EXPECT_FLOAT_EQ(camera->Aspect(), 0.5f);
  // An aspect set by hand wins over the computed one until ResetAspect returns to the pixel rect's
  // 200 / 400.
  camera->SetAspect(2.0f);
  EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
  camera->ResetAspect();
  EXPECT_FLOAT_EQ(camera->Aspect(), 0.5f);
}

TEST_F(CameraTest, ConversionsUseTheCameraPlacementAndScreen) {
  engine->Get<Display>().SetSize(400, 800);
  auto* camera = AddCamera(scene(), "camera", 2.0f);  // 1 unit either side, 2 up and down
  camera->GetTransform().SetLocalPosition({3, 0, -10});

  // The screen centre, 10 in front: the point the camera looks at.
  EXPECT_TRUE(Near(camera->ScreenToWorldPoint({200, 400, 10}), {3, 0, 0}));
  // Top right corner: 1 across and 2 up from the camera's (3, 0), with z at -10 + 10.
  EXPECT_TRUE(Near(camera->ScreenToWorldPoint({400, 800, 10}), {4, 2, 0}));
  // Bottom left corner: 1 left of the camera and 2 below it. The third value is the distance in
  // front, 5 + 10 = 15.
  EXPECT_TRUE(Near(camera->WorldToScreenPoint({2, -2, 5}), {0, 0, 15}));
  EXPECT_TRUE(Near(camera->ScreenToViewportPoint({100, 600, 10}), {0.25f, 0.75f, 10}));
  EXPECT_TRUE(Near(camera->ViewportToScreenPoint({0.25f, 0.75f, 10}), {100, 600, 10}));
  EXPECT_TRUE(Near(camera->ViewportToWorldPoint({0.5f, 0.5f, 10}), {3, 0, 0}));

  const Ray ray = camera->ScreenPointToRay(glm::vec2(400, 800));
  // The ray starts on the near plane under the pixel, not at the camera's position; in an
  // orthographic view all rays run parallel.
  EXPECT_TRUE(Near(ray.origin, {4, 2, -10 + camera->NearClipPlane()}));
  EXPECT_TRUE(Near(ray.direction, {0, 0, 1}));

  // Turned to look along +x (yaw 90), zoomed in.
  camera->GetTransform().SetLocalEulerAngles({0, 90, 0});
  camera->SetOrthographicSize(1.0f);
  EXPECT_TRUE(Near(camera->ScreenPointToRay(glm::vec2(200, 400)).direction, {1, 0, 0}));
  // Facing +x, the camera's right is -z. Size 1 gives 1 up and 0.5 sideways, so depth 1 lands on x
  // 3 + 1, y 1 and z -10 - 0.5.
  EXPECT_TRUE(Near(camera->ScreenToWorldPoint({400, 800, 1}), {4, 1, -10.5f}));
}

TEST_F(CameraTest, ATargetTextureIsTheScreenOfItsConversions) {
  auto* camera = AddCamera(scene(), "camera", 2.0f);
  camera->SetTargetTexture(std::make_shared<RenderTexture>(100, 200));
  EXPECT_TRUE(Near(camera->ScreenToWorldPoint({100, 200, 10}), {1, 2, 0}));
  // The world origin falls on the texture's centre pixel, 10 in front of where AddCamera puts the
  // camera.
  EXPECT_TRUE(Near(camera->WorldToScreenPoint({0, 0, 0}), {50, 100, 10}));
}

TEST_F(CameraTest, DegenerateSizesStayFinite) {
  // A zero size and an empty rect both invite a division by zero, in opposite directions of the
  // conversion.
  auto* camera = AddCamera(scene(), "camera", 0.0f);
  camera->SetRect({0, 0, 0, 0});
  const glm::vec3 p = camera->ScreenToWorldPoint({10, 10, 10});
  const glm::vec3 s = camera->WorldToScreenPoint({1, 1, 1});
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::isfinite(p[i]));
    EXPECT_TRUE(std::isfinite(s[i]));
  }
  EXPECT_EQ(camera->OrthographicSize(), 0.0f) << "the value read back is the one set";
  EXPECT_GE(camera->PixelWidth(), 1);
}
