// The input state: touch phases and deltas over frames, pressed/released flags, the mouse
// driven by the first touch, tap counts, axes, and the queue that never loses a quick press.
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

// What game code saw of the touches in each frame's Update.
struct Seen {
  int fingerId;
  TouchPhase phase;
  glm::vec2 position;
  glm::vec2 delta;
  float deltaTime;
  int tapCount;
};

// Copies the touches into a history during each Update, because Input itself shows only the
// current frame. Tests run one or more frames through the script or Step and then look back
// through the copies.
class TouchRecorder : public Component {
 public:
  std::vector<std::vector<Seen>> frames;

 protected:
  void Update() override {
    Input& in = GetEngine().Get<Input>();
    // Added before the loop, so a frame without touches still leaves an empty entry and positions
    // in the history count frames.
    auto& frame = frames.emplace_back();
    for (int i = 0; i < in.TouchCount(); ++i) {
      Touch t = in.GetTouch(i);
      frame.push_back({t.fingerId, t.phase, t.position, t.deltaPosition, t.deltaTime, t.tapCount});
    }
  }
};

class InputTest : public testing_support::EngineFixture {
 protected:
  InputTest() : script(*engine), input(engine->Get<Input>()) {
    recorder = scene().CreateObject("recorder")->AddComponent<TouchRecorder>();
  }
  // The touches of the n-th recorded frame counted from the end (0 = the last frame).
  const std::vector<Seen>& Back(size_t n = 0) {
    // The subtraction is unsigned, so n must be smaller than the number of recorded frames. The
    // returned reference holds only until the next frame is recorded, since growing the outer
    // vector can move its entries.
    return recorder->frames[recorder->frames.size() - 1 - n];
  }

  // Members are initialised in this order. script and input both need the engine, which the base
  // fixture has already built by then.
  ScriptedInput script;
  Input& input;
  TouchRecorder* recorder;
};

}  // namespace

TEST_F(InputTest, PressHoldDragReleaseGivesPhasesAndDeltasFrameByFrame) {
  const float dt = engine->time.FixedStep();
  script.Press(3, {100, 200});
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].fingerId, 3);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Began);
  EXPECT_EQ(Back()[0].delta, glm::vec2(0));
  EXPECT_EQ(Back()[0].tapCount, 1);

  // The argument is a number of frames, not a finger: three frames pass, and the loop looks at
  // each of them.
  script.Hold(3);
  for (size_t n = 0; n < 3; ++n) {
    ASSERT_EQ(Back(n).size(), 1u);
    EXPECT_EQ(Back(n)[0].phase, TouchPhase::Stationary) << "a held finger stays Stationary";
    EXPECT_EQ(Back(n)[0].delta, glm::vec2(0));
  }

  // The way of (40, -20) is split evenly over four frames, which gives (10, -5) in each and ends
  // exactly on the target.
  script.DragPath(3, {100, 200}, {140, 180}, 4);
  for (size_t n = 0; n < 4; ++n) {
    ASSERT_EQ(Back(n).size(), 1u);
    EXPECT_EQ(Back(n)[0].phase, TouchPhase::Moved);
    EXPECT_EQ(Back(n)[0].delta, glm::vec2(10, -5));
    EXPECT_FLOAT_EQ(Back(n)[0].deltaTime, dt);
  }
  EXPECT_EQ(Back()[0].position, glm::vec2(140, 180));

  script.Hold();
  EXPECT_EQ(Back()[0].phase, TouchPhase::Stationary) << "no move since the last frame";

  // The lifted finger stays in the list for one more frame, at its last position, so that game
  // code can react to the end. The two frames after it are empty.
  script.Release(3);
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(Back()[0].position, glm::vec2(140, 180));
  script.Hold(2);
  EXPECT_TRUE(Back(1).empty()) << "Ended is seen exactly once";
  EXPECT_TRUE(Back(0).empty());
}

TEST_F(InputTest, TwoFingersKeepTheOrderTheyBeganIn) {
  // Outside Together each of these calls runs a frame of its own; inside it both presses land in
  // the same one. The touches are listed in the order they began, so 7 comes before 2.
  script.Together([&] {
    script.Press(7, {10, 10});
    script.Press(2, {300, 300});
  });
  ASSERT_EQ(Back().size(), 2u);
  EXPECT_EQ(Back()[0].fingerId, 7);
  EXPECT_EQ(Back()[1].fingerId, 2);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Began);
  EXPECT_EQ(Back()[1].phase, TouchPhase::Began);

  // Pinch: both move apart in the same frames.
  script.DragPaths({{7, {10, 10}, {0, 0}}, {2, {300, 300}, {310, 310}}}, 2);
  // Each finger travels 10 units on both axes in two frames, hence 5 per frame in opposite
  // directions.
  EXPECT_EQ(Back()[0].delta, glm::vec2(-5, -5));
  EXPECT_EQ(Back()[1].delta, glm::vec2(5, 5));

  // While finger 7 reports Ended it keeps index 0. Finger 2 moves up only in the following frame.
  script.Release(7);
  ASSERT_EQ(Back().size(), 2u);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Ended);
  EXPECT_EQ(Back()[1].phase, TouchPhase::Stationary);
  script.Hold();
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].fingerId, 2) << "the remaining finger moves up to index 0";
}

// All events are queued before the first Step. A frame takes events in order and stops at one that
// would hide a change already made in it; that event and all behind it wait. So Began and Moved
// share frame 1, Ended and the button press share frame 2, the button release comes in frame 3,
// and frame 4 is quiet.
TEST_F(InputTest, ATapShorterThanAFrameIsStillSeenBeganThenEnded) {
  input.PushTouch(0, {50, 50}, TouchPhase::Began);
  input.PushTouch(0, {52, 50}, TouchPhase::Moved);
  input.PushTouch(0, {52, 50}, TouchPhase::Ended);
  input.PushMouseButton(0, true);
  input.PushMouseButton(0, false);
  // Otherwise the touch would drive button 0 too and mix with the mouse events pushed above.
  input.simulateMouseWithTouches = false;
  Step();
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Began);
  // The move was merged into the first frame: the position is already the new one, but the phase
  // remains Began so that the start is not lost.
  EXPECT_EQ(Back()[0].position, glm::vec2(52, 50));
  EXPECT_FALSE(input.GetMouseButtonDown(0)) << "waits behind the touch, in order";
  Step();
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Ended);
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_FALSE(input.GetMouseButtonUp(0));
  Step();
  EXPECT_TRUE(Back().empty());
  EXPECT_FALSE(input.GetMouseButtonDown(0));
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  EXPECT_FALSE(input.GetMouseButton(0));
  Step();
  EXPECT_FALSE(input.GetMouseButtonUp(0));
  EXPECT_EQ(input.PendingEventCount(), 0u);
}

TEST_F(InputTest, MouseButtonsAndKeysFlagTransitionsForExactlyOneFrame) {
  struct Frame {
    bool held, down, up;
  };
  std::vector<Frame> mouse, key;
  // Reads the state after a frame has run; the flags keep their values until the next frame
  // begins.
  auto sample = [&] {
    mouse.push_back(
        {input.GetMouseButton(2), input.GetMouseButtonDown(2), input.GetMouseButtonUp(2)});
    key.push_back(
        {input.GetKey(Key::Escape), input.GetKeyDown(Key::Escape), input.GetKeyUp(Key::Escape)});
  };
  script.Together([&] {
    script.MousePress({5, 5}, 2);
    script.KeyDown(Key::Escape);
  });
  sample();
  script.Hold();
  sample();
  script.Together([&] {
    script.MouseRelease(2);
    script.KeyUp(Key::Escape);
  });
  sample();
  script.Hold();
  sample();
  for (auto* frames : {&mouse, &key}) {
    ASSERT_EQ(frames->size(), 4u);
    // Rows are the frames of press, hold, release and rest; columns are held, down and up. In the
    // release frame held is already false while up is true.
    const bool want[4][3] = {
        {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false}};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ((*frames)[i].held, want[i][0]) << "frame " << i;
      EXPECT_EQ((*frames)[i].down, want[i][1]) << "frame " << i;
      EXPECT_EQ((*frames)[i].up, want[i][2]) << "frame " << i;
    }
  }
  // Button numbers out of range and the Count value of the key enum read as not pressed.
  EXPECT_FALSE(input.GetMouseButton(99));
  EXPECT_FALSE(input.GetMouseButtonDown(-1));
  EXPECT_FALSE(input.GetKey(Key::Count));
}

TEST_F(InputTest, MouseAxesSumTheMotionOfOneFrame) {
  // The second argument is the motion, and motions add up: (10, 10) + (30, -10) = (40, 0). The
  // position is simply that of the last event. The two scroll steps give 1 + 2 = 3.
  input.PushMouseMove({10, 10}, {10, 10});
  input.PushMouseMove({40, 0}, {30, -10});
  input.PushScroll(1);
  input.PushScroll(2);
  Step();
  EXPECT_EQ(input.MousePosition(), glm::vec2(40, 0));
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 40 * input.mouseAxisScale);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 0);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 3 * input.scrollAxisScale);
  Step();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0) << "motion is per frame";
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0);
  EXPECT_EQ(input.MousePosition(), glm::vec2(40, 0));

  // Asked twice on purpose: the count below must still find a single warning.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Z"), 0);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Z"), 0);
  size_t warnings = 0;
  // The comparison adds 1 for an entry that names the axis and 0 for any other.
  for (const auto& e : logs.Entries()) warnings += e.text.find("Mouse Z") != std::string::npos;
  EXPECT_EQ(warnings, 1u) << "an unknown axis is reported once";
}

TEST_F(InputTest, FirstTouchDrivesTheLeftButtonAndPointer) {
  script.Press(4, {20, 30});
  EXPECT_TRUE(input.GetMouseButtonDown(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(20, 30));
  script.Press(5, {200, 300});
  EXPECT_EQ(input.MousePosition(), glm::vec2(20, 30)) << "a second finger is not the pointer";
  script.MoveTo(4, {25, 35});
  EXPECT_TRUE(input.GetMouseButton(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(25, 35));
  // Lifting the second finger must not release the button, which belongs to finger 4.
  script.Release(5);
  EXPECT_TRUE(input.GetMouseButton(0));
  script.Release(4);
  EXPECT_TRUE(input.GetMouseButtonUp(0));

  // Lifting the first finger while another stays: the other does not take over the pointer.
  script.Together([&] {
    script.Press(1, {1, 1});
    script.Press(2, {2, 2});
  });
  script.Release(1);
  EXPECT_TRUE(input.GetMouseButtonUp(0));
  script.MoveTo(2, {9, 9});
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_EQ(input.MousePosition(), glm::vec2(1, 1));
  script.Release(2);

  // With the simulation off, a touch is still tracked but leaves the mouse button alone.
  input.simulateMouseWithTouches = false;
  script.Press(6, {50, 50});
  EXPECT_FALSE(input.GetMouseButton(0));
  EXPECT_EQ(input.TouchCount(), 1);
}

// A press counts as a further tap only if it is near the previous tap in both place and time. 10
// units away gives 2, and about 200 units away starts again at 1. The last press repeats the
// position of the tap before it, so only the half second of waiting can reset the count.
TEST_F(InputTest, QuickTapsNearbyCountUp) {
  script.Tap(0, {100, 100});
  script.Press(0, {110, 100});
  EXPECT_EQ(Back()[0].tapCount, 2);
  script.Release(0);
  script.Press(1, {300, 100});
  EXPECT_EQ(Back()[0].tapCount, 1) << "too far from the previous tap";
  script.Release(1).HoldSeconds(0.5);
  script.Press(1, {300, 100});
  EXPECT_EQ(Back()[0].tapCount, 1) << "too late after the previous tap";
}

TEST_F(InputTest, ABeginOnATrackedFingerEndsTheOldTouchFirst) {
  script.Press(0, {10, 10});
  script.Press(0, {90, 90});  // the platform lost the end of the first touch
  ASSERT_EQ(Back().size(), 1u);
  // One finger cannot show two phases in a frame, so the old touch is cancelled in this one and
  // the new Began waits for the next. The simulated button follows: up here, down again a frame
  // later.
  EXPECT_EQ(Back()[0].phase, TouchPhase::Canceled);
  EXPECT_FALSE(input.GetMouseButton(0));
  script.Hold();
  ASSERT_EQ(Back().size(), 1u);
  EXPECT_EQ(Back()[0].phase, TouchPhase::Began);
  EXPECT_EQ(Back()[0].position, glm::vec2(90, 90));
  EXPECT_TRUE(input.GetMouseButtonDown(0));

  // A move of a finger never seen to begin starts a touch; an unknown end is ignored.
  input.PushTouch(8, {1, 1}, TouchPhase::Moved);
  input.PushTouch(9, {1, 1}, TouchPhase::Ended);
  Step();
  // These are finger 0, still down from before, and finger 8. The stray end of finger 9 has added
  // nothing.
  ASSERT_EQ(Back().size(), 2u);
  EXPECT_EQ(Back()[1].fingerId, 8);
  EXPECT_EQ(Back()[1].phase, TouchPhase::Began);
}

TEST_F(InputTest, ReadsOutsideTheStateAreSafe) {
  // No touch is down, so every index is out of range and yields a touch with finger -1, while the
  // lookup by finger gives a null pointer.
  EXPECT_EQ(input.GetTouch(0).fingerId, -1);
  EXPECT_EQ(input.GetTouch(-1).fingerId, -1);
  EXPECT_EQ(input.FindTouch(0), nullptr);
  // Without a callback installed, no point counts as over the UI.
  EXPECT_FALSE(input.IsPointerOverUi({1, 1}));
  input.pointerOverUi = [](glm::vec2 p) { return p.y > 1000; };
  EXPECT_TRUE(input.IsPointerOverUi({0, 1100}));
  EXPECT_FALSE(input.IsPointerOverUi());
}

// The new size waits for the frame boundary, so code running within one frame sees a single size
// throughout.
TEST_F(InputTest, ScreenSizeChangesAtTheNextFrame) {
  const glm::vec2 before = input.ScreenSize();
  input.SetScreenSize({1080, 1920});
  EXPECT_EQ(input.ScreenSize(), before);
  Step();
  EXPECT_EQ(input.ScreenSize(), glm::vec2(1080, 1920));
}

// Touch is the value before any event. Script calls run a frame and so show their effect at once,
// whereas the bare push near the end stays queued until Step.
TEST_F(InputTest, ThePointerDeviceChangesInOrderWithTheEvents) {
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Touch);
  script.MouseMoveTo({10, 10});
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Mouse);
  script.Tap(0, {50, 50});
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Touch);
  script.Scroll(1);
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Mouse);
  input.PushPointerDevice(PointerDevice::Touch);
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Mouse) << "applied with the next frame";
  Step();
  EXPECT_EQ(input.LastPointerDevice(), PointerDevice::Touch);
}

TEST_F(InputTest, TogetherRefusesMultiFrameActions) {
  const auto frame = engine->time.frameCount;
  script.Together([&] { script.Hold(5); });
  // Five frames were asked for, but only the one that Together itself runs goes by; the refusal is
  // logged as an error.
  EXPECT_EQ(engine->time.frameCount, frame + 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "Together"));
}
