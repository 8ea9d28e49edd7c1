// A picked model is read on a worker and built over frames under the loading overlay. Leaving,
// picking another model or quitting while it loads drops the pick cleanly: nothing half built is
// ever shown, no progress is lost, and the save on disk stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <utility>

#include "engine/io/Files.h"
#include "engine/render/MeshFilter.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "support/PaintingHarness.h"

using namespace tessera;

namespace {

// Model 0 has three groups, model 1 two: a root shows which model it is by its child count.
constexpr size_t MODEL_A_CHILDREN = 4;
constexpr size_t MODEL_B_CHILDREN = 3;

class PickLoadingTest : public testing_support::PaintingHarness {
 protected:
  void SetUp() override { Build({.models = {{"a", Grid({30, 24, 40})}, {"b", Grid({12, 12})}}}); }

  // Frames until `done`, for at most 10 s of wall time: a worker's read takes the time it takes,
  // however fast the frames go.
  template <typename Fn>
  bool StepUntilRead(Fn done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }
  // What a gallery tap does, without waiting for the load.
  void StartLoading(int model) {
    Pick(model);
    CharacterSelectManager::hasSelect = true;
    gm->Loading();
    if (player->hasCreateModel)
      player->ChangeModel();
    else
      player->CreateModel();
  }
  // Model 0 with five cubes of its first colour painted and saved by leaving it, then model 1
  // opened and left, so that the next pick of model 0 reads it from its save.
  void SaveSomePaint() {
    const bool background = player->loadInBackground;
    player->loadInBackground = false;  // Open counts frames
    ASSERT_TRUE(Open(0));
    std::vector<CubeController*> path;
    for (const auto& ref : Group(player->currentColorIndex)->listCubeRemains)
      if (path.size() < 5 && ref.Get()) path.push_back(ref.Get());
    HoldAndDrag(path);
    Step(2);
    ASSERT_EQ(player->coloredObjectCount, 5);
    for (int g = 0; g < 3; ++g) savedPaint.push_back(FaceMesh(g).Paint());
    player->HandleBackBtn();
    DataController::Instance()->WaitForBackgroundWrites();
    ASSERT_TRUE(engine::files::Exists(SaveFile(0)));
    savedText = *engine::files::ReadText(SaveFile(0));
    for (const auto& ref : player->coloredObject)
      savedOrder.push_back({ref->Parent()->SiblingIndex(), ref->SiblingIndex()});
    ASSERT_TRUE(Open(1));
    player->HandleBackBtn();
    player->loadInBackground = background;
  }
  // Every model root on screen is whole.
  void ExpectNothingHalfBuilt() {
    for (engine::SceneObject* root : scene().FindObjectsWithTag(Model::TAG))
      EXPECT_TRUE(root->ChildCount() == MODEL_A_CHILDREN || root->ChildCount() == MODEL_B_CHILDREN)
          << "a model on screen with " << root->ChildCount() << " root children";
  }
  void ExpectSaveAsWritten() {
    DataController::Instance()->WaitForBackgroundWrites();
    EXPECT_TRUE(*engine::files::ReadText(SaveFile(0)) == savedText) << "the save is as written";
  }

  const engine::Mesh& FaceMesh(int g) {
    return *Group(g)->Owner()->GetComponent<engine::MeshFilter>()->SharedMesh();
  }

  std::string savedText;
  std::vector<ColoredObjectIndex> savedOrder;
  std::vector<std::vector<uint32_t>> savedPaint;  // each group face mesh's, as it was left
};

// When the player leaves or quits: at once (the asset still being read), or with the model
// built and still being set up; with the file read on a worker or waited for in the pick's frame.
enum class When { AtOnce, SettingUp };
struct Moment {
  When when;
  bool background;
};

class PickLoadingWhenTest : public PickLoadingTest, public testing::WithParamInterface<Moment> {
 protected:
  void SetUp() override {
    PickLoadingTest::SetUp();
    player->loadInBackground = GetParam().background;
  }
  // Frames until the moment of the parameter; false when the load ended before it.
  bool ReachMoment() {
    if (GetParam().when == When::AtOnce) return player->IsLoadingPick() && Root() == nullptr;
    const bool reached = StepUntilRead([] {
      const Model* model = Root() ? Root()->GetComponent<Model>() : nullptr;
      return model && model->IsSettingUp();
    });
    return reached && !PlayerController::isPlay;
  }
};

TEST_P(PickLoadingWhenTest, LeavingWhileLoadingDropsThePickAndKeepsTheSave) {
  SaveSomePaint();
  StartLoading(0);
  ASSERT_TRUE(ReachMoment());
  player->HandleBackBtn();  // the painting screen's back control
  EXPECT_FALSE(player->IsLoadingPick());
  EXPECT_EQ(Root(), nullptr);
  EXPECT_FALSE(CharacterSelectManager::hasSelect) << "the gallery accepts picks again";
  EXPECT_FALSE(player->hasCreateModel) << "nothing is kept to be resumed";
  for (int i = 0; i < 30; ++i) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(scene().FindObjectsWithTag(Model::TAG).empty())
        << "the dropped pick never shows up";
  }
  EXPECT_FALSE(PlayerController::isPlay);
  ExpectSaveAsWritten();

  // Picked again, the model comes back with its paint.
  player->loadInBackground = false;
  ASSERT_TRUE(Open(0));
  EXPECT_EQ(player->coloredObjectCount, 5);
}

TEST_P(PickLoadingWhenTest, QuitWhileLoadingKeepsTheSaveWhole) {
  SaveSomePaint();
  StartLoading(0);
  ASSERT_TRUE(ReachMoment());
  engine->Quit();
  Step();
  ExpectSaveAsWritten();
  EXPECT_TRUE(engine::files::Exists(ThumbnailFile(0)));
}

TEST_P(PickLoadingWhenTest, PickingAnotherModelWhileLoadingOpensOnlyThatOne) {
  StartLoading(0);
  ASSERT_TRUE(ReachMoment());
  StartLoading(1);
  ASSERT_TRUE(StepUntilRead([this] {
    ExpectNothingHalfBuilt();
    return PlayerController::isPlay;
  }));
  ASSERT_TRUE(PlayerController::isPlay);
  ASSERT_NE(Root(), nullptr);
  EXPECT_EQ(Root()->ChildCount(), MODEL_B_CHILDREN);
  for (int i = 0; i < 30; ++i) {  // a dropped read that ends late changes nothing
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto shown = scene().FindObjectsWithTag(Model::TAG);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front(), Root());
  EXPECT_EQ(Root()->ChildCount(), MODEL_B_CHILDREN);
  EXPECT_FALSE(CharacterSelectManager::hasSelect);
}

INSTANTIATE_TEST_SUITE_P(Moments, PickLoadingWhenTest,
                         testing::Values(Moment{When::AtOnce, true}, Moment{When::SettingUp, true},
                                         Moment{When::AtOnce, false},
                                         Moment{When::SettingUp, false}),
                         [](const testing::TestParamInfo<Moment>& m) {
                           return std::string(m.param.when == When::AtOnce ? "AtOnce"
                                                                           : "SettingUp") +
                                  (m.param.background ? "ReadOnAWorker" : "ReadInTheFrame");
                         });

// The groups' face meshes are merged on workers: leaving or picking again while they run
// drops the build at once, without waiting for them, and what they merge late is thrown away.
TEST_F(PickLoadingTest, LeavingWhileFaceMeshesAreMergedDropsThemWithoutWaiting) {
  struct HeldWorkers {
    HeldWorkers() { FaceMerge::holdWorkersForTests = true; }
    ~HeldWorkers() { FaceMerge::holdWorkersForTests = false; }
  } held;
  player->loadInBackground = true;
  StartLoading(0);
  ASSERT_TRUE(StepUntilRead([] { return FaceMerge::WorkersRunning() > 0; }));
  EXPECT_TRUE(player->IsLoadingPick());
  EXPECT_TRUE(scene().FindObjectsWithTag(Model::TAG).empty()) << "nothing shows before the merges";
  player->HandleBackBtn();
  EXPECT_FALSE(player->IsLoadingPick());
  EXPECT_GT(player->CancelledMergesKept(), 0u);
  EXPECT_FALSE(CharacterSelectManager::hasSelect);
  Step(3);  // the frames go on with the workers held
  EXPECT_GT(player->CancelledMergesKept(), 0u);

  // Another pick while the dropped merges still run opens whole; the old ones are let go late.
  FaceMerge::holdWorkersForTests = false;
  StartLoading(1);
  ASSERT_TRUE(StepUntilRead([this] {
    ExpectNothingHalfBuilt();
    return PlayerController::isPlay;
  }));
  ASSERT_TRUE(StepUntilRead([this] { return player->CancelledMergesKept() == 0; }));
  const auto shown = scene().FindObjectsWithTag(Model::TAG);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->ChildCount(), MODEL_B_CHILDREN);
  for (size_t g = 0; g + 1 < MODEL_B_CHILDREN; ++g)
    EXPECT_TRUE(Group(static_cast<int>(g))->PaintsInFaceMesh()) << "group " << g << " has its mesh";
}

TEST_F(PickLoadingTest, ResumedModelShowsExactlyTheSavedPaint) {
  SaveSomePaint();
  player->loadInBackground = true;
  StartLoading(0);
  ASSERT_TRUE(StepUntilRead([this] {
    ExpectNothingHalfBuilt();
    return PlayerController::isPlay;
  }));
  ASSERT_TRUE(PlayerController::isPlay);
  Step();
  std::set<std::pair<int, int>> painted;
  for (const auto& e : savedOrder) painted.emplace(e.parentSiblingIndex, e.currentSiblingIndex);
  const std::vector<int> sizes{30, 24, 40};
  for (int g = 0; g < 3; ++g) {
    for (int c = 0; c < sizes[static_cast<size_t>(g)]; ++c) {
      const CubeController* cube = Cube(g, c);
      ASSERT_EQ(cube->hasColored, painted.contains({g, c})) << g << "/" << c;
      // A painted cube shows its colour: its own faces or a merged mesh; an unpainted one the
      // group's number mesh only.
      if (!cube->hasColored) {
        EXPECT_FALSE(cube->Owner()->GetChild(0)->ActiveSelf()) << g << "/" << c;
      }
    }
    EXPECT_TRUE(FaceMesh(g).Paint() == savedPaint[static_cast<size_t>(g)])
        << "group " << g << " shows its paint as it was left";
    EXPECT_EQ(Group(g)->PaintedCubes(),
              static_cast<int>(std::count_if(painted.begin(), painted.end(),
                                             [&](const auto& p) { return p.first == g; })));
  }
  std::vector<ColoredObjectIndex> order;
  for (const auto& ref : player->coloredObject)
    order.push_back({ref->Parent()->SiblingIndex(), ref->SiblingIndex()});
  EXPECT_EQ(order, savedOrder) << "the replay keeps the painting order";
  EXPECT_TRUE(Model::currentData->ToJson() == JsonData::ReadFromFile(SaveFile(0)).ToJson())
      << "the record is as saved";
}

}  // namespace
