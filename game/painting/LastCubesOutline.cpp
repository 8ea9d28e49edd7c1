/*
 * Marks the cubes still unpainted in the selected colour once only a few are left. Each LateUpdate
 * empties the shared outline list and fills it afresh, so cubes painted since the last frame drop
 * out without bookkeeping, and the button is switched to match.
 */
#include "game/painting/LastCubesOutline.h"

#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/RenderWorld.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void LastCubesOutline::Clear() {
  // Touches the shared list only if this component added to it last time; the clear then empties
  // the whole list.
  if (outlined_ > 0) GetEngine().Get<engine::RenderWorld>().XrayOutlines().clear();
  outlined_ = 0;
}

void LastCubesOutline::OnDisable() {
  Clear();
  if (auto* b = showRemainingBtn.Get()) b->SetActive(false);
}

void LastCubesOutline::LateUpdate() {
  Clear();
  PlayerController* player = PlayerController::Current();
  ColorController* group = nullptr;
  // The root's last child is no colour group, so index + 1 must stay below the child count: with 6
  // children, indexes 0 to 4 count.
  if (player && PlayerController::isPlay && !player->hasRebuild)
    if (engine::SceneObject* model = PlayerController::currentModel.Get();
        model && player->currentColorIndex >= 0 &&
        static_cast<size_t>(player->currentColorIndex) + 1 < model->ChildCount())
      group = model->GetChild(static_cast<size_t>(player->currentColorIndex))->GetComponent<ColorController>();
  const int left = group ? static_cast<int>(group->listCubeRemains.size()) : 0;
  const bool show = left > 0 && left <= fewCubesLeft;
  if (auto* b = showRemainingBtn.Get(); b && b->ActiveSelf() != show) b->SetActive(show);
  if (!show) return;

  // A slow breath between half and full strength.
  const double t = GetEngine().time.time;
  // With a period of 1.2 s the wave peaks at 0.3 s and bottoms at 0.9 s, moving alpha between 100%
  // and 55% of outlineColor's. The 0.1 floor keeps a zero period from dividing by zero.
  const float wave = 0.5f + 0.5f * static_cast<float>(std::sin(t * 2.0 * std::numbers::pi / std::max(0.1f, pulsePeriod)));
  engine::Color color = outlineColor;
  color.a = outlineColor.a * (0.55f + 0.45f * wave);
  auto& outlines = GetEngine().Get<engine::RenderWorld>().XrayOutlines();
  for (const auto& ref : group->listCubeRemains) {
    CubeController* cube = ref.Get();
    if (!cube || !cube->Owner()->ActiveInHierarchy()) continue;
    glm::mat4 world = cube->GetTransform().LocalToWorld();
    if (const auto* box = cube->GetComponent<engine::BoxCollider>())
      world = glm::scale(glm::translate(world, box->Center()), box->Size());
    // A touch larger than the cube, so that the outline sits around it rather than on its edges.
    outlines.push_back({glm::scale(world, glm::vec3(1.08f)), color});
    ++outlined_;
  }
}

}  // namespace tessera
