// Model: the root of a model on screen. Loads the model's save record, restores the cubes painted
// in earlier visits, then sets up every cube in batches spread over frames and tells the game
// when the model is ready. Does not load the asset: ModelLoader builds the subtree it sits on.
#pragma once

#include <memory>
#include <stack>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "game/model/SettingCubeTask.h"
#include "game/persistence/JsonData.h"

namespace engine {
class SceneObject;
}

namespace tessera {

class ColorController;

class Model : public engine::Component {
 public:
  static constexpr const char* TAG = "PaintModel";
  static constexpr const char* WARNING_MISSING_CUBE = "Warning missing cube index";
  static constexpr const char* WARNING_MISSING_GROUP = "Missing cube object";

  // The save record of the model on screen; every part that records painting writes here.
  static inline std::shared_ptr<JsonData> currentData;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { currentData.reset(); }

  int numberOfCubeEachSetting = 200;
  float delayTime = 0.1f;
  std::stack<SettingCubeTask> corroutine;
  // Painted cubes of a save shown per frame while the model loads: a nearly finished big model
  // is restored over frames under the loading overlay instead of in one long frame. The game
  // state's tunable of the same name, when there is one, sets it.
  int restoreCubesPerFrame = 4000;

  // The only entry: right after the asset is instantiated, before its groups first run.
  void SetupModelData();
  void Init();
  void CheckSaveData();
  void HandleLastSaveData();
  void CreateNewSaveData();
  engine::Task SettingEachCube(engine::Ref<engine::SceneObject> currentColor, int fromChildIndex,
                               int toChildIndex, bool isLastCall);
  void StartGame();
  // The saved painted cubes are still being shown (the set-up batches wait for them).
  [[nodiscard]] bool IsRestoring() const { return restoring_; }
  // Set up but not yet ready to play (StartGame has not run).
  [[nodiscard]] bool IsSettingUp() const { return settingUp_; }

 protected:
  void OnDestroy() override;

 private:
  void StartNextBatch();
  // Adds fresh entries for root children that a save record has none for.
  void CompleteSaveRecord();
  // Makes the record's two lists of painted cubes agree, each cube listed once in each.
  void ReconcileSaveRecord();
  // Shows up to `budget` painted cubes of the groups being restored; true when all are shown.
  bool RestoreStep(size_t budget);
  [[nodiscard]] size_t CubesToRestore() const;
  engine::Task CR_RestorePaintedCubes();

  std::vector<engine::Ref<ColorController>> restoreGroups_;
  bool restoring_ = false;
  bool settingUp_ = false;
};

}  // namespace tessera
