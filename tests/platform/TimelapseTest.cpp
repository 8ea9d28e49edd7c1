// The timelapse of a shipped model, played to the end by the autoplayer and drawn through the
// headless GL renderer, read back as a GIF with giflib: long enough, large enough, small enough
// to send, and showing the painting happen.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GlTestSupport.h"
#include "app/autoplay/Autoplay.h"
#include "app/scene/GameScene.h"
#include "engine/i18n/Localization.h"
#include "engine/image/AnimatedGif.h"
#include "engine/ui/Button.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraRig.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterManager.h"
#include "game/painting/PlayerController.h"
#include "game/services/ScreenshotSharer.h"
#include "game/services/Timelapse.h"
#include "game/ui/CompletionCard.h"
#include "game/ui/UIManager.h"
#include "support/TempDir.h"

namespace {

struct DecodedGif {
  int width = 0;
  int height = 0;
  int delayCentiseconds = 0;  // all frames together
  std::vector<std::vector<uint8_t>> frames;  // RGB
};

// Decodes every frame to RGB; each frame here is whole (no transparency, no offsets).
bool Decode(const std::string& path, DecodedGif& out) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif) return false;
  const bool read = DGifSlurp(gif) == GIF_OK;
  if (read) {
    out.width = gif->SWidth;
    out.height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      GraphicsControlBlock control{};
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) out.delayCentiseconds += control.DelayTime;
      const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
      std::vector<uint8_t> rgb;
      const int count = image.ImageDesc.Width * image.ImageDesc.Height;
      for (int p = 0; map && p < count; ++p) {
        const GifColorType c = map->Colors[image.RasterBits[p]];
        rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
      }
      out.frames.push_back(std::move(rgb));
    }
  }
  DGifCloseFile(gif, &error);
  return read;
}

// The share of pixels that differ by more than a little between two frames.
double Changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1;
  size_t changed = 0;
  for (size_t i = 0; i + 2 < a.size(); i += 3)
    if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 24) ++changed;
  return static_cast<double>(changed) / static_cast<double>(a.size() / 3);
}

class TimelapseTest : public platform_tests::HeadlessGlTest {
 protected:
  void SetUp() override {
    tessera::ResetGameStatics();
    Open({360, 640, platform::gl::GlApi::DesktopCore});
    engine->SetRenderCallback({});  // as the headless game: only the captures draw
  }
  void TearDown() override {
    context.reset();
    engine.reset();
    tessera::ResetGameStatics();
  }
};

TEST_F(TimelapseTest, AFinishedModelGivesAShortLoopingGifOfItsPaintingAndATurn) {
  tessera::GameSceneOptions options;
  options.loadSounds = false;
  options.tutorial = false;
  options.thumbnailSize = 64;
  tessera::BuildGameScene(*engine, options);
  auto* packs = tessera::CharacterManager::Instance;
  ASSERT_NE(packs, nullptr);
  int pack = -1, model = -1;  // one of the smallest shipped models
  for (int p = 0; p < packs->PackCount() && model < 0; ++p)
    for (int m = 0; m < packs->ModelCount(p); ++m)
      if (packs->Model(p, m)->modelName == "Doll") pack = p, model = m;
  ASSERT_GE(model, 0);
  auto* autoplay = scene().CreateObject("Autoplay")->AddComponent<tessera::Autoplay>();
  autoplay->packIndex = pack;
  autoplay->modelIndex = model;
  autoplay->completionViewSeconds = 0.2f;
  for (int i = 0; i < 200000 && !autoplay->Report().finished; ++i) engine->StepFrames(1);
  ASSERT_TRUE(autoplay->Report().completed) << autoplay->Report().failure;
  auto* recorder = tessera::TimelapseRecorder::Instance;
  ASSERT_NE(recorder, nullptr);
  for (int i = 0; i < 2000 && recorder->Recording(); ++i) engine->StepFrames(1);
  ASSERT_TRUE(recorder->Ready());

  // Meanwhile the screen shows the finished doll whole between the card and the top buttons,
  // turning.
  auto* camera = tessera::CameraMovement::Instance;
  auto* card = tessera::UIManager::Instance->completeUI->GetComponent<tessera::CompletionCard>();
  ASSERT_TRUE(camera && card);
  EXPECT_TRUE(camera->TurntableTurning());
  float bottom = 0, top = 1;
  card->FreeBand(bottom, top);
  engine::Bounds box;
  ASSERT_TRUE(tessera::ModelColliderBounds(tessera::PlayerController::currentModel.Get(), box));
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 at = camera->GetCamera()->WorldToViewportPoint(
        box.center + box.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1));
    EXPECT_TRUE(at.x >= 0 && at.x <= 1 && at.y >= bottom - 1e-3f && at.y <= top + 1e-3f)
        << "corner " << i << " at " << at.x << ", " << at.y << " outside " << bottom << " to "
        << top;
  }
  platform_tests::KeepPicture(*context->DrawToImage(3), "finished-doll.png");

  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/timelapse.gif";
  ASSERT_TRUE(recorder->Save(path).Ok());
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  EXPECT_LE(std::filesystem::file_size(path), 4u * 1024 * 1024);
  DecodedGif gif;
  ASSERT_TRUE(Decode(path, gif));
  EXPECT_GE(gif.width, 320);
  EXPECT_GE(gif.height, 320);
  ASSERT_GE(gif.frames.size(), 24u);
  EXPECT_LE(gif.delayCentiseconds, 600);
  EXPECT_GT(gif.delayCentiseconds, 0);
  // The first frame is the model barely begun, the last the finished model turned nearly once.
  EXPECT_GT(Changed(gif.frames.front(), gif.frames.back()), 0.02);
  std::filesystem::copy_file(path, platform_tests::OutputPath("timelapse.gif"),
                             std::filesystem::copy_options::overwrite_existing);

  // The shared picture: the framed model with its caption, square and large; each share is new.
  auto* sharer = tessera::ScreenshotSharer::Instance;
  ASSERT_NE(sharer, nullptr);
  ASSERT_TRUE(sharer->CapturedScreenshot());
  const engine::Image& picture = sharer->CapturedScreenshot()->GetImage();
  EXPECT_GE(picture.Width(), 1080);
  EXPECT_EQ(picture.Width(), picture.Height());
  platform_tests::KeepPicture(picture, "shared-picture.png");
  const char* old = std::getenv("XDG_PICTURES_DIR");
  const std::string previous = old ? old : "";
  setenv("XDG_PICTURES_DIR", (dir.Path() + "/Pictures").c_str(), 1);
  auto* share = tessera::UIManager::Instance->shareUIController.Get();
  ASSERT_NE(share, nullptr);
  share->SetScreenshot(sharer->CapturedScreenshot());
  auto first = share->SharePNG();
  auto second = share->SharePNG();
  // The timelapse has a button of its own on the share screen: the same GIF, beside the
  // pictures, never over another.
  tessera::UIManager::Instance->ShowShareUI();
  engine::ui::Button* timelapseButton = nullptr;
  for (auto* button : scene().FindObjectsOfType<engine::ui::Button>(false))
    if (button->Owner()->Name() == "TimelapseBtn") timelapseButton = button;
  ASSERT_NE(timelapseButton, nullptr);
  auto firstClip = share->ShareTimelapse();
  timelapseButton->Click();
  engine::Result<std::string> secondClip = engine::MakeError("the button saved nothing");
  if (firstClip.Ok())
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(*firstClip).parent_path()))
      if (entry.path().extension() == ".gif" && entry.path().string() != *firstClip)
        secondClip = entry.path().string();
  // Not for another model: one finished earlier must not go out as the one on screen.
  const engine::Ref<engine::SceneObject> shown = tessera::PlayerController::currentModel;
  tessera::PlayerController::currentModel = scene().CreateObject("AnotherModel");
  auto foreign = share->ShareTimelapse();
  const std::string refusal = share->statusText->GetText();
  tessera::PlayerController::currentModel = shown;
  if (old) setenv("XDG_PICTURES_DIR", previous.c_str(), 1); else unsetenv("XDG_PICTURES_DIR");
  ASSERT_TRUE(first.Ok() && second.Ok());
  EXPECT_NE(*first, *second);
  for (const std::string& png : {*first, *second}) EXPECT_TRUE(std::filesystem::exists(png)) << png;
  ASSERT_TRUE(firstClip.Ok() && secondClip.Ok()) << firstClip.ErrorMessage();
  EXPECT_NE(*firstClip, *secondClip);
  EXPECT_EQ(std::filesystem::path(*firstClip).parent_path(),
            std::filesystem::path(*first).parent_path());
  for (const std::string& clip : {*firstClip, *secondClip}) {
    DecodedGif shared;
    ASSERT_TRUE(Decode(clip, shared)) << clip;
    EXPECT_EQ(shared.frames.size(), gif.frames.size());
  }
  EXPECT_FALSE(foreign.Ok());
  EXPECT_EQ(refusal, engine->Get<engine::Localization>().GetTranslation("Share/noTimelapse"));
}

TEST(AnimatedGifTest, RefusesWhatItCannotWriteAndLeavesNoPartialFile) {
  testing_support::TempDir dir;
  const std::string path = dir.Path() + "/bad.gif";
  EXPECT_FALSE(engine::SaveAnimatedGif({}, path).Ok());
  EXPECT_FALSE(engine::SaveAnimatedGif({engine::Image(8, 8, 3), engine::Image(9, 8, 3)}, path).Ok());
  EXPECT_FALSE(engine::SaveAnimatedGif({engine::Image(8, 8, 3)}, dir.Path() + "/no/x.gif").Ok());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

}  // namespace
