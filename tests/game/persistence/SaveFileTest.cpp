// Save files: names, round trips, and damaged or missing files never losing progress.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/io/Files.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/SaveStatus.h"
#include "support/EngineFixture.h"

using namespace tessera;

namespace {

// Exercises the save layer with real files under the fixture's data folder: records are written
// through DataController or as raw text, then read back through LoadSaveData or
// JsonData::ReadFromFile. Other tests stay in memory and hold the JSON writer and reader against
// their Reference counterparts. The tests share the static PlayerController::showDebugLog, which
// outlives a single test and so is put back to false, and the captured logs, which are cleared
// before a read that is judged by its own messages.
class SaveFileTest : public testing_support::EngineFixture {
 protected:
  std::string Folder() { return dataDir.Path() + "/Resources/Data/"; }

  // The loop bound is inclusive, so the record gets groups + 1 colour entries: 4 gives 5, the last
  // standing for the ground plate. At least 1 is required, since list[1] is filled below.
  static JsonData SampleRecord(int groups) {
    JsonData data;
    data.modelIndex = 3;
    data.packModelIndex = 1;
    // Cube 2 of group 0 is listed twice on purpose, matching {2, 2} in its group entry: a round
    // trip must keep duplicates and order rather than tidy them up.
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
  // Has to come before the first GetSaveDataFilePath call, because asking for the path is what
  // creates the folder.
  EXPECT_FALSE(engine::files::Exists(Folder()));
  EXPECT_EQ(DataController::GetSaveDataFilePath(3, 1), Folder() + "savedata3PACK1.json");
  EXPECT_TRUE(engine::files::IsDirectory(Folder()));
  // Model numbers start at 1 here, so 0 is refused with an exception instead of yielding a file
  // name.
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
  // Loading also records which model was read, which is why the profile number checked at the end
  // is 3, the model number passed here.
  auto read = store->LoadSaveData(3, 1);
  EXPECT_EQ(read->listColoredObjectIndex, record->listColoredObjectIndex);
  EXPECT_EQ(read->listColorObject, record->listColorObject);
  EXPECT_EQ(read->listColorObject->size(), 5u) << "4 groups and the ground plate";
  EXPECT_EQ(store->currentlyLoadedProfileNumber(), 3);
}

// ToJsonReference is the yardstick: the text must match it character for character, so a change in
// spacing, key order or number formatting fails even if the JSON still means the same.
TEST_F(SaveFileTest, WrittenTextIsExactlyWhatTheJsonTreeGives) {
  // Earlier versions wrote the tree's text; files written now must read the same everywhere.
  std::vector<JsonData> records;
  records.emplace_back();  // no lists at all
  JsonData empty;
  empty.listColoredObjectIndex.emplace();
  empty.listColorObject.emplace();
  records.push_back(empty);
  records.push_back(SampleRecord(1));
  records.push_back(SampleRecord(4));
  // Extreme values for number formatting: a negative index, the largest and smallest 32-bit
  // integers, a fraction with no exact binary form, a tiny and a large float, and negative zero.
  // The smallest integer is spelled as a subtraction because 2147483648 does not fit an int
  // literal.
  JsonData odd = SampleRecord(2);
  odd.modelIndex = -7;
  odd.packModelIndex = 2147483647;
  (*odd.listColorObject)[2].SetColor({1.0f / 3.0f, 1e-7f, 123456.789f, -0.0f});
  (*odd.listColoredObjectIndex)[1] = {-2147483647 - 1, 65535};
  records.push_back(odd);
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].ToJson(), records[i].ToJsonReference()) << i;
}

TEST_F(SaveFileTest, StreamingReaderAcceptsAndRefusesExactlyWhatTheJsonTreeDoes) {
  // No expected outcome is listed beside the inputs; each one passes when both readers agree,
  // whether they accept or refuse it. A new case therefore needs only its text.
  const char* cases[] = {
      "", "   ", "5", "[]", "null", "{}", "{} x", "{\"modelIndex\": 2", R"({"modelIndex": 2.5})",
      R"({"modelIndex": null})", R"({"modelIndex": "2"})", R"({"modelIndex": [1]})", R"({"modelIndex": 7, "modelIndex": 8})",
      R"({"modelIndex": 4294967297, "packModelIndex": -3})", R"({"other": {"listColoredObjectIndex": [1]}, "x": [[{}]]})",
      R"({"listColoredObjectIndex": null})", R"({"listColoredObjectIndex": []})", R"({"listColoredObjectIndex": {}})",
      R"({"listColoredObjectIndex": [1]})", R"({"listColoredObjectIndex": [[]]})",
      R"({"listColoredObjectIndex": [{"parentSiblingIndex": 1, "extra": {"a": [1, 2]}, "currentSiblingIndex": 2}, {}]})",
      R"({"listColoredObjectIndex": [{"parentSiblingIndex": true}]})",
      R"({"listColoredObjectIndex": [{"currentSiblingIndex": {}}]})",
      R"({"listColoredObjectIndex": [{"parentSiblingIndex": 1}], "listColoredObjectIndex": [{"parentSiblingIndex": 2}]})",
      R"({"listColorObject": [{"siblingIndex": 1, "paintedColor": {"r": 1, "g": 0.5, "b": 1e-3, "a": -0.0}, "listColored": [3, 4]}]})",
      R"({"listColorObject": [{"paintedColor": null, "listColored": null}]})",
      R"({"listColorObject": [{"paintedColor": [1, 2]}]})", R"({"listColorObject": [{"paintedColor": {"r": "1"}}]})",
      R"({"listColorObject": [{"paintedColor": {"r": null}}]})", R"({"listColorObject": [{"paintedColor": {"q": [1]}}]})",
      R"({"listColorObject": [{"listColored": [1, 2.0]}]})", R"({"listColorObject": [{"listColored": [[1]]}]})",
      R"({"listColorObject": [{"listColored": {}}]})", R"({"listColorObject": [{"siblingIndex": [0]}]})",
      R"({"listColorObject": [3]})", R"({"listColorObject": "x"})",
      // A repeated key: the last one wins, also over an earlier one that was wrong.
      R"({"listColorObject": 0, "listColorObject": [{"siblingIndex": 2}]})",
      R"({"listColorObject": [{"siblingIndex": 2}], "listColorObject": 0})",
      R"({"listColorObject": [{"paintedColor": 1, "paintedColor": {"r": 1}}]})",
  };
  for (const char* text : cases) {
    auto streamed = JsonData::FromJson(text, "case.json");
    auto tree = JsonData::FromJsonReference(text, "case.json");
    // Must be an ASSERT: the branches below use the tree's value or its message according to the
    // streamed result alone, which is valid only once both are known to agree.
    ASSERT_EQ(streamed.Ok(), tree.Ok()) << text;
    if (streamed) {
      EXPECT_EQ(streamed->ToJson(), tree->ToJson()) << text;
    } else {
      // Refusals must match in wording too, so both readers are given the same file name above.
      EXPECT_EQ(streamed.ErrorMessage(), tree.ErrorMessage()) << text;
    }
  }
}

TEST_F(SaveFileTest, NewRecordIsDefaultUntilAListExists) {
  JsonData data;
  EXPECT_TRUE(data.IsDefault());
  // An empty list already counts as existing: what matters is whether the optional is set, not
  // whether it holds entries.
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
    // Starting from an empty folder keeps a damaged copy from the previous case from being counted
    // for this one. The folder is recreated by hand because the path was fetched once, before the
    // loop.
    std::filesystem::remove_all(Folder());
    std::filesystem::create_directories(Folder());
    if (c.content) {
      ASSERT_TRUE(engine::files::WriteText(path, c.content));
    }
    logs.Clear();
    const JsonData data = JsonData::ReadFromFile(path);
    EXPECT_TRUE(data.IsDefault()) << c.name;
    bool aside = false;
    for (auto& name : engine::files::List(Folder())) aside |= name.find(".damaged-") != std::string::npos;
    // An empty file holds nothing to rescue, so it gives a new record without a copy set aside;
    // text that fails to parse or has the wrong types is kept.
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
  // The second read finds the same file again, since an empty one is left in place; only the flag
  // differs between the two reads.
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "File: '" + path + "' is empty"));
  PlayerController::showDebugLog = false;
}

TEST_F(SaveFileTest, InterruptedWriteKeepsThePreviousSave) {
  auto* store = DataController::Instance();
  auto first = std::make_shared<JsonData>(SampleRecord(2));
  ASSERT_TRUE(store->WriteSaveData(first, 1, 1));
  auto second = std::make_shared<JsonData>(SampleRecord(2));
  // The extra entry makes the two records differ, so the final comparison can tell the old save
  // from the new one.
  second->listColoredObjectIndex->push_back({1, 1});
  // The write breaks off after 10 bytes, far short of a whole record, so a writer that overwrote
  // the save in place would leave it truncated.
  engine::files::SetWriteFaultAfterBytes(10);
  EXPECT_FALSE(store->WriteSaveData(second, 1, 1));
  const JsonData read = JsonData::ReadFromFile(DataController::GetSaveDataFilePath(1, 1));
  EXPECT_EQ(read.listColoredObjectIndex, first->listColoredObjectIndex);
}

TEST_F(SaveFileTest, ASaveLargerThanItsModelAllowsIsKeptAsideWithoutBeingRead) {
  // 20 million repeated entries once took 18 GB to read; a file is now refused by its size.
  auto* store = DataController::Instance();
  const std::string path = DataController::GetSaveDataFilePath(1, 1);
  const size_t cubes = 4;
  // Both lists are present though empty, so this record is not default when read. That lets
  // IsDefault tell a refused file from an accepted one.
  const std::string record = R"({"modelIndex": 1, "listColoredObjectIndex": [], "listColorObject": []})";
  // Pads to exactly one byte over the limit: record.size() + (limit - record.size() + 1) = limit +
  // 1. Trailing spaces are valid JSON, so size is the sole ground for refusal.
  const std::string padded = record + std::string(DataController::SaveSizeLimit(cubes) - record.size() + 1, ' ');
  // The second round checks that setting a file aside again does not replace the earlier copy,
  // hence two copies at the end.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(engine::files::WriteText(path, padded));
    logs.Clear();
    EXPECT_TRUE(store->LoadSaveData(1, 1, cubes)->IsDefault());
    EXPECT_FALSE(engine::files::Exists(path));
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, path));
  }
  int aside = 0;
  for (auto& name : engine::files::List(Folder())) aside += name.find(".damaged-") != std::string::npos;
  EXPECT_EQ(aside, 2) << "each copy kept";
  // Within the limit (and for a model of any size) the same record reads.
  ASSERT_TRUE(engine::files::WriteText(path, padded));
  // The file is the same, but a cube count of 8 instead of 4 raises the limit above its size.
  EXPECT_FALSE(store->LoadSaveData(1, 1, cubes * 2)->IsDefault());
  // For 50000 cubes this asks for at least 50,000,000 bytes, that is 1000 per cube or 125 for each
  // of eight listings.
  EXPECT_GE(DataController::SaveSizeLimit(50000), size_t{50000} * 8 * 125) << "room for eight listings of each cube";
  const auto& notices = engine->Get<tessera::SaveStatus>().ReadNotices();
  ASSERT_EQ(notices.size(), 1u) << "one notice for the file, however often it was damaged";
  EXPECT_EQ(notices[0].what, tessera::ReadNotice::What::KeptAside);
}
