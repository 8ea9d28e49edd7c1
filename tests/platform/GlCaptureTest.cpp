// Render targets and read-back through the GL renderer: the thumbnail path (a square target, an
// RGB picture, a PNG file), screen read-back, bad rectangles, and the same scene through an
// OpenGL ES 3.0 context.
#include <gtest/gtest.h>

#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "game/ui/UIManager.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;
using engine::Material;
using engine::MaterialKind;

class GlCaptureTest : public HeadlessGlTest {
 protected:
  // A small model: a 3 x 3 x 3 block of cubes in two colours.
  void BuildModel() {
    auto mesh = engine::MakeCubeMesh();
    auto a = std::make_shared<Material>("a", MaterialKind::Lit, Color{0.9f, 0.55f, 0.1f, 1});
    auto b = std::make_shared<Material>("b", MaterialKind::Lit, Color{0.2f, 0.45f, 0.9f, 1});
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) MakeRenderer(mesh, (x + y + z) % 2 ? a : b, {x - 1, y - 1, z - 1});
  }
};

TEST_F(GlCaptureTest, ThumbnailCameraRendersIntoASquareTargetAndThePictureSavesAsPng) {
  BuildModel();
  MakeCamera(4.0f);  // the main camera, drawing the screen
  auto* thumbnail = MakeCamera(2.6f);
  thumbnail->Owner()->SetTag("Untagged");
  thumbnail->SetBackgroundColor(Color::White());
  thumbnail->SetEnabled(false);  // kept off between captures

  engine::RenderTexture target(400, 400, 24);
  auto picture = world().Capture(*thumbnail, target, 3);
  ASSERT_TRUE(picture.Ok()) << picture.ErrorMessage();
  ASSERT_EQ(picture->Width(), 400);
  ASSERT_EQ(picture->Height(), 400);
  EXPECT_EQ(picture->Channels(), 3);
  // The target's own copy was refreshed by the read.
  EXPECT_EQ(target.GetImage().ConvertTo(3), *picture);

  const std::string path = dataDir.File("Resources/screenshots/pack0model0.png");
  ASSERT_TRUE(engine::files::CreateDirectories(dataDir.File("Resources/screenshots")).Ok());
  ASSERT_TRUE(engine::SavePng(*picture, path).Ok());
  KeepPicture(*picture, "thumbnail.png");
  auto decoded = engine::LoadPng(path);
  ASSERT_TRUE(decoded.Ok()) << decoded.ErrorMessage();
  EXPECT_EQ(*decoded, *picture);
  // White around the model, the model's colours in the middle.
  EXPECT_TRUE(Near(*decoded, 5, 5, Color::White(), 0));
  EXPECT_TRUE(Near(*decoded, 394, 394, Color::White(), 0));
  const auto centre = Px(*decoded, 200, 200);
  EXPECT_FALSE(Near(*decoded, 200, 200, Color::White(), 10)) << Describe(*decoded, 200, 200);
  EXPECT_GT(std::max(centre[0], centre[2]), 120);
}

TEST_F(GlCaptureTest, ScreenReadBackAndBadRectangles) {
  MakeCamera(1.0f);
  ASSERT_TRUE(context->RenderFrameToImage().Ok());
  auto part = world().ReadPixels(nullptr, {10, 20, 30, 40}, 4);
  ASSERT_TRUE(part.Ok()) << part.ErrorMessage();
  EXPECT_EQ(part->Width(), 30);
  EXPECT_EQ(part->Height(), 40);
  EXPECT_TRUE(Near(*part, 0, 0, BACKGROUND, 1));

  for (engine::PixelRect bad : {engine::PixelRect{0, 0, 0, 10}, engine::PixelRect{250, 0, 10, 10},
                                engine::PixelRect{-1, 0, 10, 10}, engine::PixelRect{0, 200, 10, 57}}) {
    auto read = world().ReadPixels(nullptr, bad, 3);
    EXPECT_FALSE(read.Ok()) << bad.x << " " << bad.y << " " << bad.width << " " << bad.height;
  }
  engine::RenderTexture target(16, 16);
  EXPECT_FALSE(world().ReadPixels(&target, {8, 8, 9, 1}, 3).Ok());
  // A target never drawn into reads as transparent black.
  auto fresh = world().ReadPixels(&target, target.FullRect(), 4);
  ASSERT_TRUE(fresh.Ok());
  EXPECT_EQ(Px(*fresh, 3, 3), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(GlCaptureTest, CameraViewportDrawsOnlyItsPartOfTheScreen) {
  auto* camera = MakeCamera(1.0f);
  camera->SetRect({0.5f, 0.0f, 0.5f, 1.0f});
  camera->SetBackgroundColor(Color::Magenta());
  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok());
  EXPECT_TRUE(Near(*image, 200, 100, Color::Magenta(), 0));
  EXPECT_TRUE(Near(*image, 50, 100, Color::Black(), 0));  // the screen is cleared each frame
}

// The mobile path: the same shaders and calls through an OpenGL ES 3.0 context draw the same
// picture as the desktop core context.
TEST_F(GlCaptureTest, OpenGlEs3ContextDrawsTheSameScene) {
  BuildModel();
  MakeCamera(3.0f);
  auto desktop = context->RenderFrameToImage();
  ASSERT_TRUE(desktop.Ok());
  ASSERT_EQ(renderer().Api(), platform::gl::GlApi::DesktopCore);

  Open({256, 256, platform::gl::GlApi::ES});
  ASSERT_EQ(renderer().Api(), platform::gl::GlApi::ES);
  auto es = context->RenderFrameToImage();
  ASSERT_TRUE(es.Ok()) << es.ErrorMessage();
  KeepPicture(*es, "es3_scene.png");
  int differing = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      if (!Near(*es, x, y, desktop->GetPixel(x, y), 2)) ++differing;
  EXPECT_LT(differing, 20) << "pixels that differ between the ES and the desktop picture";
  EXPECT_GT(renderer().DrawCallCount(), 0u);
}

// The screen manager's authoring capture: the whole screen, named after the object's parent.
TEST_F(GlCaptureTest, TheScreenManagersScreenShotIsNamedAfterItsParentAndLogged) {
  BuildModel();
  MakeCamera(3);
  engine::SceneObject* screen = scene().CreateObject("CompletionScreen");
  auto* manager = scene().CreateObject("UIManager", screen)->AddComponent<tessera::UIManager>();
  manager->TakeScreenShot();
  const std::string file = engine::paths::PersistentDataPath() + "/ScreenShot/CompletionScreen.png";
  auto picture = engine::LoadPng(file);
  ASSERT_TRUE(picture.Ok()) << picture.ErrorMessage();
  EXPECT_EQ(picture->Width(), 256);
  EXPECT_TRUE(logs.Contains("Take screen shot: " + file));
}

}  // namespace
}  // namespace platform_tests
