// TutorialManager: walks a first-time player through the configured steps (zoom, pan, paint,
// rotate, pauses) on the first model opened, restricting gestures through CurrentTutorialStep
// and keeping its progress in the stored settings. Does not read touches itself: the camera and
// the painting controller enforce the step and report when its gesture was completed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/input/Input.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"

namespace tessera {

class CameraMovement;

class TutorialManager : public engine::Component {
 public:
  static inline TutorialManager* Instance = nullptr;

  // The demonstration the animator plays for each step ("AniIndex").
  static constexpr const char* ANI_INDEX = "AniIndex";
  static constexpr int ANI_ROTATE = 0;
  static constexpr int ANI_ZOOM = 1;
  static constexpr int ANI_MOVE_CAM = 2;
  static constexpr int ANI_PAINT = 3;

  [[nodiscard]] const std::string& TutorialStepSaveKey() const { return _tutorialStepSaveKey; }
  void SetTutorialStepSaveKey(std::string key) { _tutorialStepSaveKey = std::move(key); }
  [[nodiscard]] TutorialStep CurrentTutorialStep() const { return _currenttutorialStep; }
  void SetCurrentTutorialStep(TutorialStep step) { _currenttutorialStep = step; }

  // The step in force for the gestures: Done when no tutorial exists.
  static TutorialStep Step() { return Instance ? Instance->CurrentTutorialStep() : TutorialStep::Done; }

  engine::Ref<engine::SceneObject> container;
  engine::Ref<engine::SceneObject> notificationPopup;
  engine::Ref<engine::SceneObject> notificationPopupFinish;
  engine::Ref<engine::SceneObject> gameplayUI;
  engine::Ref<engine::SceneObject> instructionBoard;
  engine::Ref<engine::SceneObject> startTutorialBtn;
  engine::Ref<engine::SceneObject> finishTutorialBtn;
  engine::Ref<engine::ui::Text> instructionText;
  engine::Ref<engine::ui::Text> notificationText;
  engine::Ref<engine::ui::Text> notificationTextFinish;
  engine::Ref<engine::ui::Animator> animator;
  engine::Ref<engine::SceneObject> animationContainer;
  engine::Ref<CameraMovement> camMovement;
  bool enableTuroial = true;
  float timeWaiting = 1;
  std::string welcomeMessage = "Welcome to tutorial!";
  std::string paintMessage = "Hold and darg to paint";
  std::string zoomMessage = "Pinch to zoom";
  std::string moveCamMessage = " Swipe to move camera";
  std::string rotateMessage = "Swipe to rotate camera";
  std::string finishMessage = "Well done! You are completed tutorial!";
  std::string FirstLoadGameKey = "FirstLoadGameKey";
  std::vector<TutorialStep> tutorialOrderList;
  int currentStepIndex = 0;
  bool isCompleteZoom = false;
  bool isCompleteMoveCam = false;
  bool isCompletePaint = false;
  bool isCompleteRotate = false;

  // Runs after every model load (through CR_CheckTutorial).
  void CheckTutorial();
  // The overlay's controls.
  void StartTutorial();
  void EndTutorial();
  void Skip();
  void ResetTutorial();

  void CheckEndTutorial();
  void FinishTotalTutorial();

  void OnCompleteLoadingModel();
  void OnCompletePaintTutorial() { isCompletePaint = true; }
  void OnCompleteMoveCamTutorial() { isCompleteMoveCam = true; }
  void OnCompleteRotateTutorial() { isCompleteRotate = true; }
  void OnCompleteZoomTutorial() { isCompleteZoom = true; }

  // The phrase each step's instruction shows; empty for steps without one. With a mouse the
  // gesture steps name the mouse gesture (wheel, right-drag, drag) instead of the fingers'.
  [[nodiscard]] static const char* PhraseOf(TutorialStep step);
  [[nodiscard]] static const char* PhraseOf(TutorialStep step, engine::PointerDevice device);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task CR_CheckTutorial();
  engine::Task CR_TutorialZoom();
  engine::Task CR_TutorialMoveCam();
  engine::Task CR_TutorialRotate();
  engine::Task CR_TutorialPaint();
  engine::Task CR_WaitingNextStep(float delay);
  engine::Task GestureStep(TutorialStep step, bool* completed);

  void StartStepAt(int index);
  void StopStep();
  void BeginStep(TutorialStep step);
  void ClearFlags();
  void Advance();
  void StoreStepIndex();
  // Shows the running step's instruction for the device the player uses now.
  void ShowInstruction(TutorialStep step);
  [[nodiscard]] std::string Translate(const char* phrase) const;

  std::string _tutorialStepSaveKey = "TUTORIAL_STEP_SAVE_KEY";
  TutorialStep _currenttutorialStep = TutorialStep::Zoom;
  // The one step task running; a new step, a skip or a reload stops it, so a stale task never
  // advances the tutorial behind the player's back.
  engine::TaskHandle stepTask_;
  engine::TaskHandle checkTask_;
  std::string shownInstruction_;
  std::vector<engine::Connection> connections_;
};

}  // namespace tessera
