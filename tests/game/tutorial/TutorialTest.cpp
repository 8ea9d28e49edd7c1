// The tutorial on the real scene: the first start, walking every step of the scene's order,
// skipping, resuming at the stored step, and the gestures a running step lets through.
#include <gtest/gtest.h>

#include "engine/i18n/Localization.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Settings.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/Animator.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraFixture.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/model/CubeController.h"
#include "game/tutorial/TutorialManager.h"
#include "support/GameHarness.h"

namespace {

using tessera::CameraMovement;
using tessera::CharacterSelectManager;
using tessera::GameManager;
using tessera::PlayerController;
using tessera::TutorialManager;
using tessera::TutorialStep;

// Index into tutorialOrderList of the step to run next. The list counts the pauses as well as the
// gestures: 0 is Zoom and 2 is MoveCam, though MoveCam is only the second gesture. A value equal
// to the list's size means the tutorial is finished.
constexpr const char* STEP_KEY = "TUTORIAL_STEP_SAVE_KEY";
// Holds 1 once the first check on this device has run. While it is missing, that check ignores the
// stored step and starts from 0, so a test that wants its own STEP_KEY value honoured must set
// this key too.
constexpr const char* FIRST_KEY = "FirstLoadGameKey";

class TutorialTest : public testing_support::GameHarness {
 protected:
  // The assertion has to come before Tutorial(), which dereferences Instance unchecked. A fatal
  // failure here also makes gtest skip the test body.
  void SetUp() override {
    Build(Packs({2}));
    ASSERT_NE(TutorialManager::Instance, nullptr);
    Tutorial().enableTuroial = true;
  }
  static TutorialManager& Tutorial() { return *TutorialManager::Instance; }
  static TutorialStep StepNow() { return TutorialManager::Step(); }
  engine::Settings& Stored() { return engine->GetSettings(); }
  // An unset reference counts as not shown, and so does an object that is active itself under a
  // hidden parent. EXPECT_TRUE therefore proves both that the reference is wired and that the
  // whole chain above it is active.
  static bool Shown(const engine::Ref<engine::SceneObject>& o) { return o.Get() && o->ActiveInHierarchy(); }

  // Opens the first model and waits for the tutorial's check after the load.
  void OpenModel() {
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(OpenFromGallery(CharacterSelectManager::ALL_LIST_KEY, 0));
    Step(3);  // the check runs 0.05 s after the load
  }
  // The next model load, as the game state announces it.
  void LoadAgain() {
    // Raises only the announcement, without a trip through the gallery, then leaves the same three
    // frames for the delayed check as OpenModel does.
    GameManager::CompleteLoadingModel.Raise();
    Step(3);
  }
  // Gives up after the given number of frames and returns false, so callers wrap it in an
  // assertion. The default also has to outlast the pause between two gestures.
  bool WaitForStep(TutorialStep step, int frames = 120) {
    return StepUntil([step] { return StepNow() == step; }, frames);
  }
};

TEST_F(TutorialTest, FirstStartOffersTheTutorialFromTheFirstStepWithTheWelcomePopup) {
  // Step() already reads Zoom before anything has been offered, so the step alone does not tell
  // that the tutorial is running; the hidden container does.
  EXPECT_EQ(StepNow(), TutorialStep::Zoom) << "until the first model load";
  EXPECT_FALSE(Shown(Tutorial().container));
  // Left over from an earlier install: the first check on this device starts over anyway.
  Stored().SetInt(STEP_KEY, 4);
  OpenModel();
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
  EXPECT_EQ(Tutorial().currentStepIndex, 0);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(Stored().GetInt(STEP_KEY, -1), 0);
  EXPECT_EQ(Stored().GetInt(FIRST_KEY, 0), 1);
  EXPECT_TRUE(Shown(Tutorial().notificationPopup));
  EXPECT_TRUE(Shown(Tutorial().startTutorialBtn));
  EXPECT_FALSE(Shown(Tutorial().notificationPopupFinish));
  EXPECT_FALSE(Shown(Tutorial().instructionBoard));
  EXPECT_FALSE(Shown(Tutorial().animationContainer));
  EXPECT_FALSE(Shown(Tutorial().gameplayUI));
  EXPECT_EQ(Tutorial().notificationText->GetText(), "Welcome to the tutorial!");
}

TEST_F(TutorialTest, DisabledTutorialIsDoneAtTheFirstLoadWithNoOverlay) {
  // Must be switched off before the model opens, because the check that reads it runs shortly
  // after the load.
  Tutorial().enableTuroial = false;
  OpenModel();
  EXPECT_EQ(StepNow(), TutorialStep::Done);
  EXPECT_FALSE(Shown(Tutorial().container));
  EXPECT_TRUE(Shown(Tutorial().gameplayUI));
}

// Walks the gestures in the scene's order. For each one it checks the panel, lets idle frames and
// a wrong gesture pass without effect, then raises the right event and looks for the pause that
// follows.
TEST_F(TutorialTest, EveryStepOfTheOrderEndsOnItsGestureThenTheFinishPopupEndsIt) {
  OpenModel();
  Tutorial().StartTutorial();
  EXPECT_FALSE(Shown(Tutorial().notificationPopup));
  struct Expected {
    TutorialStep step;
    const char* instruction;
    int aniIndex;
    engine::Event<>* completion;
  };
  // The animation index is not the position in this table: Rotate comes last but plays animation
  // 0, while Zoom comes first and plays 1. The instructions are the English touch wording.
  const Expected steps[] = {
      {TutorialStep::Zoom, "Pinch to zoom", 1, &CameraMovement::CompleteZoomTutorial},
      {TutorialStep::MoveCam, "Swipe with two fingers to move the camera", 2,
       &CameraMovement::CompleteMoveCamTutorial},
      {TutorialStep::Paint, "Hold and drag to paint", 3, &PlayerController::CompletePaintTutorial},
      {TutorialStep::Rotate, "Swipe to rotate the camera", 0, &CameraMovement::CompleteRotateTutorial},
  };
  // The wrong gesture is the following entry, wrapping round: during Zoom (i = 0) it is MoveCam's
  // event, and during Rotate (i = 3) it is (3 + 1) % 4 = 0, Zoom's event, which was already raised
  // once.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Expected& e = steps[i];
    SCOPED_TRACE(e.instruction);
    ASSERT_TRUE(WaitForStep(e.step));
    EXPECT_EQ(Tutorial().instructionText->GetText(), e.instruction);
    EXPECT_TRUE(Shown(Tutorial().instructionBoard));
    EXPECT_TRUE(Shown(Tutorial().animationContainer));
    EXPECT_EQ(Tutorial().animator->GetInteger(TutorialManager::ANI_INDEX), e.aniIndex);
    Step(10);
    EXPECT_EQ(StepNow(), e.step) << "a step waits for its own gesture";
    // Another step's gesture does not end this one.
    steps[(i + 1) % std::size(steps)].completion->Raise();
    Step(2);
    EXPECT_EQ(StepNow(), e.step);
    e.completion->Raise();
    Step(2);
    // Rotate has no pause after it: the finish popup comes straight away and is checked below the
    // loop.
    if (i + 1 < std::size(steps)) {
      // The scene pauses between the gestures, with the panel hidden.
      EXPECT_EQ(StepNow(), TutorialStep::Waiting);
      EXPECT_FALSE(Shown(Tutorial().instructionBoard));
      EXPECT_FALSE(Shown(Tutorial().animationContainer));
    }
  }
  const int length = static_cast<int>(Tutorial().tutorialOrderList.size());
  EXPECT_EQ(Stored().GetInt(STEP_KEY, -1), length);
  // Waiting stands for the welcome popup, for a pause and for the finish popup alike, so the
  // visible objects have to tell which one it is.
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
  EXPECT_TRUE(Shown(Tutorial().notificationPopupFinish));
  EXPECT_TRUE(Shown(Tutorial().finishTutorialBtn));
  EXPECT_FALSE(Shown(Tutorial().startTutorialBtn));
  EXPECT_EQ(Tutorial().notificationTextFinish->GetText(), "Well done! You have completed the tutorial!");
  Step(60);
  EXPECT_TRUE(Shown(Tutorial().notificationPopupFinish)) << "the finish popup waits for its control";

  Tutorial().EndTutorial();
  EXPECT_EQ(StepNow(), TutorialStep::Done);
  EXPECT_FALSE(Shown(Tutorial().container));
  EXPECT_TRUE(Shown(Tutorial().gameplayUI));
  // The stored step still equals the list's length, and that is what makes this check end in Done
  // instead of showing the welcome popup.
  LoadAgain();
  EXPECT_EQ(StepNow(), TutorialStep::Done) << "a finished tutorial is not offered again";
}

TEST_F(TutorialTest, SkipStoresTheEndAndResetBringsItBackAtTheNextLoad) {
  OpenModel();
  Tutorial().StartTutorial();
  ASSERT_TRUE(WaitForStep(TutorialStep::Zoom));
  // Skips from inside a pause on purpose: that is when a delayed move to the next step is pending
  // and could bring the tutorial back after Done.
  CameraMovement::CompleteZoomTutorial.Raise();
  Step(2);
  ASSERT_EQ(StepNow(), TutorialStep::Waiting);  // the pause after the zoom step
  Tutorial().Skip();
  EXPECT_EQ(StepNow(), TutorialStep::Done);
  EXPECT_FALSE(Shown(Tutorial().container));
  EXPECT_TRUE(Shown(Tutorial().gameplayUI));
  EXPECT_EQ(Stored().GetInt(STEP_KEY, -1), static_cast<int>(Tutorial().tutorialOrderList.size()));
  Step(60);
  EXPECT_EQ(StepNow(), TutorialStep::Done) << "the pause that was running does not restart the tutorial";

  LoadAgain();
  EXPECT_EQ(StepNow(), TutorialStep::Done);
  EXPECT_FALSE(Shown(Tutorial().container));

  // The reset is followed by a load because the popup is offered by the check after a load.
  // Without the reset, the load just above left the tutorial at Done.
  Tutorial().ResetTutorial();
  LoadAgain();
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
  EXPECT_TRUE(Shown(Tutorial().notificationPopup));
  EXPECT_EQ(Tutorial().currentStepIndex, 0);
}

// The hint's own Skip sits above it at the top right, outside the board: a tap there ends the
// tutorial from a step.
TEST_F(TutorialTest, TheSkipAboveTheHintEndsTheTutorialFromAStep) {
  OpenModel();
  Tutorial().StartTutorial();
  ASSERT_TRUE(WaitForStep(TutorialStep::Zoom));
  auto& ui = engine->Get<engine::ui::UiSystem>();
  // The tap has to travel through the UI to reach the button, unlike the test above, which calls
  // Skip() directly.
  ui.routeInput = true;
  engine::SceneObject* skip = Tutorial().instructionBoard->Find("SkipBtn");
  ASSERT_NE(skip, nullptr);
  ASSERT_TRUE(skip->ActiveInHierarchy());
  // The rect is in the button's own units; the matrix takes its centre to screen pixels. The w of
  // 1 lets the matrix's translation apply, and the vec2 keeps only x and y.
  const glm::vec2 centre(ui.ScreenMatrixOf(skip) * glm::vec4(ui.LocalRectOf(skip).Center(), 0, 1));
  engine::ScriptedInput finger(*engine);
  finger.Tap(0, centre);
  Step();
  EXPECT_EQ(StepNow(), TutorialStep::Done);
  EXPECT_FALSE(Shown(Tutorial().container));
  EXPECT_TRUE(Shown(Tutorial().gameplayUI));
}

TEST_F(TutorialTest, AnInterruptedTutorialResumesAtTheStoredStep) {
  // Closed during the pan step on an earlier run.
  Stored().SetInt(FIRST_KEY, 1);
  // Index 2 is MoveCam, after Zoom at 0 and the pause at 1. FIRST_KEY is set as well, or the first
  // check would put the step back to 0.
  Stored().SetInt(STEP_KEY, 2);
  OpenModel();
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
  EXPECT_TRUE(Shown(Tutorial().notificationPopup));
  Tutorial().StartTutorial();
  EXPECT_TRUE(WaitForStep(TutorialStep::MoveCam));

  // Back to the gallery mid-step and another model: the welcome popup again, one step running.
  LoadAgain();
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
  // The gesture arrives after the load has stopped its step. If the old step were still listening,
  // the index would move past 2 and the next start would skip MoveCam.
  CameraMovement::CompleteMoveCamTutorial.Raise();
  Step(2);
  EXPECT_EQ(Tutorial().currentStepIndex, 2) << "the stopped step did not advance";
  Tutorial().StartTutorial();
  EXPECT_TRUE(WaitForStep(TutorialStep::MoveCam));
}

TEST_F(TutorialTest, LeavingTheModelTakesTheOverlayOffTheGallery) {
  OpenModel();
  ASSERT_TRUE(Shown(Tutorial().notificationPopup));
  // Leaves while the welcome popup is still open, so the overlay has to go without any of its own
  // controls being pressed.
  Player().HandleBackBtn();
  ASSERT_TRUE(StepUntil([] { return Screens().selectionUi->ActiveSelf(); }));
  Step(2);
  EXPECT_FALSE(Shown(Tutorial().container));
  ASSERT_TRUE(OpenFromGallery(CharacterSelectManager::ALL_LIST_KEY, 1));
  Step(3);
  EXPECT_TRUE(Shown(Tutorial().notificationPopup));
  EXPECT_EQ(StepNow(), TutorialStep::Waiting);
}

TEST_F(TutorialTest, ADamagedStoredStepStartsOverInsteadOfAddressingNoStep) {
  Stored().SetInt(FIRST_KEY, 1);
  // With FIRST_KEY at 1 the return to 0 cannot come from the first-start path; it has to come from
  // rejecting an index outside the list.
  Stored().SetInt(STEP_KEY, -3);
  OpenModel();
  EXPECT_EQ(Tutorial().currentStepIndex, 0);
  Tutorial().StartTutorial();
  EXPECT_TRUE(WaitForStep(TutorialStep::Zoom));
}

TEST_F(TutorialTest, GestureStepsNameTheMouseGestureWhileTheMouseIsInUse) {
  auto& input = engine->Get<engine::Input>();
  auto& phrases = engine->Get<engine::Localization>();
  OpenModel();
  Tutorial().StartTutorial();
  ASSERT_TRUE(WaitForStep(TutorialStep::Zoom));
  EXPECT_EQ(Tutorial().instructionText->GetText(), "Pinch to zoom");
  // The device change reaches the label during the next frame, hence the Step() before the text is
  // read.
  input.PushPointerDevice(engine::PointerDevice::Mouse);
  Step();
  EXPECT_EQ(Tutorial().instructionText->GetText(), "Scroll to zoom") << "the running step follows the device";
  input.PushPointerDevice(engine::PointerDevice::Touch);
  Step();
  EXPECT_EQ(Tutorial().instructionText->GetText(), "Pinch to zoom");

  // In another language, from the start of the step; the paint step is the same for both.
  ASSERT_TRUE(phrases.SetCurrentLanguage("German"));
  // Pushed before the zoom step ends, so that MoveCam begins with the mouse already in use instead
  // of switching midway.
  input.PushPointerDevice(engine::PointerDevice::Mouse);
  CameraMovement::CompleteZoomTutorial.Raise();
  ASSERT_TRUE(WaitForStep(TutorialStep::MoveCam));
  EXPECT_EQ(Tutorial().instructionText->GetText(), phrases.GetTranslation("Tutorial/moveCamMessageMouse"));
  // If both phrases had the same translation, the check above would pass even with the touch
  // wording on screen.
  EXPECT_NE(phrases.GetTranslation("Tutorial/moveCamMessageMouse"), phrases.GetTranslation("Tutorial/moveCamMessage"));
  CameraMovement::CompleteMoveCamTutorial.Raise();
  ASSERT_TRUE(WaitForStep(TutorialStep::Paint));
  EXPECT_EQ(Tutorial().instructionText->GetText(), phrases.GetTranslation("Tutorial/paintMessage"));
  PlayerController::CompletePaintTutorial.Raise();
  ASSERT_TRUE(WaitForStep(TutorialStep::Rotate));
  EXPECT_EQ(Tutorial().instructionText->GetText(), phrases.GetTranslation("Tutorial/rotateMessageMouse"));
}

TEST_F(TutorialTest, ThePaintDemonstrationHoldsOnACubeThatAPressThereWouldPaint) {
  OpenModel();
  Tutorial().StartTutorial();
  ASSERT_TRUE(WaitForStep(TutorialStep::Zoom));
  CameraMovement::CompleteZoomTutorial.Raise();
  ASSERT_TRUE(WaitForStep(TutorialStep::MoveCam));
  CameraMovement::CompleteMoveCamTutorial.Raise();
  ASSERT_TRUE(WaitForStep(TutorialStep::Paint));
  Step();
  // Where the finger goes down: the centre of the finger while the demonstration starts.
  auto& ui = engine->Get<engine::ui::UiSystem>();
  // The animator sits on the finger picture itself, so its owner's rect is where the demonstration
  // points.
  engine::SceneObject* finger = Tutorial().animator->Owner();
  const glm::vec2 centre = ui.LocalRectOf(finger).Center();
  const glm::vec2 press(ui.ScreenMatrixOf(finger) * glm::vec4(centre, 0, 1));
  engine::RaycastHit hit;
  // Casts with the reach that painting uses, so a cube too far away to be painted does not count
  // as a hit.
  ASSERT_TRUE(engine->Get<engine::Physics>().Raycast(engine::Camera::Main()->ScreenPointToRay(press), hit,
                                                     PlayerController::PAINT_RAY_DISTANCE));
  auto* cube = hit.object->GetComponent<tessera::CubeController>();
  ASSERT_NE(cube, nullptr) << hit.object->Name();
  EXPECT_FALSE(cube->hasColored);
  EXPECT_EQ(cube->Owner()->Parent(), PlayerController::Current()->currentColorObject.Get())
      << "a cube of the selected colour";
}

// The camera reading the tutorial's step; the fixture's tutorial is the real component.
class TutorialGestureTest : public camera_test::CameraFixture {
 protected:
  // The fingers go from 200 px apart (260 and 460) to 400 px (160 and 560) around a fixed middle
  // at 360, so the gesture spreads without panning. Both lift together, so that no single finger
  // stays down and reads as a drag.
  void Pinch() {
    input.DragPaths({{0, {260, 900}, {160, 900}}, {1, {460, 900}, {560, 900}}}, 5);
    input.Together([&] {
      input.Release(0);
      input.Release(1);
    });
    input.Hold(1);
  }
  // Moves 150 px sideways at a constant height, so the yaw is what should change.
  void Drag() { input.DragPath(0, {100, 1100}, {250, 1100}, 5).Release(0).Hold(1); }
};

// The pinch comes first, while the yaw is still untouched, so one starting value serves both
// halves: equal after the pinch, different after the drag.
TEST_F(TutorialGestureTest, DuringRotateTwoFingersChangeNothingAndOnlyADragCompletesTheStep) {
  tutorial->SetCurrentTutorialStep(TutorialStep::Rotate);
  const float size = Size();
  const double yaw = cam().x;
  Pinch();
  EXPECT_FLOAT_EQ(Size(), size);
  EXPECT_DOUBLE_EQ(cam().x, yaw);
  EXPECT_FALSE(tutorial->isCompleteRotate);
  EXPECT_FALSE(tutorial->isCompleteZoom);
  Drag();
  EXPECT_NE(cam().x, yaw);
  EXPECT_TRUE(tutorial->isCompleteRotate);
}

// The mirror of the Rotate test: the drag that must do nothing goes first, then the pinch that
// must change the size and complete the step.
TEST_F(TutorialGestureTest, DuringZoomOnlyThePinchWorksAndCompletesTheStep) {
  tutorial->SetCurrentTutorialStep(TutorialStep::Zoom);
  const float size = Size();
  const double yaw = cam().x;
  Drag();
  EXPECT_DOUBLE_EQ(cam().x, yaw);
  EXPECT_FALSE(tutorial->isCompleteRotate);
  Pinch();
  EXPECT_NE(Size(), size);
  EXPECT_TRUE(tutorial->isCompleteZoom);
}

}  // namespace
