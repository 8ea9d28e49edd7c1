// The device's back key in the gallery and on the painting screen, and the thumbnail scan and
// cache the gallery reads.
#include <gtest/gtest.h>

#include "engine/device/DeviceServices.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "support/PaintingHarness.h"

namespace {

using testing_support::PaintingHarness;
using tessera::PlayerController;

class BackKeyTest : public PaintingHarness {
 protected:
  // One model is enough here: both tests are about which screen answers the key, not about what is
  // painted.
  void SetUp() override { Build({.models = {{"grid", Grid({3})}}}); }
};

TEST_F(BackKeyTest, InTheGalleryOffersToQuitAndQuitsOnlyOnTheFirstButton) {
  auto& device = engine->Get<engine::DeviceServices>();
  // Declining has to come first: once the accepted pass has requested the quit, a check that no
  // quit was requested could no longer hold.
  for (const bool yes : {false, true}) {
    // Emptied on each pass, so that the size of 1 below counts this press alone.
    device.record.clear();
    device.alertAnswer = yes;
    input.TapKey(engine::Key::Escape);
    ASSERT_EQ(device.record.size(), 1u);
    // A search backwards from position 0 can only match at the very start, so this is a prefix
    // test on the recorded entry.
    EXPECT_EQ(device.record[0].rfind("alert:", 0), 0u);
    EXPECT_EQ(engine->QuitRequested(), yes);
  }
}

TEST_F(BackKeyTest, OnThePaintingScreenLeavesForTheGallery) {
  ASSERT_TRUE(Open(0));
  auto& device = engine->Get<engine::DeviceServices>();
  device.record.clear();
  input.TapKey(engine::Key::Escape);
  // No alert was recorded, so this press was used up by leaving and did not also offer to quit.
  EXPECT_TRUE(device.record.empty());
  EXPECT_FALSE(PlayerController::isPlay);
  EXPECT_FALSE(Root()->ActiveSelf());
  EXPECT_TRUE(logs.Contains("SALIMOS AL HOME"));
  // The kept model is inactive, so the next press is the gallery's.
  input.TapKey(engine::Key::Escape);
  EXPECT_EQ(device.record.size(), 1u);
}

class ThumbnailTest : public PaintingHarness {
 protected:
  // Needs no built scene, since the path comes from a static function; a test can therefore put
  // files in place before the player starts. The directory is the path up to its last slash and is
  // created before the PNG is saved into it.
  static void WriteThumbnail(int pack, int model) {
    const std::string path = PlayerController::ThumbnailPath(pack, model);
    ASSERT_TRUE(engine::files::CreateDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(engine::SavePng(engine::Image(4, 4, 3), path));
  }
  void BuildWithModels(int count) {
    testing_support::PaintingSceneOptions options;
    for (int i = 0; i < count; ++i) options.models.emplace_back("m" + std::to_string(i), Grid({2}));
    Build(options);
  }
};

TEST_F(ThumbnailTest, StartupScanListsModelsWithFilesAndLoadsOnlyTheFirstEagerly) {
  // Written before the build because the scan runs at startup, and in descending order, so the
  // expected list {0,1}, {0,3} shows that the result does not follow the order of writing.
  WriteThumbnail(0, 3);
  WriteThumbnail(0, 1);
  BuildWithModels(4);
  EXPECT_EQ(player->modelColoreds, (std::vector<tessera::ModelColored>{{0, 1}, {0, 3}}));
  ASSERT_EQ(player->modelSprites.count(0), 1u);
  EXPECT_EQ(player->modelSprites[0].size(), 1u);  // pack 0, model 0, with its stock picture
  EXPECT_EQ(player->modelSprites[0].count(0), 1u);

  // Model 3 was listed but not cached; asking for it reads the 4x4 file written above, hence the
  // width of 4, and leaves it in the cache.
  const engine::ui::Sprite loaded = player->GetModelSpriteByIndex(0, 3, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded.GetTexture()->Width(), 4);
  EXPECT_EQ(player->modelSprites[0].count(3), 1u);
}

TEST_F(ThumbnailTest, LeavingAModelWritesItsThumbnailAndTheCacheTracksTheColouredList) {
  BuildWithModels(2);
  ASSERT_TRUE(Open(1));
  HoldAndDrag({Cube(0, 0)});
  player->HandleBackBtn();
  ASSERT_TRUE(engine::files::Exists(ThumbnailFile(1)));
  ASSERT_TRUE(shot->LastPicture());
  EXPECT_EQ(shot->LastPicture()->Width(), 32);

  const auto sprite = engine::ui::Sprite::Create(shot->LastPicture());
  player->ChangeSpriteByIndex(0, 1, sprite, false);
  player->ChangeSpriteByIndex(0, 1, sprite, false);  // a second capture adds no second entry
  EXPECT_EQ(player->modelColoreds, (std::vector<tessera::ModelColored>{{0, 1}}));
  EXPECT_EQ(player->modelSprites[0][1].thisSprite, sprite);
  // With the last argument true the call takes the model off the coloured list, the reverse of the
  // two calls above.
  player->ChangeSpriteByIndex(0, 1, {}, true);
  EXPECT_TRUE(player->modelColoreds.empty());
}

TEST_F(ThumbnailTest, LeavingAModelWithNothingPaintedWritesNothing) {
  BuildWithModels(2);
  // Only looked at, with the camera turned: not started.
  ASSERT_TRUE(Open(1));
  player->HandleBackBtn();
  EXPECT_FALSE(engine::files::Exists(ThumbnailFile(1)));
  EXPECT_FALSE(engine::files::Exists(SaveFile(1)));
  EXPECT_TRUE(player->modelColoreds.empty());
  EXPECT_FALSE(PlayerController::isPlay);

  // One cube on the next visit makes it a started model.
  ASSERT_TRUE(Open(1));
  // The same model is opened and left as before, so this cube is the only reason for the files to
  // appear now.
  HoldAndDrag({Cube(0, 1)});
  player->HandleBackBtn();
  EXPECT_TRUE(engine::files::Exists(ThumbnailFile(1)));
  EXPECT_TRUE(engine::files::Exists(SaveFile(1)));
}

}  // namespace
