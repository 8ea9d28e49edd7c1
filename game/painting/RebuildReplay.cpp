/*
 * Replays the painting of the current model cube by cube, then restores the normal view. Both
 * starts save the model first and go through Begin, which hides the root's renderers, sets the
 * player's hasRebuild and runs CR_RebuildAllCube; that task feeds the indices of coloredObject to
 * BuildCube in order. hasRebuild outlives the task: it stays set after the last cube until
 * FinishRebuild clears it, and until then neither start begins another replay.
 */
#include "game/painting/RebuildReplay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/MeshRenderer.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraMovement.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/CompletionCelebration.h"
#include "game/painting/PlayerController.h"

namespace tessera {

PlayerController* RebuildReplay::Player() const {
  return GetComponent<PlayerController>();
}

// Reaches the root's direct children only; renderers deeper in the tree keep their state.
void RebuildReplay::SetRootRenderers(bool enabled) {
  const PlayerController* player = Player();
  engine::SceneObject* root = player ? PlayerController::currentModel.Get() : nullptr;
  if (!root) return;
  for (size_t i = 0; i < root->ChildCount(); ++i)
    if (auto* renderer = root->GetChild(i)->GetComponent<engine::MeshRenderer>())
      renderer->SetEnabled(enabled);
}

void RebuildReplay::Stop() {
  if (task_.Running()) StopCoroutine(task_);
  task_.Reset();
}

void RebuildReplay::SaveFinishedModel() {
  PlayerController* player = Player();
  if (!player || !PlayerController::currentModel.Get()) return;
  player->SaveGame();
  if (auto* gallery = CharacterSelectManager::Instance) gallery->UpdateCurrentBtnTexture();
}

void RebuildReplay::Begin(bool celebrate) {
  PlayerController* player = Player();
  if (!player) return;
  SetRootRenderers(false);
  // Set before the listeners run, so a start requested from one of them saves but does not begin a
  // second replay.
  player->hasRebuild = true;
  celebrate_ = celebrate;
  Stop();
  task_ = StartCoroutine(CR_RebuildAllCube());
  if (auto* sounds = SoundManager::Instance; sounds && sounds->complete.clip)
    sounds->PlaySound(sounds->complete);
  if (PlayerController::RebuildModel.HasListeners()) PlayerController::RebuildModel.Raise();
}

void RebuildReplay::StartReBuildModel(bool celebrate) {
  PlayerController* player = Player();
  if (!player || player->coloredObject.empty()) return;
  SaveFinishedModel();
  // Checked after the save, so a request during a replay still refreshes the save and the gallery
  // button.
  if (player->hasRebuild) return;
  Begin(celebrate);
}

engine::Task RebuildReplay::CR_StartReBuildModel() {
  co_await engine::EndOfFrame{};
  PlayerController* player = Player();
  if (!player || player->coloredObject.empty()) co_return;
  SaveFinishedModel();
  co_await engine::WaitForSeconds{0.75f};
  // Another start may have begun a replay during the pause, so the check comes after it.
  if (player->hasRebuild) co_return;
  Begin(/*celebrate=*/true);
}

// timeCreate is seconds per cube: each frame places every cube that is due by the time elapsed
// since the replay began, so the replay lasts as long as the tunable says whatever the frame rate.
// It only ever touches the model it started on.
engine::Task RebuildReplay::CR_RebuildAllCube() {
  co_await engine::EndOfFrame{};
  PlayerController* player = Player();
  if (!player) co_return;
  // A copy to compare with the static after each wait: once the model is replaced or destroyed,
  // the task ends without CompleteRebuild or the celebration.
  const engine::Ref<engine::SceneObject> model = PlayerController::currentModel;
  const std::vector<engine::Ref<engine::SceneObject>>& cubes = player->coloredObject;
  double elapsed = 0;
  size_t next = 0;
  while (next < cubes.size()) {
    if (PlayerController::currentModel != model || !model.Get()) co_return;
    size_t due = cubes.size();
    // With timeCreate 0.1 and elapsed 0.25, floor(2.5) + 1 = 3 cubes are due; the + 1 places the
    // first cube at time zero. A timeCreate of zero or less leaves due at the full count, so the
    // whole model is placed in one frame.
    if (player->timeCreate > 0)
      due = std::min(due, static_cast<size_t>(std::floor(elapsed / player->timeCreate)) + 1);
    while (next < due) BuildCube(static_cast<int>(next++));
    if (next >= cubes.size()) break;
    co_await engine::NextFrame{};
    elapsed += GetEngine().time.deltaTime;
  }
  co_await engine::NextFrame{};
  if (PlayerController::currentModel != model || !model.Get()) co_return;
  if (PlayerController::CompleteRebuild.HasListeners()) PlayerController::CompleteRebuild.Raise();
  if (celebrate_)
    if (auto* celebration = GetComponent<CompletionCelebration>()) celebration->Celebrate();
}

void RebuildReplay::BuildCube(int index) {
  PlayerController* player = Player();
  if (!player || index < 0 || static_cast<size_t>(index) >= player->coloredObject.size()) return;
  engine::SceneObject* object = player->coloredObject[static_cast<size_t>(index)].Get();
  // A cube that is gone or detached is skipped, and the replay goes on with the next index.
  if (!object || !object->Parent()) return;
  auto* cube = object->GetComponent<CubeController>();
  if (auto* group = object->Parent()->GetComponent<ColorController>(); group && cube)
    group->RebuildCube(cube);
}

void RebuildReplay::FinishRebuild(bool raiseEvent) {
  PlayerController* player = Player();
  if (!player) return;
  if (player->hasRebuild) {
    // The task goes first, so it cannot place another cube or raise CompleteRebuild once the model
    // is being restored.
    Stop();
    for (const auto& mesh : player->objectCombineMeshs)
      if (auto* o = mesh.Get()) GetScene().Destroy(o);
    player->objectCombineMeshs.clear();
    SetRootRenderers(true);
    // Listeners run while hasRebuild is still true; it is cleared further down.
    if (raiseEvent && PlayerController::EndRebuild.HasListeners())
      PlayerController::EndRebuild.Raise();
    // The controls come back with the event; the boosters only where there is still paint to do.
    player->UpdateBoosterButtons();
  }
  StartCoroutine(player->CR_CheckCubeRemain());
  player->hasRebuild = false;
  if (auto* cam = player->cameraMovement.Get()) cam->CheckCameraZoomSize();
}

}  // namespace tessera
