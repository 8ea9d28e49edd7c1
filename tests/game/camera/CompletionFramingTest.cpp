// The finished model's framing, checked against the engine's own camera: from the three-quarter
// view and all the way round the turntable, every corner of every shipped model's box lands inside
// the free band of the screen, on portrait, square and landscape screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/render/Camera.h"
#include "game/camera/CompletionFraming.h"
#include "game/model/ModelAsset.h"
#include "support/EngineFixture.h"
#include "support/ShippedGameHarness.h"

namespace {

// The box round a model's cubes, from its asset alone (no scene, no drawing).
engine::Bounds AssetBounds(const tessera::ModelAsset& asset) {
  engine::Bounds bounds;
  bool any = false;
  for (const auto& group : asset.groups)
    for (const auto& cube : group.cubes) {
      const engine::Bounds b{cube.position, glm::vec3(cube.scale * 0.5f)};
      if (!any) bounds = b; else bounds.Encapsulate(b);
      any = true;
    }
  return bounds;
}

class CompletionFramingTest : public testing_support::EngineFixture {};

TEST_F(CompletionFramingTest, EveryShippedModelFitsTheFreeBandFromEverySideOfTheTurn) {
  const auto models = testing_support::ShippedModels();
  ASSERT_FALSE(models.empty());
  auto* camera = scene().CreateObject("Camera")->AddComponent<engine::Camera>();
  struct Screen { float aspect, bottom, top; };
  const std::vector<Screen> screens = {{9.0f / 16, 0.34f, 0.9f}, {1, 0.3f, 0.88f}, {16.0f / 9, 0.25f, 0.85f},
                                       {9.0f / 16, 0.6f, 0.5f}};  // the last: no band, the whole view
  for (const auto& shipped : models) {
    SCOPED_TRACE(shipped.packName + "/" + shipped.modelName);
    auto bytes = engine::files::ReadBytes(shipped.assetPath);
    ASSERT_TRUE(bytes.Ok()) << bytes.ErrorMessage();
    auto asset = tessera::ModelAsset::Decode(*bytes, shipped.assetPath);
    ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
    const engine::Bounds bounds = AssetBounds(*asset);
    for (const Screen& screen : screens)
      for (float yaw = 0; yaw < 360; yaw += 30) {
        tessera::FramingRequest request;
        request.yawDegrees = 35 + yaw;
        request.aspect = screen.aspect;
        request.freeBottom = screen.bottom;
        request.freeTop = screen.top;
        const tessera::FramedView view = tessera::FrameBounds(bounds, request);
        camera->GetTransform().SetPosition(view.position);
        camera->GetTransform().SetRotation(view.rotation);
        camera->SetOrthographicSize(view.orthographicSize);
        camera->SetAspect(screen.aspect);
        const float bottom = screen.top > screen.bottom ? screen.bottom : 0;
        const float top = screen.top > screen.bottom ? screen.top : 1;
        float lowest = 1, highest = 0, leftmost = 1, rightmost = 0;
        for (int i = 0; i < 8; ++i) {
          const glm::vec3 corner =
              bounds.center + bounds.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
          const glm::vec3 at = camera->WorldToViewportPoint(corner);
          EXPECT_GE(at.x, 0.0f);
          EXPECT_LE(at.x, 1.0f);
          EXPECT_GE(at.y, bottom - 1e-4f);
          EXPECT_LE(at.y, top + 1e-4f);
          EXPECT_GT(at.z, camera->NearClipPlane());  // in front of the camera, not cut
          lowest = std::min(lowest, at.y);
          highest = std::max(highest, at.y);
          leftmost = std::min(leftmost, at.x);
          rightmost = std::max(rightmost, at.x);
        }
        // Framed, not lost in the middle: the model fills the band's height or the view's width.
        EXPECT_GT(std::max((highest - lowest) / (top - bottom), rightmost - leftmost), 0.8f);
      }
  }
}

}  // namespace
