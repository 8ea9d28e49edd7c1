// Two models in one process through the real game scene, by touches only: cells and buttons are
// tapped where they show on screen, cubes are held and dragged, a quick flick, the bomb disarmed
// on its own button with a cube behind it, a completion, back to the gallery, the next model.
#include <gtest/gtest.h>

#include "engine/input/ScriptedInput.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraMovement.h"
#include "game/economy/BombManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/persistence/DataController.h"
#include "support/GameHarness.h"

namespace {

using tessera::PlayerController;
constexpr int ALL = tessera::CharacterSelectManager::ALL_LIST_KEY;
constexpr int COLORED = tessera::CharacterSelectManager::COLORED_LIST_KEY;

class TwoModelsByTouchTest : public testing_support::GameHarness {
 protected:
  void SetUp() override {
    Build(Packs({3}));
    // The first model has a row of eight for a flick; the second is small.
    WriteModel(0, {8, 3});
    WriteModel(1, {3, 2});
    auto& ui = engine->Get<engine::ui::UiSystem>();
    ui.routeInput = true;  // taps reach the buttons as on a device
    Step();
  }

  void WriteModel(int model, const std::vector<int>& groups) {
    tessera::ModelAsset asset = tessera::ModelBuilder::Grid(groups, 0.1f);
    asset.delayTime = 0;
    const std::string path = engine::files::Join(
        assetsDir.Path(), std::string(PACK_FOLDER) + ModelName(0, model) + std::string(tessera::ModelAsset::EXTENSION));
    auto written = asset.WriteFile(path);
    ASSERT_TRUE(written) << written.ErrorMessage();
  }

  engine::ui::UiSystem& Ui() { return engine->Get<engine::ui::UiSystem>(); }
  glm::vec2 CentreOf(engine::SceneObject* object) {
    const engine::ui::Rect local = Ui().LocalRectOf(object);
    const glm::mat4 m = Ui().ScreenMatrixOf(object);
    return glm::vec2(m * glm::vec4((local.min + local.max) * 0.5f, 0.0f, 1.0f));
  }
  void TapOn(engine::SceneObject* control) {
    ASSERT_TRUE(control->ActiveInHierarchy()) << control->Name();
    input.Tap(0, CentreOf(control));
    Step();
  }

  static engine::Camera& View() { return *tessera::CameraMovement::Instance->Owner()->GetComponent<engine::Camera>(); }
  static tessera::CubeController* Cube(int g, int c) {
    return PlayerController::currentModel->GetChild(static_cast<size_t>(g))
        ->GetChild(static_cast<size_t>(c))
        ->GetComponent<tessera::CubeController>();
  }
  static glm::vec2 ScreenOf(const tessera::CubeController* cube) {
    const engine::Transform& t = cube->GetTransform();
    return glm::vec2(View().WorldToScreenPoint(t.Position() + glm::vec3(0, 0.45f * t.LossyScale().y, 0)));
  }
  // Holds on the first cube until painting takes the touch, then one frame per cube, then lifts.
  void Stroke(const std::vector<tessera::CubeController*>& path) {
    input.Press(0, ScreenOf(path.front()));
    input.HoldSeconds(0.2);
    for (size_t i = 1; i < path.size(); ++i) input.MoveTo(0, ScreenOf(path[i]));
    input.Release(0);
  }
  static int Painted(int g) {
    int n = 0;
    for (const auto& child : PlayerController::currentModel->GetChild(static_cast<size_t>(g))->Children())
      if (auto* c = child->GetComponent<tessera::CubeController>(); c && c->hasColored) ++n;
    return n;
  }
  // Slides the view (as a pan would) until `cube` shows under the centre of `control`.
  void PutCubeBehind(const tessera::CubeController* cube, engine::SceneObject* control) {
    engine::Camera& view = View();
    const float depth = view.WorldToScreenPoint(cube->GetTransform().Position()).z;
    const glm::vec3 atControl = view.ScreenToWorldPoint(glm::vec3(CentreOf(control), depth));
    const glm::vec3 atCube = view.ScreenToWorldPoint(glm::vec3(ScreenOf(cube), depth));
    view.GetTransform().SetPosition(view.GetTransform().Position() + atCube - atControl);
  }

  engine::ScriptedInput input{*engine};
};

TEST_F(TwoModelsByTouchTest, APlayerFinishesOneModelAndPaintsTheNextByTouch) {
  tessera::UIManager& screens = Screens();
  PlayerController& player = Player();
  engine::SceneObject* strip = player.colorNumberScrollView.Get();
  engine::SceneObject* picker = player.colorScrollView.Get();
  engine::SceneObject* bombButton = player.boosterButtons.at(1).Get();
  engine::SceneObject* magnifierButton = player.boosterButtons.at(0).Get();
  const int bombs = tessera::BombManager::Instance->Bombs();

  TapOn(CellFor(ListOf(ALL), 0)->Owner());
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  Step(2);
  EXPECT_TRUE(strip->ActiveInHierarchy());
  EXPECT_FALSE(picker->ActiveSelf());

  // A slow stroke, then a flick over the rest of the row in a single frame.
  Stroke({Cube(0, 0), Cube(0, 1), Cube(0, 2)});
  EXPECT_EQ(Painted(0), 3);
  Stroke({Cube(0, 3), Cube(0, 7)});
  Step(6);
  EXPECT_EQ(Painted(0), 8);
  ASSERT_EQ(player.currentColorIndex, 1);

  // Armed, then disarmed on the bomb button itself while a cube of colour 1 shows behind it.
  TapOn(bombButton);
  ASSERT_TRUE(PlayerController::activeBlock);
  PutCubeBehind(Cube(1, 0), bombButton);
  engine::RaycastHit hit;
  ASSERT_TRUE(engine->Get<engine::Physics>().Raycast(View().ScreenPointToRay(CentreOf(bombButton)), hit, 100));
  ASSERT_EQ(hit.object, Cube(1, 0)->Owner());
  TapOn(bombButton);
  EXPECT_FALSE(PlayerController::activeBlock);
  EXPECT_EQ(tessera::BombManager::Instance->Bombs(), bombs);
  EXPECT_EQ(Painted(1), 0);
  tessera::CameraMovement::Instance->ResetTransform();

  TapOn(magnifierButton);
  EXPECT_EQ(SoundRequests("magnifier.wav"), 1);
  TapOn(bombButton);
  input.Tap(0, ScreenOf(Cube(1, 1)));
  EXPECT_EQ(tessera::BombManager::Instance->Bombs(), bombs - 1);
  EXPECT_EQ(SoundRequests("bomb_paint.wav"), 1);
  ASSERT_TRUE(StepUntil([&] { return screens.completeUI->ActiveSelf(); }, 600));
  EXPECT_EQ(SoundRequests("complete.wav"), 1);
  EXPECT_GE(SoundRequests("paint.wav"), 1);

  // The first back leaves the rebuild: the palette comes back, the picker and the boosters do not.
  TapOn(screens.backBtn.Get());
  EXPECT_FALSE(player.hasRebuild);
  EXPECT_TRUE(strip->ActiveInHierarchy());
  EXPECT_FALSE(picker->ActiveSelf());
  EXPECT_FALSE(bombButton->ActiveSelf());
  EXPECT_FALSE(magnifierButton->ActiveSelf());
  TapOn(screens.backBtn.Get());
  ASSERT_TRUE(screens.selectionUi->ActiveSelf());
  EXPECT_EQ(ListOf(COLORED)->totalCount, 1);

  // The next model: the palette is there, nothing covers the model, the camera is still and the
  // first hold paints.
  TapOn(CellFor(ListOf(ALL), 1)->Owner());
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  Step(2);
  EXPECT_TRUE(strip->ActiveInHierarchy());
  EXPECT_FALSE(picker->ActiveSelf());
  EXPECT_TRUE(bombButton->ActiveSelf());
  EXPECT_TRUE(magnifierButton->ActiveSelf());
  EXPECT_FALSE(tessera::CameraMovement::Instance->autoRotate);
  Stroke({Cube(0, 0), Cube(0, 1), Cube(0, 2)});
  EXPECT_EQ(Painted(0), 3);
  Stroke({Cube(1, 0), Cube(1, 1)});
  ASSERT_TRUE(StepUntil([&] { return screens.completeUI->ActiveSelf(); }, 600));
  EXPECT_EQ(SoundRequests("complete.wav"), 2);
  TapOn(screens.backBtn.Get());
  TapOn(screens.backBtn.Get());
  EXPECT_EQ(ListOf(COLORED)->totalCount, 2);
}

// Opening a model and leaving it without painting is browsing: the gallery stays as it was.
TEST_F(TwoModelsByTouchTest, BrowsingAModelLeavesTheGalleryAsItWas) {
  const engine::ui::Sprite before = CellFor(ListOf(ALL), 2)->modelImg->GetSprite();
  TapOn(CellFor(ListOf(ALL), 2)->Owner());
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  input.DragPath(0, {200, 700}, {400, 760}, 6);  // turns the camera
  input.Release(0);
  Player().ShowColorScroll(true);  // the picker, left open
  TapOn(Screens().backBtn.Get());
  ASSERT_TRUE(Screens().selectionUi->ActiveSelf());
  Step(3);
  EXPECT_EQ(ListOf(COLORED)->totalCount, 0);
  EXPECT_TRUE(Player().modelColoreds.empty());
  EXPECT_FALSE(engine::files::Exists(PlayerController::ThumbnailPath(0, 2)));
  EXPECT_FALSE(engine::files::Exists(tessera::DataController::GetSaveDataFilePath(3, 1)));
  EXPECT_EQ(CellFor(ListOf(ALL), 2)->modelImg->GetSprite(), before);

  // The next model shows with the picker closed.
  TapOn(CellFor(ListOf(ALL), 1)->Owner());
  ASSERT_TRUE(StepUntil([] { return PlayerController::isPlay; }));
  EXPECT_FALSE(Player().colorScrollView->ActiveSelf());
}

}  // namespace
