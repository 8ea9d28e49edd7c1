#include "game/model/Model.h"

#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"

namespace tessera {

void Model::SetupModelData() {
  currentData.reset();
  Init();
  CheckSaveData();
  const size_t childCount = Owner()->ChildCount();
  for (size_t i = 0; i < childCount; ++i) {
    engine::SceneObject* child = Owner()->GetChild(i);
    const int c = static_cast<int>(child->ChildCount());
    // A group of exactly numberOfCubeEachSetting children is not a last call.
    const bool last = c < numberOfCubeEachSetting;
    corroutine.push({child, 0, last ? c : numberOfCubeEachSetting, last});
  }
  // Last in, first out: the ground plate's batch runs first, then the groups from the highest
  // colour index down to 0.
  StartNextBatch();
}

void Model::Init() {
  int model = 0;
  int pack = 0;
  if (CharacterManager* packs = CharacterManager::Instance) {
    model = packs->ValidModelIndex();
    pack = packs->ValidPackIndex();
  }
  currentData = DataController::Instance()->LoadSaveData(model + 1, pack + 1);
  if (PlayerController* player = PlayerController::Current()) {
    player->coloredObject.clear();
    player->coloredObjectCount = 0;
  }
  if (engine::Camera* camera = engine::Camera::Main())
    CameraMovement::distance =
        glm::distance(camera->GetTransform().Position(), GetTransform().Position());
}

void Model::CheckSaveData() {
  if (currentData && currentData->listColorObject) {
    CompleteSaveRecord();
    HandleLastSaveData();
  } else {
    CreateNewSaveData();
  }
}

void Model::CompleteSaveRecord() {
  // Painting writes into the entry at each group's child index, and appends painted cubes to
  // the record's list: both must exist even when the file lacks them.
  if (!currentData->listColoredObjectIndex) currentData->listColoredObjectIndex.emplace();
  auto& groups = *currentData->listColorObject;
  const size_t childCount = Owner()->ChildCount();
  if (groups.size() >= childCount) return;
  engine::LogWarning("Save record lists ", groups.size(), " colour groups for a model with ",
                     childCount, " root children; adding fresh entries for the others");
  for (size_t i = groups.size(); i < childCount; ++i)
    groups.emplace_back(std::vector<int>{}, static_cast<int>(i), engine::Color{0, 0, 0, 0});
}

void Model::CreateNewSaveData() {
  currentData = std::make_shared<JsonData>();
  currentData->modelIndex = 0;
  currentData->packModelIndex = 0;
  auto& groups = currentData->listColorObject.emplace();
  const size_t childCount = Owner()->ChildCount();
  groups.reserve(childCount);
  for (size_t i = 0; i < childCount; ++i)
    groups.emplace_back(std::vector<int>{}, static_cast<int>(i), engine::Color{0, 0, 0, 0});
  currentData->listColoredObjectIndex.emplace();
}

void Model::HandleLastSaveData() {
  engine::SceneObject* root = Owner();
  const int rootCount = static_cast<int>(root->ChildCount());
  PlayerController* player = PlayerController::Current();
  if (currentData->listColoredObjectIndex && !currentData->listColoredObjectIndex->empty()) {
    if (player) player->coloredObject.reserve(currentData->listColoredObjectIndex->size());
    for (const ColoredObjectIndex& entry : *currentData->listColoredObjectIndex) {
      engine::SceneObject* group = entry.parentSiblingIndex >= 0 && entry.parentSiblingIndex < rootCount
                                       ? root->GetChild(static_cast<size_t>(entry.parentSiblingIndex))
                                       : nullptr;
      engine::SceneObject* cube =
          group && entry.currentSiblingIndex >= 0 &&
                  entry.currentSiblingIndex < static_cast<int>(group->ChildCount())
              ? group->GetChild(static_cast<size_t>(entry.currentSiblingIndex))
              : nullptr;
      // An address of a group's mesh object is as wrong as one past the end: replaying it
      // later would treat a mesh as a cube.
      auto* controller = cube ? cube->GetComponent<CubeController>() : nullptr;
      if (!controller) {
        engine::LogWarning(WARNING_MISSING_CUBE);
        continue;
      }
      controller->hasColored = true;
      if (player) {
        player->coloredObject.emplace_back(cube);
        player->coloredObjectCount = static_cast<int>(player->coloredObject.size());
      }
    }
  }
  const auto& groups = *currentData->listColorObject;
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    ColorController* group =
        static_cast<int>(i) < rootCount ? root->GetChild(i)->GetComponent<ColorController>() : nullptr;
    if (!group) {
      engine::LogWarning(WARNING_MISSING_GROUP);
      continue;
    }
    group->LoadData(groups[i]);
  }
}

void Model::StartNextBatch() {
  if (corroutine.empty()) {
    StartGame();
    return;
  }
  const SettingCubeTask task = corroutine.top();
  corroutine.pop();
  StartCoroutine(SettingEachCube(task.child, task.fromCubeIndex, task.toCubeIndex, task.isLastCall));
}

engine::Task Model::SettingEachCube(engine::Ref<engine::SceneObject> currentColor,
                                    int fromChildIndex, int toChildIndex, bool isLastCall) {
  co_await engine::WaitForSeconds{delayTime};
  engine::SceneObject* group = currentColor.Get();
  const int childCount = group ? static_cast<int>(group->ChildCount()) : 0;
  for (int i = fromChildIndex; i < toChildIndex && i < childCount; ++i)
    if (auto* cube = group->GetChild(static_cast<size_t>(i))->GetComponent<CubeController>())
      cube->InitialSetting();
  const int next = toChildIndex + numberOfCubeEachSetting;
  if (childCount < next) {
    if (isLastCall) {
      if (corroutine.empty()) {
        StartGame();
        StopAllCoroutines();
        co_return;
      }
      StartNextBatch();
    } else {
      StartCoroutine(SettingEachCube(currentColor, toChildIndex, childCount, true));
    }
  } else {
    StartCoroutine(SettingEachCube(currentColor, toChildIndex, next, false));
  }
}

void Model::StartGame() {
  CharacterSelectManager::hasSelect = false;
  GameManager* game = GameManager::Instance;
  if (game) game->FinishLoading();
  PlayerController* player = PlayerController::Current();
  if (game && game->GameState() == GameState::Playing) {
    if (player) player->ContinuePlaying();
    return;
  }
  if (player)
    if (auto* loading = player->loadingUIController.Get()) loading->Hide();
  if (game) game->StartGame();
}

void Model::OnDestroy() { StopAllCoroutines(); }

}  // namespace tessera
