/*
 * Leads the player through an ordered list of tutorial steps, one coroutine at a time, and
 * remembers the position in the settings. A loaded model triggers CheckTutorial, which either
 * shows the welcome popup or goes straight to play. StartTutorial then runs the step at
 * currentStepIndex; each step waits for its completion flag or a delay and calls Advance, which
 * stores the next index and starts that step or shows the finish popup. EndTutorial and Skip both
 * close the tutorial and bring the gameplay UI back.
 */
#include "game/tutorial/TutorialManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/i18n/Localization.h"
#include "engine/io/Settings.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

// An unassigned or destroyed reference is ignored, so a scene may leave out any of these panels.
void Show(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(active);
}

// Rotate has no case of its own: it takes the default, as would any other step.
int AniIndexOf(TutorialStep step) {
  switch (step) {
    case TutorialStep::Zoom: return TutorialManager::ANI_ZOOM;
    case TutorialStep::MoveCam: return TutorialManager::ANI_MOVE_CAM;
    case TutorialStep::Paint: return TutorialManager::ANI_PAINT;
    default: return TutorialManager::ANI_ROTATE;
  }
}

}  // namespace

const char* TutorialManager::PhraseOf(TutorialStep step) {
  switch (step) {
    case TutorialStep::Zoom: return "Tutorial/zoomMessage";
    case TutorialStep::MoveCam: return "Tutorial/moveCamMessage";
    case TutorialStep::Paint: return "Tutorial/paintMessage";
    case TutorialStep::Rotate: return "Tutorial/rotateMessage";
    default: return "";
  }
}

// Only the camera gestures have mouse wording. Paint, and every step on another device, falls
// through to the general phrase.
const char* TutorialManager::PhraseOf(TutorialStep step, engine::PointerDevice device) {
  if (device == engine::PointerDevice::Mouse) {
    switch (step) {
      case TutorialStep::Zoom: return "Tutorial/zoomMessageMouse";
      case TutorialStep::MoveCam: return "Tutorial/moveCamMessageMouse";
      case TutorialStep::Rotate: return "Tutorial/rotateMessageMouse";
      default: break;
    }
  }
  return PhraseOf(step);
}

void TutorialManager::Awake() {
  // The newest manager wins. The old one is destroyed before Instance is set, so its OnDestroy can
  // clear only its own pointer and not the new one.
  if (Instance && Instance != this) GetScene().DestroyImmediate(Instance);
  Instance = this;
}

void TutorialManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TutorialManager::OnEnable() {
  connections_.push_back(GameManager::CompleteLoadingModel.Connect([this] { OnCompleteLoadingModel(); }));
  connections_.push_back(PlayerController::CompletePaintTutorial.Connect([this] { OnCompletePaintTutorial(); }));
  connections_.push_back(CameraMovement::CompleteMoveCamTutorial.Connect([this] { OnCompleteMoveCamTutorial(); }));
  connections_.push_back(CameraMovement::CompleteRotateTutorial.Connect([this] { OnCompleteRotateTutorial(); }));
  connections_.push_back(CameraMovement::CompleteZoomTutorial.Connect([this] { OnCompleteZoomTutorial(); }));
}

void TutorialManager::OnDisable() { connections_.clear(); }

void TutorialManager::Start() { Show(container, false); }

void TutorialManager::OnCompleteLoadingModel() {
  // Restarting the check means that two models loaded in quick succession lead to one check, 0.05
  // s after the last.
  StopCoroutine(checkTask_);
  checkTask_ = StartCoroutine(CR_CheckTutorial());
}

engine::Task TutorialManager::CR_CheckTutorial() {
  co_await engine::WaitForSeconds{0.05f};
  CheckTutorial();
}

std::string TutorialManager::Translate(const char* phrase) const {
  return GetEngine().Get<engine::Localization>().GetTranslation(phrase);
}

void TutorialManager::StoreStepIndex() { GetEngine().GetSettings().SetInt(_tutorialStepSaveKey, currentStepIndex); }

void TutorialManager::CheckTutorial() {
  // A step left running from the previous model must not carry on under the welcome popup.
  StopStep();
  // Switched off, the tutorial is marked done without touching the panels or the stored index.
  if (!enableTuroial) {
    _currenttutorialStep = TutorialStep::Done;
    return;
  }
  auto& settings = GetEngine().GetSettings();
  // A damaged stored index below zero would address no step: start over instead.
  currentStepIndex = std::max(settings.GetInt(_tutorialStepSaveKey, 0), 0);
  // On the first run the stored index is reset to 0 and the key set to 1, so later runs keep their
  // progress.
  if (settings.GetInt(FirstLoadGameKey, 0) == 0) {
    currentStepIndex = 0;
    settings.SetInt(_tutorialStepSaveKey, 0);
    settings.SetInt(FirstLoadGameKey, 1);
  }
  // An index equal to the list's size means finished: with 4 steps, 0 to 3 show the welcome popup
  // and resume at that step, while 4 goes straight to play.
  if (currentStepIndex < static_cast<int>(tutorialOrderList.size())) {
    // Waiting holds while the popup is up; no step runs until StartTutorial is called.
    _currenttutorialStep = TutorialStep::Waiting;
    Show(gameplayUI, false);
    Show(container, true);
    Show(notificationPopup, true);
    Show(notificationPopupFinish, false);
    Show(startTutorialBtn, true);
    Show(finishTutorialBtn, false);
    Show(instructionBoard, false);
    if (auto* text = notificationText.Get()) text->SetText(Translate("Tutorial/welcomeMessage"));
    Show(animationContainer, false);
    return;
  }
  Show(container, false);
  Show(gameplayUI, true);
  _currenttutorialStep = TutorialStep::Done;
}

void TutorialManager::StartTutorial() {
  Show(notificationPopup, false);
  Show(notificationPopupFinish, false);
  Show(instructionBoard, true);
  StartStepAt(currentStepIndex);
}

void TutorialManager::StopStep() {
  StopCoroutine(stepTask_);
  stepTask_.Reset();
}

// Any step still running is stopped first, so two steps never wait on the flags together. An index
// outside the list starts nothing.
void TutorialManager::StartStepAt(int index) {
  StopStep();
  if (index < 0 || index >= static_cast<int>(tutorialOrderList.size())) return;
  // Kept in a local because StartCoroutine can run a whole step before it returns, and that step's
  // Advance calls this method again for the next index. Assigning stepTask_ directly would replace
  // the successor's handle with a finished one, and StopStep could no longer stop the successor.
  engine::TaskHandle started;
  switch (tutorialOrderList[static_cast<size_t>(index)]) {
    case TutorialStep::Zoom: started = StartCoroutine(CR_TutorialZoom()); break;
    case TutorialStep::MoveCam: started = StartCoroutine(CR_TutorialMoveCam()); break;
    case TutorialStep::Paint: started = StartCoroutine(CR_TutorialPaint()); break;
    case TutorialStep::Rotate: started = StartCoroutine(CR_TutorialRotate()); break;
    case TutorialStep::Waiting: started = StartCoroutine(CR_WaitingNextStep(timeWaiting)); break;
    default: break;
  }
  // A step that ended at once (a paint step with no cube) already started its successor.
  if (started.Running()) stepTask_ = started;
}

// Cleared at the start of each step, so a gesture made during an earlier step or pause does not
// complete this one.
void TutorialManager::ClearFlags() { isCompleteZoom = isCompleteMoveCam = isCompletePaint = isCompleteRotate = false; }

void TutorialManager::BeginStep(TutorialStep step) {
  _currenttutorialStep = step;
  ClearFlags();
  // Forgetting the last phrase makes ShowInstruction set the text even when the new step uses the
  // same one.
  shownInstruction_.clear();
  ShowInstruction(step);
  Show(instructionBoard, true);
  Show(animationContainer, true);
  if (auto* a = animator.Get()) a->SetInteger(ANI_INDEX, AniIndexOf(step));
}

void TutorialManager::Advance() {
  // Called by the step task itself as it ends: forget it rather than stop it mid-run.
  stepTask_.Reset();
  // The new index is stored before the next step starts, so a player who quits during that step
  // resumes there. Waiting entries in the list count as steps too: in Zoom, Waiting, Paint,
  // finishing Zoom stores 1 and the end of the pause stores 2.
  currentStepIndex += 1;
  StoreStepIndex();
  CheckEndTutorial();
}

void TutorialManager::ShowInstruction(TutorialStep step) {
  const char* phrase = PhraseOf(step, GetEngine().Get<engine::Input>().LastPointerDevice());
  // The wait condition calls this over and over; comparing phrases keeps translation and text
  // updates to real changes, such as a switch from touch to mouse.
  if (phrase == shownInstruction_) return;
  shownInstruction_ = phrase;
  if (auto* text = instructionText.Get()) text->SetText(Translate(phrase));
}

// Shared by the three camera gestures. `completed` points at one of this object's own flags, which
// the condition reads afresh at each poll, so the flag must outlive the task.
engine::Task TutorialManager::GestureStep(TutorialStep step, bool* completed) {
  BeginStep(step);
  // A player who picks up the mouse (or puts it down) mid-step reads the gesture for it. The
  // condition captures no more than two pointers: a larger one trips a compiler fault that
  // destroys the awaited condition twice.
  co_await engine::WaitUntil{[this, completed] {
    ShowInstruction(_currenttutorialStep);
    return *completed;
  }};
  Advance();
}

// These three are plain functions that hand back GestureStep's task, so no extra coroutine wraps
// the step.
engine::Task TutorialManager::CR_TutorialZoom() { return GestureStep(TutorialStep::Zoom, &isCompleteZoom); }
engine::Task TutorialManager::CR_TutorialMoveCam() { return GestureStep(TutorialStep::MoveCam, &isCompleteMoveCam); }
engine::Task TutorialManager::CR_TutorialRotate() { return GestureStep(TutorialStep::Rotate, &isCompleteRotate); }

engine::Task TutorialManager::CR_TutorialPaint() {
  BeginStep(TutorialStep::Paint);
  // Without a manager or player the wait is skipped as well. The step then reaches Advance without
  // ever suspending, which is the case StartStepAt's local handle is for.
  PlayerController* player = GameManager::Instance ? GameManager::Instance->playerController.Get() : nullptr;
  // No cube left to show: skipped rather than blocking the tutorial.
  if (player && player->FindCubeRemainTutorial()) co_await engine::WaitUntil{[this] { return isCompletePaint; }};
  Advance();
}

// A pause between steps: the instruction and animation are hidden, and the list moves on after
// `delay` seconds whatever the player does.
engine::Task TutorialManager::CR_WaitingNextStep(float delay) {
  _currenttutorialStep = TutorialStep::Waiting;
  ClearFlags();
  Show(instructionBoard, false);
  Show(animationContainer, false);
  co_await engine::WaitForSeconds{delay};
  Advance();
}

void TutorialManager::CheckEndTutorial() {
  if (currentStepIndex < static_cast<int>(tutorialOrderList.size()))
    StartStepAt(currentStepIndex);
  else
    FinishTotalTutorial();
}

// Reached once the index has passed the last step and been stored, so quitting at this popup does
// not replay the tutorial. The container stays visible and the state is Waiting, not Done, until
// EndTutorial closes it.
void TutorialManager::FinishTotalTutorial() {
  Show(notificationPopupFinish, true);
  if (auto* text = notificationTextFinish.Get()) text->SetText(Translate("Tutorial/finishMessage"));
  Show(startTutorialBtn, false);
  Show(finishTutorialBtn, true);
  Show(instructionBoard, false);
  ClearFlags();
  _currenttutorialStep = TutorialStep::Waiting;
  Show(animationContainer, false);
}

// Writes no index: after the last step Advance has already stored it.
void TutorialManager::EndTutorial() {
  StopStep();
  Show(container, false);
  Show(gameplayUI, true);
  _currenttutorialStep = TutorialStep::Done;
  if (auto* cam = camMovement.Get()) cam->ResetTouch();
}

void TutorialManager::Skip() {
  StopStep();
  Show(gameplayUI, true);
  Show(container, false);
  // Storing the list's size marks every step as finished: with 4 steps it stores 4, and the next
  // CheckTutorial goes straight to play.
  currentStepIndex = static_cast<int>(tutorialOrderList.size());
  StoreStepIndex();
  _currenttutorialStep = TutorialStep::Done;
  if (auto* cam = camMovement.Get()) cam->ResetTouch();
}

// Changes only the stored value. currentStepIndex and a running step stay as they are until
// CheckTutorial reads the settings again, after the next model load.
void TutorialManager::ResetTutorial() { GetEngine().GetSettings().SetInt(_tutorialStepSaveKey, 0); }

}  // namespace tessera
