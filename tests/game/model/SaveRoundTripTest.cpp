// Progress survives leaving and coming back: a model painted, saved and loaded again shows the
// same cubes, colours and order; damaged save files never crash the set-up and are kept aside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/io/Files.h"
#include "game/persistence/DataController.h"
#include "game/model/ModelFixture.h"

using namespace tessera;

namespace {

// Paints a small grid model, saves it, loads it again and compares what the scene and the record
// then hold. LoadAndSetUp restores whatever save file lies at SavePath, Paint changes the live
// cubes, and SaveCurrent writes the shared Model::currentData back to the same place. Take and
// Order read the result from the live objects rather than from the file, so they have to run while
// the root still exists. Each root is destroyed before the next load, and the damaged-file cases
// also delete the data folder first, so that one case cannot feed the next.
class SaveRoundTripTest : public testing_support::ModelFixture {
 protected:
  std::string SavePath() { return DataController::GetSaveDataFilePath(1, 1); }
  // The index pair must match the one in SavePath, or the tests would read a different file from
  // the one written here. A failed ASSERT leaves only this helper; the calling test runs on.
  void SaveCurrent() {
    ASSERT_TRUE(DataController::Instance()->WriteSaveData(Model::currentData, 1, 1));
  }
  // Plain values indexed by group, with no pointers into the scene, so a snapshot stays usable
  // after its root is destroyed.
  struct Snapshot {
    std::vector<std::vector<bool>> painted;
    std::vector<size_t> remaining;
    std::vector<engine::Color> colors;
    std::vector<bool> complete;
  };
  Snapshot Take(engine::SceneObject* root, const ModelAsset& asset) {
    Snapshot s;
    for (size_t g = 0; g < asset.groups.size(); ++g) {
      auto* group = Group(root, static_cast<int>(g));
      std::vector<bool> painted;
      for (size_t c = 0; c < asset.groups[g].cubes.size(); ++c)
        painted.push_back(Cube(root, static_cast<int>(g), static_cast<int>(c))->hasColored);
      s.painted.push_back(painted);
      s.remaining.push_back(group->listCubeRemains.size());
      s.colors.push_back(group->currentColor);
      s.complete.push_back(group->bePainted);
    }
    return s;
  }
  // Gives each painted cube as (group, cube) sibling indices in painting order. Cubes of two
  // separately loaded roots are different objects, so only their positions can be compared.
  std::vector<std::pair<int, int>> Order() {
    std::vector<std::pair<int, int>> out;
    for (const auto& ref : player->coloredObject)
      out.emplace_back(ref->Parent()->SiblingIndex(), ref->SiblingIndex());
    return out;
  }
};

}  // namespace

TEST_F(SaveRoundTripTest, SaveThenLoadRestoresExactly) {
  const ModelAsset asset = ModelBuilder::Grid({5, 12, 7});
  engine::SceneObject* root = LoadAndSetUp(asset);
  for (int c : {4, 0, 2}) Paint(Cube(root, 0, c));
  for (int c = 0; c < 7; ++c) Paint(Cube(root, 2, c));  // group 2 complete
  // A colour set during play, so that the colours compared after loading include one that was
  // changed.
  Group(root, 1)->ChangeColor(false, {0.9f, 0.1f, 0.5f, 1});
  Cube(root, 1, 6)->ActiveBlock();  // the whole group 1 is one block: bomb completes it too
  // Leaves cube 3 as the only unpainted one in group 0, so a partly painted group is saved beside
  // two complete ones. It also puts a group 0 entry after those of groups 2 and 1, an order that
  // walking the groups in turn could not reproduce.
  Paint(Cube(root, 0, 1));
  const auto before = Take(root, asset);
  const auto order = Order();
  // Three cubes of group 0, all 7 of group 2, the block of 12 and the last single cube: 23 of the
  // 24.
  ASSERT_EQ(order.size(), 3u + 7u + 12u + 1u);
  SaveCurrent();
  scene().DestroyImmediate(root);

  engine::SceneObject* again = LoadAndSetUp(asset);
  const auto after = Take(again, asset);
  EXPECT_EQ(after.painted, before.painted);
  EXPECT_EQ(after.remaining, before.remaining);
  EXPECT_EQ(after.complete, before.complete);
  for (size_t g = 0; g < 3; ++g) EXPECT_EQ(after.colors[g], before.colors[g]) << g;
  EXPECT_EQ(Order(), order) << "the replay order is the painting order";
  EXPECT_EQ(Model::currentData->listColoredObjectIndex->size(), order.size());
  // And a second round changes nothing.
  SaveCurrent();
  // Comparing the whole text also catches entries that are repeated or reordered by a load, which
  // would otherwise grow or drift with every session.
  const std::string first = *engine::files::ReadText(SavePath());
  scene().DestroyImmediate(again);
  LoadAndSetUp(asset);
  SaveCurrent();
  EXPECT_EQ(*engine::files::ReadText(SavePath()), first);
}

TEST_F(SaveRoundTripTest, DamagedSaveFilesNeverCrashAndAreNeverLost) {
  const ModelAsset asset = ModelBuilder::Grid({6, 6});
  struct Case {
    const char* name;
    std::string content;
    // Whether a copy with ".damaged-" in its name is expected. An empty file leaves none, and
    // neither does a readable one whose indices merely fall outside the model. An index too wide
    // for an int does: 4294967298 is 2^32 + 2, which cut to 32 bits would pass for the valid cube
    // 2.
    bool keptAside;
  } cases[] = {
      {"empty", "", false},
      {"not json", "this is not a save", true},
      {"truncated", R"({"modelIndex": 1, "packModelIndex": 1, "listColoredObjectIndex": [{"parentSibl)", true},
      {"wrong types", R"({"modelIndex": 1, "listColorObject": [{"siblingIndex": "zero"}]})", true},
      {"out of range",
       R"({"modelIndex": 1, "packModelIndex": 1,
           "listColoredObjectIndex": [{"parentSiblingIndex": 99, "currentSiblingIndex": 0},
                                      {"parentSiblingIndex": 0, "currentSiblingIndex": -5},
                                      {"parentSiblingIndex": 0, "currentSiblingIndex": 2147483647}],
           "listColorObject": [{"siblingIndex": 0, "paintedColor": {"r": 1, "g": 0, "b": 0, "a": 1},
                                "listColored": [1000, -1, 3]}]})",
       false},
      {"wider than 32 bits",
       R"({"modelIndex": 1, "listColoredObjectIndex": [{"parentSiblingIndex": 0, "currentSiblingIndex": 4294967298}],
           "listColorObject": [{"siblingIndex": 0, "listColored": [2]}]})",
       true},
      {"painted cubes, no group list",
       R"({"modelIndex": 1, "listColoredObjectIndex": [{"parentSiblingIndex": 0, "currentSiblingIndex": 2}]})", true},
  };
  for (const Case& c : cases) {
    // Without this, an error logged for an earlier case could satisfy the log check below.
    logs.Clear();
    std::filesystem::remove_all(dataDir.Path() + "/Resources");
    ASSERT_TRUE(engine::files::WriteText(SavePath(), c.content)) << c.name;
    engine::SceneObject* root = LoadAndSetUp(asset);
    ASSERT_TRUE(Model::currentData) << c.name;
    // One entry per child of the root is expected even when the file held none.
    EXPECT_EQ(Model::currentData->listColorObject->size(), root->ChildCount()) << c.name;
    std::string aside;
    for (const auto& f : engine::files::List(dataDir.Path() + "/Resources/Data"))
      if (f.find(".damaged-") != std::string::npos) aside = dataDir.Path() + "/Resources/Data/" + f;
    EXPECT_EQ(!aside.empty(), c.keptAside) << c.name;
    if (c.keptAside) {
      EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "savedata1PACK1.json")) << c.name;
    }
    // Painting and saving go on as usual, and the damaged file stays as it was.
    Paint(Cube(root, 1, 0));
    // No case names a cube of group 1, so the one just painted is new progress in each of them.
    SaveCurrent();
    EXPECT_TRUE(JsonData::FromJson(*engine::files::ReadText(SavePath()), "saved")) << c.name;
    if (!aside.empty()) {
      EXPECT_EQ(*engine::files::ReadText(aside), c.content) << c.name;
    }
    scene().DestroyImmediate(root);
  }
}

TEST_F(SaveRoundTripTest, ARecordWhoseTwoListsDisagreeRestoresEveryPaintedCubeOnceAndCanBeFinished) {
  // Group 0 has 4 cubes, group 1 has 3. The painting order and the groups' lists disagree, and
  // repeat cubes; the record of painted cubes without group lists rebuilds them.
  const ModelAsset asset = ModelBuilder::Grid({4, 3});
  const std::string both = R"("listColorObject": [{"siblingIndex": 0, "listColored": [1, 1, 3]},
                                                 {"siblingIndex": 1, "listColored": [0]}])";
  // The expected order starts with the painting order, each cube at its first mention, followed by
  // cubes that only the group lists name. In the second case (0, 1) appears twice and counts once,
  // then the lists add (0, 3) and (1, 0).
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::pair<int, int>> order;  // the replay order after the restore
  } cases[] = {
      {"painting order only",
       R"({"listColoredObjectIndex": [{"parentSiblingIndex": 0, "currentSiblingIndex": 2},
                                      {"parentSiblingIndex": 1, "currentSiblingIndex": 2}],
           "listColorObject": [{"siblingIndex": 0, "listColored": []}]})",
       {{0, 2}, {1, 2}}},
      {"group lists only and repeats",
       R"({"listColoredObjectIndex": [{"parentSiblingIndex": 0, "currentSiblingIndex": 1},
                                      {"parentSiblingIndex": 0, "currentSiblingIndex": 1}], )" + both + "}",
       {{0, 1}, {0, 3}, {1, 0}}},
      {"no group list",
       R"({"listColoredObjectIndex": [{"parentSiblingIndex": 1, "currentSiblingIndex": 1},
                                      {"parentSiblingIndex": 0, "currentSiblingIndex": 0},
                                      {"parentSiblingIndex": 1, "currentSiblingIndex": 1}]})",
       {{1, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dataDir.Path() + "/Resources");
    ASSERT_TRUE(engine::files::WriteText(SavePath(), c.content));
    engine::SceneObject* root = LoadAndSetUp(asset);
    EXPECT_EQ(Order(), c.order);
    const auto& record = *Model::currentData;
    // The record in memory must be put right too, not just the scene, because it is what the next
    // save writes.
    EXPECT_EQ(record.listColoredObjectIndex->size(), c.order.size()) << "each cube listed once";
    for (int g = 0; g < 2; ++g) {
      std::vector<int> listed = (*record.listColorObject)[static_cast<size_t>(g)].listColored;
      // Sorted because only membership matters here. Repeats survive sorting, so an unrepaired {1,
      // 1, 3} would still differ from {1, 3}.
      std::sort(listed.begin(), listed.end());
      std::vector<int> painted;
      for (const auto& [pg, pc] : c.order)
        if (pg == g) painted.push_back(pc);
      std::sort(painted.begin(), painted.end());
      EXPECT_EQ(listed, painted) << "group " << g << " lists what the painting order does, once";
      for (const auto& ref : Group(root, g)->listCubeRemains)
        EXPECT_FALSE(ref->hasColored) << "a painted cube never stays to be painted";
      // In the second case group 0 has 4 - 2 = 2 cubes left and group 1 has 3 - 1 = 2.
      EXPECT_EQ(Group(root, g)->listCubeRemains.size(), asset.groups[static_cast<size_t>(g)].cubes.size() - painted.size());
    }
    // Everything left can be painted, and then the model is finished.
    for (int g = 0; g < 2; ++g)
      while (tessera::CubeController* cube = Group(root, g)->CubeLeft()) Paint(cube);
    EXPECT_TRUE(Group(root, 0)->bePainted);
    EXPECT_TRUE(Group(root, 1)->bePainted);
    // All 4 + 3 cubes, each once; a restored cube that was painted again would push the count
    // above 7.
    EXPECT_EQ(Order().size(), 7u);
    scene().DestroyImmediate(root);
  }
}
