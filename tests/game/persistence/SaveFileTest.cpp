// Save files: names, round trips, and damaged or missing files never losing progress.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/Files.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "support/EngineFixture.h"

using namespace tessera;

namespace {

class SaveFileTest : public testing_support::EngineFixture {
 protected:
  std::string Folder() { return dataDir.Path() + "/Resources/Data/"; }

  static JsonData SampleRecord(int groups) {
    JsonData data;
    data.modelIndex = 3;
    data.packModelIndex = 1;
    data.listColoredObjectIndex = std::vector<ColoredObjectIndex>{{0, 2}, {1, 0}, {0, 2}};
    auto& list = data.listColorObject.emplace();
    for (int i = 0; i <= groups; ++i) list.emplace_back(std::vector<int>{}, i, engine::Color{0, 0, 0, 0});
    list[0].listColored = {2, 2};
    list[0].SetColor({0.25f, 0.5f, 0.75f, 1});
    list[1].listColored = {0};
    return data;
  }
};

}  // namespace

TEST_F(SaveFileTest, ThirdModelOfFirstPackHasItsOwnFileAndFolderIsCreated) {
  EXPECT_FALSE(engine::files::Exists(Folder()));
  EXPECT_EQ(DataController::GetSaveDataFilePath(3, 1), Folder() + "savedata3PACK1.json");
  EXPECT_TRUE(engine::files::IsDirectory(Folder()));
  EXPECT_THROW(DataController::GetSaveDataFilePath(0, 1), std::invalid_argument);
}

TEST_F(SaveFileTest, WriteThenReadRestoresTheSameListsInOrder) {
  auto* store = DataController::Instance();
  auto record = std::make_shared<JsonData>(SampleRecord(4));
  ASSERT_TRUE(store->WriteSaveData(record, 3, 1));
  const std::string text = *engine::files::ReadText(Folder() + "savedata3PACK1.json");
  for (const char* key : {"\"modelIndex\"", "\"packModelIndex\"", "\"listColoredObjectIndex\"",
                          "\"listColorObject\"", "\"parentSiblingIndex\"", "\"paintedColor\""})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  auto read = store->LoadSaveData(3, 1);
  EXPECT_EQ(read->listColoredObjectIndex, record->listColoredObjectIndex);
  EXPECT_EQ(read->listColorObject, record->listColorObject);
  EXPECT_EQ(read->listColorObject->size(), 5u) << "4 groups and the ground plate";
  EXPECT_EQ(store->currentlyLoadedProfileNumber(), 3);
}

TEST_F(SaveFileTest, NewRecordIsDefaultUntilAListExists) {
  JsonData data;
  EXPECT_TRUE(data.IsDefault());
  data.listColoredObjectIndex.emplace();
  EXPECT_FALSE(data.IsDefault());
  JsonData written;
  const auto parsed = JsonData::FromJson(written.ToJson(), "x");
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->listColorObject.has_value()) << "missing lists are written as empty arrays";
}

TEST_F(SaveFileTest, MissingEmptyAndDamagedFilesGiveANewRecordAndKeepTheDamagedOne) {
  PlayerController::showDebugLog = true;
  const std::string path = DataController::GetSaveDataFilePath(1, 1);
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool keptAside;
  } cases[] = {{"missing", nullptr, false},
               {"empty", "", false},
               {"not json", "{\"modelIndex\": 1, ", true},
               {"truncated", "{\"modelIndex\": 1, \"listColoredObjectIndex\": [{\"parentSib", true},
               {"wrong types", "{\"modelIndex\": \"one\"}", true},
               {"wrong list", "{\"listColorObject\": 5}", true},
               {"array", "[1, 2]", true}};
  for (const auto& c : cases) {
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    if (c.content) {
      ASSERT_TRUE(engine::files::WriteText(path, c.content));
    }
    logs.Clear();
    const JsonData data = JsonData::ReadFromFile(path);
    EXPECT_TRUE(data.IsDefault()) << c.name;
    bool aside = false;
    for (auto& name : engine::files::List(Folder())) aside |= name.find(".corrupt-") != std::string::npos;
    EXPECT_EQ(aside, c.keptAside) << c.name;
    if (c.keptAside) {
      EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, path)) << c.name;
    }
  }
  PlayerController::showDebugLog = false;
}

TEST_F(SaveFileTest, EmptyFileErrorNamesThePathOnlyWithDebugLog) {
  const std::string path = DataController::GetSaveDataFilePath(2, 1);
  ASSERT_TRUE(engine::files::WriteText(path, ""));
  PlayerController::showDebugLog = false;
  (void)JsonData::ReadFromFile(path);
  EXPECT_FALSE(logs.Contains("is empty"));
  PlayerController::showDebugLog = true;
  (void)JsonData::ReadFromFile(path);
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "File: '" + path + "' is empty"));
  PlayerController::showDebugLog = false;
}

TEST_F(SaveFileTest, InterruptedWriteKeepsThePreviousSave) {
  auto* store = DataController::Instance();
  auto first = std::make_shared<JsonData>(SampleRecord(2));
  ASSERT_TRUE(store->WriteSaveData(first, 1, 1));
  auto second = std::make_shared<JsonData>(SampleRecord(2));
  second->listColoredObjectIndex->push_back({1, 1});
  engine::files::SetWriteFaultAfterBytes(10);
  EXPECT_FALSE(store->WriteSaveData(second, 1, 1));
  const JsonData read = JsonData::ReadFromFile(DataController::GetSaveDataFilePath(1, 1));
  EXPECT_EQ(read.listColoredObjectIndex, first->listColoredObjectIndex);
}
