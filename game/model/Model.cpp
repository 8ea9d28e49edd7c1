#include "game/model/Model.h"

#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

#include "engine/base/Log.h"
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
#include "game/ui/LoadingUIController.h"

namespace tessera {

void Model::SetupModelData() {
  currentData.reset();
  restoreGroups_.clear();
  restoring_ = false;
  settingUp_ = true;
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
  // A restore too big for one frame goes on over the next ones; the batches follow it.
  if (GameManager::Instance) restoreCubesPerFrame = GameManager::Instance->restoreCubesPerFrame;
  const size_t budget = static_cast<size_t>(std::max(1, restoreCubesPerFrame));
  if (!RestoreStep(budget)) {
    restoring_ = true;
    StartCoroutine(CR_RestorePaintedCubes());
    return;
  }
  // Last in, first out: the ground plate's batch runs first, then the groups from the highest
  // colour index down to 0.
  StartNextBatch();
}

size_t Model::CubesToRestore() const {
  size_t n = 0;
  for (const auto& ref : restoreGroups_)
    if (const ColorController* group = ref.Get()) n += group->CubesToRestore();
  return n;
}

bool Model::RestoreStep(size_t budget) {
  while (!restoreGroups_.empty()) {
    ColorController* group = restoreGroups_.front().Get();
    if (group) {
      const size_t before = group->CubesToRestore();
      const bool done = group->LoadDataStep(budget);
      budget -= std::min(budget, before - group->CubesToRestore());
      if (!done) return false;
    }
    restoreGroups_.erase(restoreGroups_.begin());
    if (budget == 0) return restoreGroups_.empty();
  }
  return true;
}

engine::Task Model::CR_RestorePaintedCubes() {
  const size_t budget = static_cast<size_t>(std::max(1, restoreCubesPerFrame));
  do {
    co_await engine::NextFrame{};
  } while (!RestoreStep(budget));
  restoring_ = false;
  StartNextBatch();
}

void Model::Init() {
  int model = 0;
  int pack = 0;
  if (CharacterManager* packs = CharacterManager::Instance) {
    model = packs->ValidModelIndex();
    pack = packs->ValidPackIndex();
  }
  // Every child of a group bounds its cube count from above; that is all the size check needs.
  size_t cubes = 0;
  for (size_t i = 0; i < Owner()->ChildCount(); ++i) cubes += Owner()->GetChild(i)->ChildCount();
  currentData = DataController::Instance()->LoadSaveData(model + 1, pack + 1, cubes);
  if (PlayerController* player = PlayerController::Current()) {
    player->coloredObject.clear();
    player->coloredObjectCount = 0;
  }
  if (engine::Camera* camera = engine::Camera::Main())
    CameraMovement::distance =
        glm::distance(camera->GetTransform().Position(), GetTransform().Position());
}

void Model::CheckSaveData() {
  // Painted cubes without a group list are restored: the groups are rebuilt from them.
  const bool painted = currentData && currentData->listColoredObjectIndex && !currentData->listColoredObjectIndex->empty();
  if (currentData && (currentData->listColorObject || painted)) {
    if (!currentData->listColorObject) currentData->listColorObject.emplace();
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

void Model::ReconcileSaveRecord() {
  // The record says twice which cubes are painted: in painting order, and per group. A cube in
  // one list only is painted (else it could never be painted again, nor the model finished),
  // and a cube listed more than once (a bomb lists its block again) counts once everywhere.
  engine::SceneObject* root = Owner();
  auto& cubes = *currentData->listColoredObjectIndex;
  auto& groups = *currentData->listColorObject;
  const size_t groupCount = std::min(groups.size(), root->ChildCount());
  std::vector<std::vector<uint8_t>> inOrder(groupCount);   // listed in painting order
  std::vector<std::vector<uint8_t>> inGroup(groupCount);   // listed in its group's entry
  // Which children are cubes, looked up once: a big save lists hundreds of thousands of them.
  std::vector<std::vector<uint8_t>> cubeAt(groupCount);
  const auto isCube = [&](int g, int c) {
    if (g < 0 || static_cast<size_t>(g) >= groupCount || c < 0) return false;
    const auto& at = cubeAt[static_cast<size_t>(g)];
    return static_cast<size_t>(c) < at.size() && at[static_cast<size_t>(c)] != 0;
  };
  for (size_t g = 0; g < groupCount; ++g) {
    const engine::SceneObject* group = root->GetChild(g);
    inOrder[g].assign(group->ChildCount(), 0);
    inGroup[g].assign(group->ChildCount(), 0);
    cubeAt[g].resize(group->ChildCount());
    for (size_t c = 0; c < group->ChildCount(); ++c)
      cubeAt[g][c] = group->GetChild(c)->GetComponent<CubeController>() != nullptr;
  }
  size_t duplicates = 0;
  size_t added = 0;
  // Painting order: the first listing of a cube is when it was painted. Addresses that are no
  // cube stay in the record (HandleLastSaveData warns of them) but mark nothing.
  std::erase_if(cubes, [&](const ColoredObjectIndex& e) {
    if (!isCube(e.parentSiblingIndex, e.currentSiblingIndex)) return false;
    uint8_t& seen = inOrder[static_cast<size_t>(e.parentSiblingIndex)][static_cast<size_t>(e.currentSiblingIndex)];
    if (seen) return ++duplicates, true;
    seen = 1;
    return false;
  });
  for (size_t g = 0; g < groupCount; ++g) {
    std::erase_if(groups[g].listColored, [&](int c) {
      if (!isCube(static_cast<int>(g), c)) return false;  // LoadData warns of these
      uint8_t& seen = inGroup[g][static_cast<size_t>(c)];
      if (seen) return ++duplicates, true;
      seen = 1;
      // Painted as the group remembers it, but not in the painting order: it goes last there.
      if (!inOrder[g][static_cast<size_t>(c)]) {
        cubes.push_back({static_cast<int>(g), c});
        inOrder[g][static_cast<size_t>(c)] = 1;
        ++added;
      }
      return false;
    });
  }
  for (const ColoredObjectIndex& e : cubes) {
    if (!isCube(e.parentSiblingIndex, e.currentSiblingIndex)) continue;
    const auto g = static_cast<size_t>(e.parentSiblingIndex);
    if (inGroup[g][static_cast<size_t>(e.currentSiblingIndex)]) continue;
    inGroup[g][static_cast<size_t>(e.currentSiblingIndex)] = 1;
    groups[g].listColored.push_back(e.currentSiblingIndex);
    ++added;
  }
  if (duplicates > 0 || added > 0)
    engine::LogWarning("Save record: repeated cube entries counted once: ", duplicates,
                       "; cubes listed as painted in one list only, now painted in both: ", added);
}

void Model::HandleLastSaveData() {
  ReconcileSaveRecord();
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
    // What is cheap is restored now; the painted cubes are shown by RestoreStep.
    group->BeginLoadData(groups[i]);
    if (group->CubesToRestore() > 0) restoreGroups_.emplace_back(group);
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
  settingUp_ = false;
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
