// PlayerController (interim): the events other components subscribe to, plus the state and the
// few operations the model components use (shared materials, painted-cube list, colours that
// remain, selection). The painting controller proper replaces this.
#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "engine/render/Material.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/ui/LoadingUIController.h"

namespace tessera {

class PlayerController : public engine::Component {
 public:
  static inline PlayerController* instance = nullptr;
  static inline bool showDebugLog = false;
  static inline bool isPlay = false;
  static inline bool activeBlock = false;  // the bomb is armed
  static inline bool canMove = true;       // the current touch belongs to the camera
  static inline engine::Ref<engine::SceneObject> currentModel;

  static inline engine::Event<> PlayerDied;
  static inline engine::Event<> RebuildModel;
  static inline engine::Event<> EndRebuild;
  static inline engine::Event<> CompleteRebuild;
  static inline engine::Event<> CompletePaintTutorial{engine::kNoOpListener};
  static inline engine::Event<int> ChangeCurrentColorEvent{engine::kNoOpListener};

  // Scene-set.
  engine::Ref<LoadingUIController> loadingUIController;
  // One per colour index: what unpainted cubes and their numbers draw with. Model loading adds
  // the ones a model needs beyond those present.
  std::vector<engine::MaterialPtr> numberMaterials;
  // The single material of painted geometry; colours come from per-renderer overrides.
  engine::MaterialPtr colorMaterial;
  // The far view of unpainted cubes.
  engine::MaterialPtr lodMaterial;

  std::vector<engine::Ref<engine::SceneObject>> objectCombineMeshs;
  std::vector<engine::Ref<engine::SceneObject>> coloredObject;
  int coloredObjectCount = 0;
  bool hasRebuild = false;
  int currentColorIndex = 0;
  std::vector<int> colorIndexRemain;
  // Interim: what the remaining-cubes badge would show (-1: hidden).
  int remainShown = -1;

  // The controller the game talks to: the game state's, else the last one created.
  static PlayerController* Current() {
    if (GameManager::Instance)
      if (PlayerController* p = GameManager::Instance->playerController.Get()) return p;
    return instance;
  }

  // Interim selection: the requested colour if it still has cubes, else the lowest that has.
  void ChangeColorIndex(int colorIndex, bool checkPainted, bool checkDie) {
    (void)checkPainted;
    (void)checkDie;
    if (std::find(colorIndexRemain.begin(), colorIndexRemain.end(), colorIndex) != colorIndexRemain.end())
      currentColorIndex = colorIndex;
    else if (!colorIndexRemain.empty())
      currentColorIndex = colorIndexRemain.front();
  }

  void ShowTextCubeRemain(int remain) { remainShown = remain > 0 ? remain : -1; }

  // Interim resume: hides the loading overlay, lets the gallery accept picks, enables painting.
  void ContinuePlaying() {
    if (auto* loading = loadingUIController.Get()) loading->Hide();
    CharacterSelectManager::hasSelect = false;
    isPlay = true;
  }

 protected:
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

}  // namespace tessera
