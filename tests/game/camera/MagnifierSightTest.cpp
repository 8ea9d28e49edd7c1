// The magnifier on the shipped models, played as a player would: press the magnifier button,
// let the camera arrive, and find the marked cube on screen, in front of everything, clear of
// the controls; then hold a finger on it to paint it, and ask for the next one. Each model
// hints a share of its cubes, colour after colour (TESSERA_HINT_CUBES=N hints N per model,
// 0 every cube).
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/ui/RecyclingList.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "support/ShippedGameHarness.h"

using namespace tessera;
using testing_support::ShippedGameHarness;
using testing_support::ShippedModel;

namespace {

// About 150 per model crosses every colour in CI; the full measure (every cube of every model,
// about 40 s) is an environment setting.
constexpr int DEFAULT_HINTS_PER_MODEL = 150;

int HintsPerModel() {
  if (const char* value = std::getenv("TESSERA_HINT_CUBES")) return std::atoi(value);
  return DEFAULT_HINTS_PER_MODEL;
}

class MagnifierSightTest : public ShippedGameHarness, public testing::WithParamInterface<ShippedModel> {
 protected:
  void Open(const ShippedModel& m) {
    auto* gallery = CharacterSelectManager::Instance;
    ASSERT_TRUE(gallery);
    int item = m.model;
    for (int p = 0; p < m.pack; ++p) item += CharacterManager::Instance->ModelCount(p);
    auto* list = gallery->modelScrollTab.at(CharacterSelectManager::ALL_LIST_KEY)->GetComponent<engine::ui::RecyclingList>();
    ASSERT_TRUE(list);
    list->ScrollTo(item);
    Step(1);
    ModelCallBack* cell = nullptr;
    for (const auto& ref : list->Cells())
      if (auto* o = ref.Get())
        if (auto* c = o->GetComponent<ModelCallBack>(); c && c->thisPackIndex == m.pack && c->thisModelIndex == m.model)
          cell = c;
    ASSERT_TRUE(cell && cell->btnComponent.Get());
    if (!cell->hasUnlock) {
      engine->GetSettings().SetInt(m.modelName, 1);
      cell->SetUnlocked(true);
    }
    cell->btnComponent->Click();
    for (int i = 0; i < 3000 && !PlayerController::isPlay; ++i) Step(1);
    ASSERT_TRUE(PlayerController::isPlay);
    input->HoldSeconds(0.6);  // the loading screen fades out
  }

  engine::SceneObject* Button(const std::string& name) {
    for (engine::ui::Button* b : TappableButtons())
      if (b->Owner()->Name() == name || (b->Owner()->Parent() && b->Owner()->Parent()->Name() == name))
        return b->Owner();
    return nullptr;
  }

  // Why the cube cannot be seen and touched now, or empty.
  std::string Sight(CubeController* cube) {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return "no camera";
    const glm::vec3 screen = camera->WorldToScreenPoint(cube->GetTransform().Position());
    const glm::vec2 size = ScreenSize();
    if (screen.x < 0 || screen.y < 0 || screen.x >= size.x || screen.y >= size.y) return "off screen";
    if (screen.z <= camera->NearClipPlane()) return "behind the camera";
    if (Ui().IsPointerOverUi(glm::vec2(screen))) return "under the controls";
    engine::RaycastHit hit;
    if (!engine->Get<engine::Physics>().Raycast(camera->ScreenPointToRay(glm::vec2(screen)), hit, 100.0f))
      return "the ray through it hits nothing";
    if (hit.object != cube->Owner()) return "covered by " + hit.object->Name();
    return "";
  }
};

}  // namespace

TEST_P(MagnifierSightTest, EveryHintedCubeEndsInSightAndPaintsUnderTheFinger) {
  const ShippedModel& m = GetParam();
  Build(false);
  Open(m);
  if (HasFatalFailure()) return;
  PlayerController* player = PlayerController::Current();
  ASSERT_TRUE(player);
  engine::SceneObject* magnifier = Button("MagnifierBtn");
  ASSERT_TRUE(magnifier);
  const glm::vec2 magnifierAt = ScreenRectOf(magnifier).Center();
  MagnifierManager::Instance->SetMagnifiers(100000);

  const int wanted = HintsPerModel();
  int hinted = 0;
  int outOfSight = 0;
  std::ostringstream faults;
  engine::SceneObject* root = PlayerController::currentModel.Get();
  ASSERT_TRUE(root);
  const int groups = static_cast<int>(root->ChildCount()) - 1;
  // Colour after colour, a fair share of each, so every part of the model is asked about.
  const int share = wanted > 0 ? std::max(1, wanted / std::max(1, groups)) : 1 << 30;
  for (int g = 0; g < groups && (wanted <= 0 || hinted < wanted); ++g) {
    auto* group = root->GetChild(static_cast<size_t>(g))->GetComponent<ColorController>();
    if (!group || group->listCubeRemains.empty()) continue;
    player->ChangeColorIndex(g, false, false);
    for (int n = 0; n < share && (wanted <= 0 || hinted < wanted); ++n) {
      CubeController* cube = group->CubeLeft();
      if (!cube) break;
      input->Tap(0, magnifierAt);
      input->HoldSeconds(0.7);  // the glide
      ASSERT_EQ(player->cubeFound.Get(), cube->Owner()) << m.modelName;
      ++hinted;
      const std::string why = Sight(cube);
      EXPECT_TRUE(player->hasEffect) << m.modelName << ": the marker went before the cube was painted";
      if (!why.empty()) {
        ++outOfSight;
        if (outOfSight <= 5) faults << "\n  group " << g << " cube " << cube->ChildIndex() << ": " << why;
        // Painted out of hand, so the next hint asks about another cube.
        cube->ActiveObject();
        group->RemoveFromList(cube, false, true);
        continue;
      }
      const glm::vec2 at(engine::Camera::Main()->WorldToScreenPoint(cube->GetTransform().Position()));
      input->Press(0, at);
      input->HoldSeconds(0.2);
      input->Release(0);
      input->Hold(2);
      EXPECT_TRUE(cube->hasColored) << m.modelName << ": a hold on the marked cube did not paint it";
      if (!cube->hasColored) {
        cube->ActiveObject();
        group->RemoveFromList(cube, false, true);
      }
    }
  }
  std::printf("[ hints    ] %s/%s: %d of %d hinted cubes out of sight\n", m.packName.c_str(), m.modelName.c_str(),
              outOfSight, hinted);
  EXPECT_EQ(outOfSight, 0) << m.packName << "/" << m.modelName << ": " << outOfSight << " of " << hinted
                           << " hinted cubes out of sight" << faults.str();
  EXPECT_GT(hinted, 0);
}

// The burst that marks a painted cube stays about it and is gone before the stroke has gone far,
// so it never hides the cubes the finger is about to reach.
TEST_F(MagnifierSightTest, ThePaintBurstStaysAroundThePaintedCube) {
  const ShippedModel m = testing_support::ShippedModels().front();
  Build(false);
  Open(m);
  if (HasFatalFailure()) return;
  PlayerController* player = PlayerController::Current();
  ASSERT_TRUE(player && player->cubePainted.Get());
  ColorController* group = player->currentColorObject.Get() ? player->currentColorObject->GetComponent<ColorController>() : nullptr;
  ASSERT_TRUE(group);
  CubeController* cube = group->CubeLeft();
  ASSERT_TRUE(cube);
  input->Tap(0, ScreenRectOf(Button("MagnifierBtn")).Center());
  input->HoldSeconds(0.7);
  ASSERT_EQ(Sight(cube), "");
  const glm::vec3 at = cube->GetTransform().Position();
  const float size = cube->GetTransform().LossyScale().y;
  input->Press(0, glm::vec2(engine::Camera::Main()->WorldToScreenPoint(at)));
  input->HoldSeconds(0.2);
  ASSERT_TRUE(cube->hasColored);
  engine::ParticleSystem* burst = player->cubePainted.Get();
  int frames = 0;
  for (; frames < 30 && burst->ParticleCount() > 0; ++frames) {
    for (const engine::Particle& p : burst->Particles())
      EXPECT_LT(glm::distance(p.position, at) + 0.5f * burst->SizeOf(p), 1.5f * size) << "frame " << frames;
    input->Hold(1);
  }
  EXPECT_GT(frames, 0) << "a burst was shown";
  EXPECT_LE(frames, 10) << "gone within a third of a second";
  input->Release(0);
}

INSTANTIATE_TEST_SUITE_P(ShippedModels, MagnifierSightTest, testing::ValuesIn(testing_support::ShippedModels()),
                         [](const testing::TestParamInfo<ShippedModel>& p) { return p.param.modelName; });
