// Model set-up: the batches (count, order, timing, the ground plate first), the end of loading,
// a model destroyed mid-way, new and restored save records, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/io/Files.h"
#include "game/core/GameManager.h"
#include "game/persistence/DataController.h"
#include "game/model/ModelFixture.h"

using namespace tessera;

namespace {

// Drives Model::SetupModelData through simulated frames and looks at what it leaves in the cubes,
// the groups, the controller and the static Model::currentData. Set-up goes on in batches after
// the call returns, so a test has to step the engine before checking the outcome: LoadAndSetUp
// does so with zero wait, while the timing tests call Load and step themselves. Tests of restoring
// build a record with Record and Painted, damage it where needed and Save it before set-up reads
// it. The end of loading is watched through the CompleteLoadingModel signal and the gallery's
// hasSelect flag.
class ModelSetupTest : public testing_support::ModelFixture {
 protected:
  // A saved record for model 1 of pack 1, which the set-up reads.
  void Save(const JsonData& data) {
    ASSERT_TRUE(DataController::Instance()->WriteSaveData(std::make_shared<JsonData>(data), 1, 1));
  }
  // Makes an unpainted record with one entry per root child, the ground plate included: two groups
  // need Record(3), with sibling indexes 0, 1 and 2. The all-zero colour marks a group with no
  // chosen colour yet.
  static JsonData Record(size_t rootChildren) {
    JsonData data;
    data.modelIndex = data.packModelIndex = 1;
    data.listColoredObjectIndex.emplace();
    auto& groups = data.listColorObject.emplace();
    for (size_t i = 0; i < rootChildren; ++i)
      groups.emplace_back(std::vector<int>{}, static_cast<int>(i), engine::Color{0, 0, 0, 0});
    return data;
  }
  // Keeps the two lists in step: the overall painting order and the group's own list. The group
  // index is not checked, so the record must already have an entry for it.
  void Painted(JsonData& data, int group, int cube) {
    data.listColoredObjectIndex->push_back({group, cube});
    (*data.listColorObject)[static_cast<size_t>(group)].listColored.push_back(cube);
    (*data.listColorObject)[static_cast<size_t>(group)].paintedColor = {0.2f, 0.4f, 0.6f, 1};
  }
};

}  // namespace

TEST_F(ModelSetupTest, BatchesRunPlateFirstThenGroupsFromTheHighestColourDown) {
  auto* game = scene().CreateObject("GameManager")->AddComponent<GameManager>();
  game->playerController = player;
  int loaded = 0;
  auto connection = GameManager::CompleteLoadingModel.Connect([&] { ++loaded; });
  CharacterSelectManager::hasSelect = true;

  ModelAsset asset = ModelBuilder::Grid({10, 200, 450});
  asset.delayTime = 1.0f;  // one batch per second of game time: easy to tell apart
  engine::SceneObject* root = Load(asset);
  root->GetComponent<Model>()->SetupModelData();

  // At each whole second, which groups had cubes set up (a batch of only the group's other
  // children, or of the plate, sets up no cube).
  std::map<int, std::vector<int>> batches;
  std::vector<size_t> ready(3, 0);
  double finishedAt = -1;
  // Nine seconds of frames at 60 a second, two more than the seven batches need, so a set-up that
  // never ends fails the checks instead of looping on.
  for (int frame = 0; frame < 60 * 9 && finishedAt < 0; ++frame) {
    Step();
    for (int g = 0; g < 3; ++g) {
      size_t n = 0;
      const int cubes = static_cast<int>(asset.groups[static_cast<size_t>(g)].cubes.size());
      for (int c = 0; c < cubes; ++c) n += Cube(root, g, c)->hasChangeColor;
      // A group is noted in each frame where its count of ready cubes changed, under the nearest
      // whole second, which absorbs waits that end a little late. A batch spread over several
      // frames would list its group twice and fail the comparison.
      if (n != ready[static_cast<size_t>(g)]) batches[static_cast<int>(std::lround(engine->time.time))].push_back(g);
      ready[static_cast<size_t>(g)] = n;
    }
    if (loaded) finishedAt = engine->time.time;
  }
  // 1 (plate) + 3 (450 cubes) + 2 (200 cubes) + 1 (10 cubes) = 7 batches.
  const std::map<int, std::vector<int>> expected = {{2, {2}}, {3, {2}}, {4, {2}}, {5, {1}}, {7, {0}}};
  // Second 1 is missing because the plate has no cubes. Second 6 is missing because group 1's 200
  // cubes fill the batch at second 5 exactly, leaving its LOD objects and block for a batch of
  // their own.
  EXPECT_EQ(batches, expected);
  EXPECT_NEAR(finishedAt, 7.0, 0.15);  // each wait may end a frame late
  EXPECT_EQ(loaded, 1);
  EXPECT_FALSE(CharacterSelectManager::hasSelect) << "the gallery accepts a new pick again";
  EXPECT_EQ(game->GameState(), GameState::Playing);
  EXPECT_EQ(ready, (std::vector<size_t>{10, 200, 450}));
  // The loader gave the cubes their number material; set-up swaps in the one shared colour
  // material, and each renderer's override supplies its own colour.
  EXPECT_EQ(Cube(root, 2, 0)->BodyRenderer()->SharedMaterial(), player->colorMaterial);
  EXPECT_EQ(Cube(root, 2, 0)->BodyRenderer()->ColorOverride(), Cube(root, 2, 0)->color);
}

TEST_F(ModelSetupTest, SecondLoadWhilePlayingResumesInsteadOfStartingAgain) {
  auto* game = scene().CreateObject("GameManager")->AddComponent<GameManager>();
  game->playerController = player;
  Step();
  game->StartGame();
  // Cleared by hand after StartGame, so a true value afterwards must come from the second load.
  PlayerController::isPlay = false;
  LoadAndSetUp(ModelBuilder::Grid({5}));
  EXPECT_TRUE(PlayerController::isPlay) << "ContinuePlaying ran";
}

TEST_F(ModelSetupTest, ModelDestroyedDuringSetUpNeverFinishesLoading) {
  int loaded = 0;
  auto* game = scene().CreateObject("GameManager")->AddComponent<GameManager>();
  auto connection = GameManager::CompleteLoadingModel.Connect([&] { ++loaded; });
  CharacterSelectManager::hasSelect = true;
  engine::SceneObject* root = Load(ModelBuilder::Grid({300, 300}));
  root->GetComponent<Model>()->SetupModelData();
  Step(8);  // part-way through the batches
  scene().DestroyImmediate(root);
  // Long enough for the remaining batches to have run if destroying the model had not stopped
  // them.
  Step(120);
  EXPECT_EQ(loaded, 0);
  EXPECT_TRUE(CharacterSelectManager::hasSelect) << "the gallery keeps refusing picks";
  EXPECT_EQ(game->GameState(), GameState::Prepare);
}

TEST_F(ModelSetupTest, WithoutASaveFileANewRecordCoversEveryRootChild) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({4, 4, 4, 4}));
  ASSERT_TRUE(Model::currentData);
  const JsonData& data = *Model::currentData;
  EXPECT_EQ(data.modelIndex, 0);
  ASSERT_TRUE(data.listColoredObjectIndex);
  EXPECT_TRUE(data.listColoredObjectIndex->empty());
  ASSERT_TRUE(data.listColorObject);
  ASSERT_EQ(data.listColorObject->size(), root->ChildCount()) << "4 groups and the ground plate";
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    EXPECT_EQ((*data.listColorObject)[i], ColoredObject({}, static_cast<int>(i), engine::Color{0, 0, 0, 0}));
  }
  EXPECT_EQ(Group(root, 2)->currentColor, Group(root, 2)->originalColor) << "first enabling fills it in";
}

TEST_F(ModelSetupTest, RestoredCubesKeepPaintingOrderAndThePlateEntryIsNotRestored) {
  const ModelAsset asset = ModelBuilder::Grid({6, 6});
  JsonData data = Record(3);
  // The paints alternate between groups 1, 0 and 1, so restoring group by group would give another
  // order and fail the checks on coloredObject.
  Painted(data, 1, 4);
  Painted(data, 0, 2);
  Painted(data, 1, 0);
  // A plate entry with content: written by the game, never read back.
  (*data.listColorObject)[2].listColored = {0};
  Save(data);
  engine::SceneObject* root = LoadAndSetUp(asset);
  ASSERT_EQ(player->coloredObject.size(), 3u);
  EXPECT_EQ(player->coloredObject[0].Get(), Cube(root, 1, 4)->Owner());
  EXPECT_EQ(player->coloredObject[1].Get(), Cube(root, 0, 2)->Owner());
  EXPECT_EQ(player->coloredObject[2].Get(), Cube(root, 1, 0)->Owner());
  EXPECT_EQ(player->coloredObjectCount, 3);
  for (auto [g, c] : {std::pair{1, 4}, {0, 2}, {1, 0}}) {
    EXPECT_TRUE(Cube(root, g, c)->hasColored);
  }
  // Six cubes less the two restored ones. Cube 3, checked below, was never painted but still takes
  // the group's chosen colour.
  EXPECT_EQ(Group(root, 1)->listCubeRemains.size(), 4u);
  EXPECT_EQ(Group(root, 1)->currentColor, (engine::Color{0.2f, 0.4f, 0.6f, 1}));
  EXPECT_EQ(Cube(root, 1, 3)->BodyRenderer()->ColorOverride(), (engine::Color{0.2f, 0.4f, 0.6f, 1}))
      << "the group's chosen colour reaches its cubes";
  EXPECT_FALSE(logs.Contains(engine::LogLevel::Warning, "Missing cube object"));
}

TEST_F(ModelSetupTest, DamagedAddressesAreSkippedWithAWarningAndTheRestIsRestored) {
  JsonData data = Record(3);
  Painted(data, 0, 1);
  data.listColoredObjectIndex->push_back({7, 0});    // no such group
  data.listColoredObjectIndex->push_back({1, 99});   // no such cube
  data.listColoredObjectIndex->push_back({-1, 0});   // negative
  data.listColoredObjectIndex->push_back({1, 6});    // "LODObject", not a cube
  data.listColoredObjectIndex->push_back({2, 0});    // the plate has no cubes
  Painted(data, 1, 2);
  (*data.listColorObject)[1].listColored.push_back(50);  // a group entry naming no cube
  data.listColorObject->emplace_back(std::vector<int>{1}, 3, engine::Color{0, 0, 0, 0});  // past the root
  data.listColorObject->emplace_back(std::vector<int>{}, 4, engine::Color{0, 0, 0, 0});
  Save(data);
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({6, 6}));
  EXPECT_EQ(player->coloredObject.size(), 2u);
  EXPECT_TRUE(Cube(root, 0, 1)->hasColored);
  EXPECT_TRUE(Cube(root, 1, 2)->hasColored);
  size_t missingCube = 0;
  size_t missingGroup = 0;
  for (const auto& e : logs.Entries()) {
    // Compared as whole texts, because the counts must not pick up longer warnings such as the one
    // about child 50.
    missingCube += e.text == "Warning missing cube index";
    missingGroup += e.text == "Missing cube object";
  }
  // One for each of the five bad addresses. The address {1, 6} is the tightest case: with six
  // cubes, 6 is the first child index that is not a cube.
  EXPECT_EQ(missingCube, 5u);
  // The record has five entries for three root children. Entries 2 and 3 warn and entry 4, the
  // last, does not, just as the plate's entry stays silent in the previous test, where it is the
  // last of three.
  EXPECT_EQ(missingGroup, 2u) << "the plate's entry and the one past the root";
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "lists child 50"));
  EXPECT_EQ(Group(root, 1)->listCubeRemains.size(), 5u);
}

TEST_F(ModelSetupTest, ARecordWithTooFewGroupEntriesGetsFreshOnesForTheRest) {
  JsonData data = Record(1);
  Painted(data, 0, 3);
  // Pushed directly because Painted would index entry 2 of a list that has one entry.
  data.listColoredObjectIndex->push_back({2, 1});
  Save(data);
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({4, 4, 4}));
  ASSERT_EQ(Model::currentData->listColorObject->size(), root->ChildCount());
  EXPECT_EQ((*Model::currentData->listColorObject)[2].siblingIndex, 2);
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "adding fresh entries"));
  // The cube the painting order lists in that group is painted there too, and painting in it is
  // recorded like anywhere else.
  EXPECT_TRUE(Cube(root, 2, 1)->hasColored);
  EXPECT_EQ(Group(root, 2)->listCubeRemains.size(), 3u);
  Paint(Cube(root, 2, 0));
  // Cube 1 comes from the restored order and cube 0 from the Paint call, so the fresh entry has to
  // be filled during set-up and then appended to.
  EXPECT_EQ((*Model::currentData->listColorObject)[2].listColored, (std::vector<int>{1, 0}));
  EXPECT_EQ((*Model::currentData->listColorObject)[2].paintedColor, Group(root, 2)->originalColor);
}

TEST_F(ModelSetupTest, BatchSizeAndWaitComeFromTheAsset) {
  // Changing the batch size per asset: 3 groups of 25 cubes in batches of 10 take 3 + 3 + 3 + 1.
  ModelAsset asset = ModelBuilder::Grid({25, 25, 25});
  asset.numberOfCubeEachSetting = 10;
  asset.delayTime = 0.5f;
  auto* game = scene().CreateObject("GameManager")->AddComponent<GameManager>();
  (void)game;
  int loaded = 0;
  auto connection = GameManager::CompleteLoadingModel.Connect([&] { ++loaded; });
  Load(asset)->GetComponent<Model>()->SetupModelData();
  // Each group's 25 cubes, LOD objects and block make batches of 10, 10 and the rest. Ten waits of
  // 0.5 s end at 5.0 s at the earliest, so 4.9 s is too soon, while 5.3 s leaves room for each
  // wait to end a frame late.
  engine->StepSeconds(4.9);
  EXPECT_EQ(loaded, 0);
  engine->StepSeconds(0.4);
  EXPECT_EQ(loaded, 1) << "10 batches of half a second";
}
