// Bad or unusual files on the real game scene: a save or settings file that cannot be read is
// never written over and the player hears of it once; damaged thumbnails give way to the stock
// picture; deleting progress that cannot be deleted changes nothing and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/i18n/Localization.h"
#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/persistence/DataController.h"
#include "game/persistence/SaveStatus.h"
#include "game/ui/SaveNotice.h"
#include "support/GameHarness.h"
#include "support/ReadFaults.h"

namespace {

using tessera::CharacterSelectManager;
using tessera::PlayerController;
using tessera::SaveNotice;
using testing_support::ScopedUnreadable;
using testing_support::UnreadableKind;

constexpr int ALL = CharacterSelectManager::ALL_LIST_KEY;
constexpr int COLORED = CharacterSelectManager::COLORED_LIST_KEY;

std::string KindCaseName(const ::testing::TestParamInfo<UnreadableKind>& kind) {
  return testing_support::KindName(kind.param);
}

class UnusualFilesInPlayTest : public testing_support::GameHarness {
 protected:
  SaveNotice& Notice() { return *scene().FindObjectOfType<SaveNotice>(); }
  std::string NoticeText() {
    return Notice().container->GetComponentInChildren<engine::ui::Text>()->GetText();
  }
  void TapNotice() {
    Notice().container->GetComponent<engine::ui::Button>()->Click();
    Step();
  }
  std::string Phrase(const char* name, const std::string& model = {}) {
    auto& l = engine->Get<engine::Localization>();
    return model.empty() ? l.GetTranslation(name) : l.Format(name, {model});
  }
  tessera::SaveStatus& Status() { return engine->Get<tessera::SaveStatus>(); }
  // Opens a model of the gallery's ALL list, paints a cube and goes back, which saves it.
  void Visit(int item) {
    ASSERT_TRUE(OpenFromGallery(ALL, item));
    PaintACube();
    Player().HandleBackBtn();
    Step(3);
    ASSERT_TRUE(Screens().selectionUi->ActiveSelf()) << "back in the gallery";
  }
  static std::string SavePath(int model) { return tessera::DataController::GetSaveDataFilePath(model + 1, 1); }
  int KeptAside(const std::string& path) {
    const std::filesystem::path p(path);
    int n = 0;
    for (const auto& name : engine::files::List(p.parent_path().string()))
      n += name.rfind(p.filename().string() + ".damaged-", 0) == 0;
    return n;
  }
};

class UnreadableSaveTest : public UnusualFilesInPlayTest, public ::testing::WithParamInterface<UnreadableKind> {};

TEST_P(UnreadableSaveTest, TheModelOpensAndPlaysOnTheFileIsNeverWrittenOverAndThePlayerIsToldOnce) {
  // A save of the game's own making, so that the injected I/O error hides a whole file.
  const std::string save = SavePath(0);
  const std::string content =
      R"({"modelIndex": 1, "packModelIndex": 1, "listColoredObjectIndex": [{"parentSiblingIndex": 0, "currentSiblingIndex": 0}],
          "listColorObject": [{"siblingIndex": 0, "listColored": [0]}]})";
  if (GetParam() == UnreadableKind::IoError) {
    ASSERT_TRUE(engine::files::WriteText(save, content));
  }
  ScopedUnreadable unreadable(save, GetParam());
  Build(Packs({2}));
  Visit(0);  // loading ends (it used to stay up for ever), and leaving saves
  EXPECT_TRUE(tessera::DataController::IsHeld(1, 1));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, save)) << "the log names the file";
  EXPECT_FALSE(Status().Failing()) << "no failed-save notice: the player heard of it already";
  // A writer on another thread reports what the file writer says: the same refusal.
  Status().Report(tessera::SaveKind::Progress, engine::files::WriteText(save, "{}"));
  EXPECT_FALSE(Status().Failing());
  ASSERT_TRUE(Notice().IsShowing());
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::PROGRESS_HELD_PHRASE, ModelName(0, 0)));
  TapNotice();
  EXPECT_FALSE(Notice().IsShowing());
  Visit(0);  // again in the same run: no second notice
  EXPECT_FALSE(Notice().IsShowing());
  Visit(1);  // other models save as usual
  EXPECT_TRUE(engine::files::Exists(SavePath(1)));

  unreadable.Clear();
  if (GetParam() == UnreadableKind::IoError) {
    EXPECT_EQ(*engine::files::ReadText(save), content) << "the file is as it was";
  } else {
    EXPECT_FALSE(engine::files::ReadText(save)) << "still the folder or FIFO it was";
  }
  EXPECT_EQ(KeptAside(save), 0) << "nothing moved";
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSaveTest,
                         ::testing::Values(UnreadableKind::Folder, UnreadableKind::Fifo, UnreadableKind::IoError),
                         KindCaseName);

TEST_F(UnusualFilesInPlayTest, ADamagedSaveIsKeptAsideAndNamedToThePlayer) {
  const std::string save = SavePath(0);
  ASSERT_TRUE(engine::files::WriteText(save, R"({"modelIndex": 1, "listColoredObjectIndex": [)"));
  Build(Packs({1}));
  Visit(0);
  EXPECT_EQ(KeptAside(save), 1);
  ASSERT_TRUE(Notice().IsShowing());
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::PROGRESS_KEPT_ASIDE_PHRASE, ModelName(0, 0)));
  EXPECT_TRUE(tessera::JsonData::FromJson(*engine::files::ReadText(save), save)) << "a new save in its place";
}

class UnreadableSettingsTest : public UnusualFilesInPlayTest,
                               public ::testing::WithParamInterface<UnreadableKind> {};

TEST_P(UnreadableSettingsTest, CoinsBoostersAndUnlocksAreLeftAsTheyAreAndThePlayerIsToldOnce) {
  const std::string file = settings().FilePath();
  const std::string content = R"({"ORBEN_COINS": 500, "ORBEN_BOMBS": 4, "TUTORIAL_STEP_SAVE_KEY": 5})";
  if (GetParam() == UnreadableKind::IoError) {
    ASSERT_TRUE(engine::files::WriteText(file, content));
  }
  ScopedUnreadable unreadable(file, GetParam());
  settings().Reload();  // as a new process would read it (this aborted the game at every start)
  Build(Packs({1}));
  Step(3);
  ASSERT_TRUE(Notice().IsShowing());
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::SETTINGS_HELD_PHRASE));
  TapNotice();
  tessera::CoinManager::Instance->AddCoins(10);
  Visit(0);
  Step(80);  // more than the second after which changes are flushed
  EXPECT_FALSE(settings().Flush());
  EXPECT_FALSE(Notice().IsShowing()) << "told once, not at every flush";
  EXPECT_FALSE(Status().Failing());
  unreadable.Clear();
  if (GetParam() == UnreadableKind::IoError) {
    EXPECT_EQ(*engine::files::ReadText(file), content);
  } else {
    EXPECT_FALSE(engine::files::ReadText(file));
  }
  EXPECT_EQ(KeptAside(file), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnreadableSettingsTest,
                         ::testing::Values(UnreadableKind::Folder, UnreadableKind::Fifo, UnreadableKind::IoError),
                         KindCaseName);

TEST_F(UnusualFilesInPlayTest, CoinsOrBoostersOutOfRangeAreReportedAndACopyKeptAside) {
  const std::string file = settings().FilePath();
  const std::string content = R"({"ORBEN_COINS": -40, "ORBEN_BOMBS": 3, "ORBEN_MAGNIFIERS": 9876543210})";
  ASSERT_TRUE(engine::files::WriteText(file, content));
  settings().Reload();
  Build(Packs({1}));
  Step(3);
  EXPECT_EQ(tessera::CoinManager::Instance->Coins(), tessera::CoinManager::Instance->initialCoins)
      << "never a negative balance";
  EXPECT_EQ(tessera::BombManager::Instance->Bombs(), 3) << "the sound values stay";
  EXPECT_EQ(KeptAside(file), 1) << "one copy of the file as it was";
  int copies = 0;
  for (const auto& name : engine::files::List(dataDir.Path()))
    if (name.rfind("settings.json.damaged-", 0) == 0)
      copies += *engine::files::ReadText(dataDir.File(name)) == content;
  EXPECT_EQ(copies, 1);
  ASSERT_TRUE(Notice().IsShowing());
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::SETTINGS_COPY_KEPT_ASIDE_PHRASE));
}

TEST_F(UnusualFilesInPlayTest, DamagedOrOversizedThumbnailsShowTheStockPictureAndAreKeptAside) {
  // The picture header of a 16000 x 16000 PNG: decoding it used to cost 2 GB at every start.
  std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                               0, 0, 0x3e, 0x80, 0, 0, 0x3e, 0x80, 8, 2, 0, 0, 0};
  huge.resize(4096, 0);
  const std::string folder = PlayerController::ThumbnailPath(0, 0);
  ScopedUnreadable inPlace(folder, UnreadableKind::Folder);  // aborted the game at every start
  ASSERT_TRUE(engine::files::WriteBytes(PlayerController::ThumbnailPath(0, 1), huge));
  ASSERT_TRUE(engine::files::WriteText(PlayerController::ThumbnailPath(0, 2), "not a picture"));
  Build(Packs({3}));
  Step(10);  // the cells load their pictures one a frame
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    auto* cell = CellFor(ListOf(ALL), m);
    ASSERT_NE(cell, nullptr);
    const auto& texture = cell->modelImg->GetSprite().GetTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->Name().find("stock.png"), std::string::npos) << texture->Name();
  }
  EXPECT_TRUE(engine::files::IsDirectory(folder)) << "not the game's to move";
  for (int m : {1, 2}) {
    EXPECT_FALSE(engine::files::Exists(PlayerController::ThumbnailPath(0, m))) << m;
    EXPECT_EQ(KeptAside(PlayerController::ThumbnailPath(0, m)), 1) << m;
  }
  // Leaving the model writes a good thumbnail in place of the damaged one.
  Visit(2);
  EXPECT_TRUE(engine::LoadPng(PlayerController::ThumbnailPath(0, 2)));
}

TEST_F(UnusualFilesInPlayTest, DeletingProgressThatCannotBeDeletedSaysSoAndResetsNothing) {
  Build(Packs({2}));
  Visit(0);
  const std::string save = SavePath(0);
  const std::string thumbnail = PlayerController::ThumbnailPath(0, 0);
  ASSERT_TRUE(engine::files::Exists(save));
  // A folder where the save was: not the game's to remove.
  ASSERT_TRUE(engine::files::Delete(save));
  ScopedUnreadable inPlace(save, UnreadableKind::Folder);
  engine::SceneObject* kept = PlayerController::currentModel.Get();
  ASSERT_NE(kept, nullptr);
  Gallery().ShowColoredObject(true);
  Step();
  auto* cell = CellFor(ListOf(COLORED), 0);
  ASSERT_NE(cell, nullptr);
  cell->deleteBtn->Click();
  Popup().delteBtn->GetComponent<engine::ui::Button>()->Click();
  Step();
  EXPECT_TRUE(engine::files::IsDirectory(save));
  EXPECT_TRUE(engine::files::Exists(thumbnail));
  EXPECT_EQ(Player().modelColoreds.size(), 1u) << "still listed as coloured";
  EXPECT_EQ(PlayerController::currentModel.Get(), kept) << "the kept model stays";
  EXPECT_TRUE(cell->deleteBtn->Owner()->ActiveSelf());
  ASSERT_TRUE(Notice().IsShowing());
  EXPECT_EQ(NoticeText(), Phrase(SaveNotice::NOT_DELETED_PHRASE, ModelName(0, 0)));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, save));
}

}  // namespace
