// Saves that cannot be written (a full disk, a read-only data folder) on the real game scene:
// the player gets one localised notice per failing streak, the game goes on, the last good
// files stay whole, and the next good save takes the notice away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/i18n/Localization.h"
#include "engine/io/Files.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/model/Model.h"
#include "game/persistence/DataController.h"
#include "game/persistence/SaveStatus.h"
#include "game/ui/SaveNotice.h"
#include "support/GameHarness.h"
#include "support/WriteFaults.h"

namespace {

using tessera::CharacterSelectManager;
using tessera::SaveKind;
using tessera::SaveNotice;
using testing_support::ScopedWriteFault;
using testing_support::WriteFault;

class SaveFailureTest : public testing_support::GameHarness,
                        public ::testing::WithParamInterface<WriteFault> {
 protected:
  void SetUp() override {
    if (const std::string why = ScopedWriteFault::WhyUnavailable(Fault()); !why.empty())
      GTEST_SKIP() << why;
    Build(Packs({2}));
  }
  virtual WriteFault Fault() const { return GetParam(); }
  // Every folder the game writes to; they exist once a model has been saved.
  ScopedWriteFault Break() {
    const std::string data = dataDir.Path();
    return ScopedWriteFault(Fault(),
                            {data, data + "/Resources/Data", data + "/Resources/screenshots"});
  }

  // Opens model 0 of the gallery, paints a cube on the first visit, and leaves it again, which
  // saves it.
  void Visit() {
    ASSERT_TRUE(OpenFromGallery(CharacterSelectManager::ALL_LIST_KEY, 0));
    if (!Player().HasStartedModel()) PaintACube();
    Player().HandleBackBtn();
    Step(3);
    ASSERT_TRUE(Screens().selectionUi->ActiveSelf()) << "back in the gallery";
  }

  SaveNotice& Notice() { return *scene().FindObjectOfType<SaveNotice>(); }
  std::string NoticeText() {
    return Notice().container->GetComponentInChildren<engine::ui::Text>()->GetText();
  }
  std::string Phrase(const char* name) {
    return engine->Get<engine::Localization>().GetTranslation(name);
  }
  tessera::SaveStatus& Status() { return engine->Get<tessera::SaveStatus>(); }
  int ErrorLines(const std::string& text) const {
    int n = 0;
    for (const auto& e : logs.Entries())
      n += e.level == engine::LogLevel::Error && e.text.find(text) != std::string::npos;
    return n;
  }

  static std::string SaveFile() { return tessera::DataController::GetSaveDataFilePath(1, 1); }
  static std::string Thumbnail() { return tessera::PlayerController::ThumbnailPath(0, 0); }
  static std::vector<uint8_t> Bytes(const std::string& path) {
    auto bytes = engine::files::ReadBytes(path);
    return bytes ? *bytes : std::vector<uint8_t>{};
  }
};

TEST_P(SaveFailureTest, FailedSavesShowOneNoticeKeepTheLastGoodFilesAndClearOnTheNextGoodSave) {
  Visit();  // a good save
  const auto goodSave = Bytes(SaveFile());
  const auto goodThumbnail = Bytes(Thumbnail());
  ASSERT_FALSE(goodSave.empty());
  ASSERT_FALSE(goodThumbnail.empty());
  EXPECT_FALSE(Notice().IsShowing());
  {
    auto fault = Break();
    ASSERT_TRUE(OpenFromGallery(CharacterSelectManager::ALL_LIST_KEY, 0));
    tessera::Model::currentData->listColoredObjectIndex.emplace().push_back(
        {0, 1});  // news for the file
    Player().HandleBackBtn();
    Step(3);

    EXPECT_TRUE(Notice().IsShowing());
    EXPECT_EQ(NoticeText(), Phrase(SaveNotice::PROGRESS_FAILED_PHRASE));
    EXPECT_NE(NoticeText(), SaveNotice::PROGRESS_FAILED_PHRASE) << "the phrase is in the table";
    EXPECT_EQ(Bytes(SaveFile()), goodSave);
    EXPECT_EQ(Bytes(Thumbnail()), goodThumbnail);
    ASSERT_TRUE(engine->Get<engine::Localization>().SetCurrentLanguage("Russian"));
    EXPECT_EQ(NoticeText(), *engine->Get<engine::Localization>().FindText(
                                SaveNotice::PROGRESS_FAILED_PHRASE, "Russian"));

    // The game goes on, and more failing saves and settings flushes add no second report.
    Step(30);
    Visit();
    settings().SetInt("test.coins", 7);
    EXPECT_FALSE(settings().Flush());
    EXPECT_FALSE(settings().Flush());
    Step();
    EXPECT_TRUE(Status().Failing(SaveKind::Settings));
    EXPECT_TRUE(Notice().IsShowing());
    EXPECT_EQ(ErrorLines("Progress not saved"), 1);
    EXPECT_EQ(ErrorLines(SaveFile() + "': " + fault.OsError()), 1);
    EXPECT_EQ(ErrorLines("Thumbnail not saved"), 1);
    EXPECT_EQ(ErrorLines("screenshots/pack0model0.png': " + fault.OsError()),
              1);  // capture spells "//".
    EXPECT_EQ(ErrorLines("Settings not saved"), 1);
    EXPECT_EQ(Bytes(SaveFile()), goodSave);
  }
  // Room again: the settings go first (here or on their own retry); the progress notice stays
  // until the progress itself is saved.
  ASSERT_TRUE(settings().Flush());
  Step();
  EXPECT_FALSE(Status().Failing(SaveKind::Settings));
  EXPECT_TRUE(Notice().IsShowing());
  Visit();
  EXPECT_FALSE(Notice().IsShowing());
  EXPECT_FALSE(Status().Failing());
  const tessera::JsonData saved = tessera::JsonData::ReadFromFile(SaveFile());
  EXPECT_EQ(saved.listColoredObjectIndex, tessera::Model::currentData->listColoredObjectIndex);
  EXPECT_TRUE(
      logs.Contains(engine::LogLevel::Info, "Progress saved again after 2 failed attempts"));
}

std::string FaultCaseName(const ::testing::TestParamInfo<WriteFault>& fault) {
  return testing_support::FaultName(fault.param);
}
INSTANTIATE_TEST_SUITE_P(Faults, SaveFailureTest,
                         ::testing::Values(WriteFault::DiskFull, WriteFault::ReadOnlyFolder),
                         FaultCaseName);

class SaveNoticeTest : public SaveFailureTest {
 protected:
  WriteFault Fault() const override { return WriteFault::DiskFull; }
};

TEST_F(SaveNoticeTest, ATappedNoticeStaysClosedForItsStreakAndComesBackForANewOne) {
  Visit();
  {
    auto fault = Break();
    Visit();
    ASSERT_TRUE(Notice().IsShowing());
    Notice().container->GetComponent<engine::ui::Button>()->Click();
    Step();
    EXPECT_FALSE(Notice().IsShowing());
    Visit();  // the same streak
    EXPECT_FALSE(Notice().IsShowing());
  }
  Visit();
  {
    auto fault = Break();
    Visit();
    EXPECT_TRUE(Notice().IsShowing()) << "a new streak";
  }
  // A thumbnail alone failing says so.
  Visit();
  tessera::SaveStatus& status = Status();
  status.Report(SaveKind::Thumbnail,
                engine::MakeError("cannot write 'x.png': No space left on device"));
  Step();
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::THUMBNAIL_FAILED_PHRASE));
}

}  // namespace
