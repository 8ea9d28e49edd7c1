// Capturing pictures through the headless backend: targets filled with the clear colour, the
// frame's camera order, read-back rectangles and draw-call counts.
#include <gtest/gtest.h>

#include "RenderTestScene.h"
#include "engine/render/Display.h"
#include "support/EngineFixture.h"

using namespace engine;
using render_test::AddCamera;
using render_test::AddRenderer;

namespace {

// Puts a NullRenderBackend behind the engine's RenderWorld, so tests can draw through Capture or
// Step and then inspect the recorded calls and the resulting pixels.
class RenderBackendTest : public testing_support::EngineFixture {
 protected:
  RenderBackendTest() {
    auto owned = std::make_unique<NullRenderBackend>();
    // The raw pointer has to be taken before the move, which leaves owned empty. The world owns
    // the backend from then on, so this pointer must not be deleted or used after the world lets
    // it go.
    backend = owned.get();
    World().SetBackend(std::move(owned));
    // Ties drawing to the engine's frames, which is how Step() comes to fill the backend's call
    // list.
    engine->SetRenderCallback([this] { World().RenderFrame(); });
    engine->Get<Display>().SetSize(64, 32);
  }
  RenderWorld& World() { return engine->Get<RenderWorld>(); }

  NullRenderBackend* backend;
};

}  // namespace

TEST_F(RenderBackendTest, CaptureFillsThePictureWithTheClearColour) {
  // A thumbnail: an RGB picture of a square target drawn once by a camera kept disabled.
  auto* camera = AddCamera(scene(), "thumbnail");
  // Being disabled keeps the camera out of ordinary frames; Capture draws it all the same.
  camera->SetEnabled(false);
  camera->SetBackgroundColor(Color{1, 0.5f, 0, 1});
  RenderTexture target(40, 40, 24);
  const uint64_t before = target.Version();

  Result<Image> picture = World().Capture(*camera, target);
  ASSERT_TRUE(picture.Ok()) << picture.ErrorMessage();
  EXPECT_EQ(picture->Width(), 40);
  EXPECT_EQ(picture->Height(), 40);
  // Without a channel count the picture has three channels. The byte reads below still return four
  // values, with 255 for the absent alpha.
  EXPECT_EQ(picture->Channels(), 3);
  // 0.5 * 255 = 127.5 is rounded up to 128.
  EXPECT_EQ(picture->GetPixelBytes(0, 0), (std::array<uint8_t, 4>{255, 128, 0, 255}));
  EXPECT_EQ(picture->GetPixelBytes(39, 39), (std::array<uint8_t, 4>{255, 128, 0, 255}));
  // Drawing into a target changes its version, so a user of the texture can tell that its content
  // is new.
  EXPECT_NE(target.Version(), before);
  EXPECT_EQ(target.GetImage().Width(), 40) << "the CPU copy holds the drawn picture";
  ASSERT_EQ(backend->Calls().size(), 1u);
  EXPECT_EQ(backend->Calls()[0].target, &target);
  EXPECT_EQ(backend->Calls()[0].viewport, (PixelRect{0, 0, 40, 40}));
}

TEST_F(RenderBackendTest, FrameDrawsEnabledCamerasByDepthIntoTheirTargets) {
  auto* world = AddCamera(scene(), "world");
  world->SetDepth(0);
  world->SetBackgroundColor(Color::Blue());
  auto* overlay = AddCamera(scene(), "overlay");
  // The lower depth draws first. Creation order here is world, overlay, offscreen; by depth (-1,
  // 0, 5) the overlay must come before the world.
  overlay->SetDepth(-1);
  // The left half of the 64 pixel wide display, which gives the 32 by 32 viewport expected below.
  overlay->SetRect({0, 0, 0.5f, 1});
  overlay->SetBackgroundColor(Color::Red());
  auto* offscreen = AddCamera(scene(), "offscreen");
  offscreen->SetDepth(5);
  auto target = std::make_shared<RenderTexture>(8, 8);
  offscreen->SetTargetTexture(target);
  AddCamera(scene(), "off")->SetEnabled(false);

  Step();
  // Four cameras exist, but the disabled one adds no call.
  ASSERT_EQ(backend->Calls().size(), 3u);
  EXPECT_EQ(backend->Calls()[0].viewport, (PixelRect{0, 0, 32, 32})) << "overlay first";
  EXPECT_EQ(backend->Calls()[1].viewport, (PixelRect{0, 0, 64, 32}));
  EXPECT_EQ(backend->Calls()[2].target, target.get());
  // The later, full-screen camera cleared over the earlier one.
  EXPECT_EQ(backend->Screen().GetPixel(0, 0), Color::Blue());

  // What the screenshot sharer does: the main camera draws into a temporary target for a frame.
  auto shot = std::make_shared<RenderTexture>(64, 32);
  world->SetTargetTexture(shot);
  Step();
  // The camera lets go of the target, but shot still holds it, so its pixels can be read
  // afterwards.
  world->SetTargetTexture(nullptr);
  Result<Image> picture = World().ReadPixels(shot.get(), shot->FullRect());
  ASSERT_TRUE(picture.Ok()) << picture.ErrorMessage();
  EXPECT_EQ(picture->GetPixel(63, 31), Color::Blue());
}

TEST_F(RenderBackendTest, ReadPixelsRefusesRectanglesOutsideTheSource) {
  RenderTexture target(16, 16);
  auto* camera = AddCamera(scene());
  // Draws once first, so that the target holds a picture to read.
  ASSERT_TRUE(World().Capture(*camera, target).Ok());

  struct Case {
    PixelRect rect;
    bool ok;
  };
  // The accepted rectangles lie wholly inside 16 by 16. The others have no width, start at -1,
  // reach 10 + 8 = 18 across or are one pixel too wide; none of them is clipped to fit.
  for (const Case& c :
       {Case{{0, 0, 16, 16}, true}, Case{{4, 4, 8, 8}, true}, Case{{0, 0, 0, 4}, false},
        Case{{-1, 0, 4, 4}, false}, Case{{10, 10, 8, 4}, false}, Case{{0, 0, 17, 16}, false}}) {
    Result<Image> read = World().ReadPixels(&target, c.rect, 4);
    EXPECT_EQ(read.Ok(), c.ok) << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x"
                               << c.rect.height;
    if (read.Ok()) {
      EXPECT_EQ(read->Width(), c.rect.width);
      EXPECT_EQ(read->Channels(), 4);
    } else {
      EXPECT_NE(read.ErrorMessage().find("render texture"), std::string::npos);
    }
  }
  // The rectangle is fine here; the channel count of 2 is what gets refused.
  EXPECT_FALSE(World().ReadPixels(&target, target.FullRect(), 2).Ok());

  // A target without pixels would leave nothing to draw into or read.
  RenderTexture empty(0, -3);
  EXPECT_EQ(empty.FullRect(), (PixelRect{0, 0, 1, 1}));
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "0x-3"));
}

TEST_F(RenderBackendTest, DrawCallsAreCountedPerFrame) {
  AddCamera(scene());
  auto material = std::make_shared<Material>();
  for (int i = 0; i < 3; ++i) AddRenderer(scene(), "cube", material);
  Step();
  // Three renderers cost three calls, even though they share one mesh name and one material.
  EXPECT_EQ(backend->DrawCallCount(), 3u);
  Step();
  // A count that ran on across frames would be 6 here.
  EXPECT_EQ(backend->DrawCallCount(), 3u) << "restarts every frame";
}
