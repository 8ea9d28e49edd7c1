// GameUi: builds the game's canvas with every screen (gallery, painting, completion, settings,
// popup, loading overlay) and wires the screen components to it. Layout adapts to portrait phones
// and wide desktop windows: bars stretch, grids take as many columns as fit.
#pragma once

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

class UIManager;
class CharacterSelectManager;
class PopUpController;
class LoadingUIController;
class ScrollViewController;
class LanguageSwitchFlagControl;
class ImportSheet;

// What the rest of the scene needs to reach (the painting controller's scene-set fields, tests).
struct GameUi {
  engine::SceneObject* canvas = nullptr;
  UIManager* uiManager = nullptr;
  CharacterSelectManager* gallery = nullptr;
  PopUpController* popup = nullptr;
  LoadingUIController* loading = nullptr;
  LanguageSwitchFlagControl* languages = nullptr;
  ScrollViewController* colorNumbers = nullptr;  // the numbered palette list
  ScrollViewController* colorPicker = nullptr;
  engine::SceneObject* selectionUi = nullptr;
  engine::SceneObject* rewardBar = nullptr;  // under the gallery's top bar
  engine::SceneObject* gameplayUi = nullptr;
  engine::SceneObject* completeUI = nullptr;
  engine::SceneObject* colorScrollView = nullptr;  // the picker panel
  engine::SceneObject* colorNumberScrollView = nullptr;
  engine::SceneObject* remainCubeContainer = nullptr;
  engine::SceneObject* numberCube = nullptr;  // holds the remaining-count Text
  engine::SceneObject* imgCube = nullptr;     // holds the colour Image
  engine::SceneObject* magnifierButton = nullptr;
  engine::SceneObject* bombButton = nullptr;
  engine::SceneObject* backButton = nullptr;
  ImportSheet* importSheet = nullptr;
};

// Builds everything under a new root "MainCanvas"; runs inside one creation batch.
GameUi BuildGameUi(engine::Scene& scene);

}  // namespace tessera
