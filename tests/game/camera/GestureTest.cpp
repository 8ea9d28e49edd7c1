// Touch and mouse gestures: which touches the camera takes, drag rotation, pinch, pan (and the
// finger it follows), double tap, the hold that hands a touch to painting, the tutorial's limits
// and its completion events.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CameraFixture.h"
#include "engine/device/DeviceServices.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/Display.h"
#include "engine/ui/UiSystem.h"
#include "game/model/NumberMaterials.h"

using namespace tessera;
using camera_test::CameraFixture;
using camera_test::Near;
using engine::ScriptedInput;

namespace {

// Far from the model: touches here hit nothing.
constexpr glm::vec2 EMPTY{100, 1100};

// Shared base for the gesture tests below. The helpers play whole gestures through the scripted
// input and end with a frame in which no finger is listed, so the camera has finished with one
// gesture before a test reads its state or starts another.
class GestureTest : public CameraFixture {
 protected:
  // Counts over the whole device record, so the result is a running total for the test and not the
  // number since the last call.
  int Vibrations() {
    int n = 0;
    for (const auto& r : engine->Get<engine::DeviceServices>().record) n += r == "vibrate" ? 1 : 0;
    return n;
  }

  // The gestures the tutorial table speaks of, each ending with every finger lifted.
  void Drag() {
    // 150 pixels in 5 steps is 30 pixels a frame, well clear of the 5 pixels a frame that is too
    // slow to turn the camera.
    input.DragPath(0, EMPTY, EMPTY + glm::vec2(150, 0), 5).Release(0).Hold(1);
  }
  void Pinch() {
    // The fingers go from 200 to 400 pixels apart while their midpoint stays at x = 360, so the
    // gesture has a spread but no travel of its centre.
    input.DragPaths({{0, {260, 900}, {160, 900}}, {1, {460, 900}, {560, 900}}}, 5);
    // Both lifts go into one frame. Lifted one after the other, they would leave a frame with a
    // single finger down, which is a different gesture.
    input.Together([&] {
      input.Release(0);
      input.Release(1);
    });
    input.Hold(1);
  }
  void Pan() {
    // Both fingers move by the same (60, 60), so they stay 200 pixels apart and there is no spread
    // to read as a zoom.
    input.DragPaths({{0, {260, 900}, {320, 960}}, {1, {460, 900}, {520, 960}}}, 6);
    input.Together([&] {
      input.Release(0);
      input.Release(1);
    });
    input.Hold(1);
  }
  // Two taps whose releases are `seconds` apart (a tap is a press frame and a release frame).
  void Taps(float seconds, glm::vec2 at = EMPTY) {
    input.Tap(0, at);
    // Frames are counted at 30 a second, and two are taken off because the second tap's own press
    // and release frames also lie between the two releases. For 0.2 seconds that is 6 - 2 = 4
    // frames of waiting. A gap under two frames would make the count negative.
    input.Hold(static_cast<int>(std::lround(seconds * 30)) - 2);
    input.Tap(0, at);
    input.Hold(1);
  }

  // Holds the zoom events in the order they were raised, so one comparison checks both their
  // number and their order. It is declared before the connections whose handlers write to it, so
  // it is built before them and destroyed after them.
  std::vector<std::string> events;
  engine::Connection zoomIn = CameraMovement::ZoomIn.Connect([this] { events.push_back("in"); });
  engine::Connection zoomOut = CameraMovement::ZoomOut.Connect([this] { events.push_back("out"); });
};

}  // namespace

TEST_F(GestureTest, OneFingerDragTurnsByPointerTravelTimesSpeedTimesFrameTime) {
  input.DragPath(0, EMPTY, EMPTY + glm::vec2(100, 0), 5);
  // Dt() is the time of a single frame although the drag lasts five: 5 frames of 20 pixels, each
  // multiplied by speed and frame time, add up to 100 * speed * Dt(). The turn therefore depends
  // on the distance dragged and not on the number of steps.
  EXPECT_NEAR(cam().x, 45 + 100 * gm->rotateXSpeed * Dt(), 1e-3);
  EXPECT_NEAR(cam().y, 20, 1e-9);
  input.DragPath(0, EMPTY + glm::vec2(100, 0), EMPTY + glm::vec2(100, 60), 3);
  EXPECT_NEAR(cam().y, 20 - 60 * gm->rotateYSpeed * Dt(), 1e-3) << "dragging up lowers the pitch";
  EXPECT_TRUE(cam().isRotating);
  // The rig follows the angles.
  const glm::quat expected = engine::QuatFromEuler(
      glm::vec3(static_cast<float>(cam().y), static_cast<float>(cam().x), 0));
  EXPECT_TRUE(Near(camTransform().Forward(), expected * glm::vec3(0, 0, 1)));
}

TEST_F(GestureTest, DragsPastTheVerticalStopAtExactly90) {
  // Dragging down raises the pitch from 20. The exact comparison with 90 needs a clamp, since
  // summed steps would not land on it. The drag back up starts from 90, so its 1150 pixels have to
  // cover 180 degrees to reach the other limit.
  input.DragPath(0, {100, 1200}, {100, 100}, 10);
  EXPECT_DOUBLE_EQ(cam().y, 90);
  input.Release(0).Hold(1);
  input.DragPath(0, {100, 100}, {100, 1250}, 10);
  EXPECT_DOUBLE_EQ(cam().y, -90);
}

TEST_F(GestureTest, SlowDragsAndTheMouseAloneDoNotTurn) {
  input.DragPath(0, EMPTY, EMPTY + glm::vec2(50, 0), 10);  // 5 pixels a frame
  input.Release(0).Hold(1);
  EXPECT_DOUBLE_EQ(cam().x, 45);
  // The mouse covers 40 pixels a frame, faster than the finger drags that do turn the camera, so
  // slowness cannot be the reason why nothing happens here.
  input.MouseDragPath(EMPTY, EMPTY + glm::vec2(200, 0), 5);
  input.MouseRelease();
  EXPECT_DOUBLE_EQ(cam().x, 45);
}

TEST_F(GestureTest, PinchZoomsWithinRangeAndRaisesTheEventsOncePerCrossing) {
  // Spreading 40 pixels a frame: 0.4 off the size per frame, down to the minimum.
  const glm::vec3 between = view().ScreenToWorldPoint(glm::vec3(360, 900, 10));
  // 200 pixels per finger in 10 frames asks for 4.0 off the size in total, more than the range
  // allows, so the last frames push against the minimum.
  input.DragPaths({{0, {260, 900}, {60, 900}}, {1, {460, 900}, {660, 900}}}, 10);
  EXPECT_FLOAT_EQ(Size(), gm->minZoom);
  EXPECT_TRUE(cam().isZoom);
  // The fingers were not lifted, so this is the same touch closing from 600 to 40 pixels apart. It
  // crosses the reading size once in each direction, which is why exactly one "in" and one "out"
  // are expected.
  input.DragPaths({{0, {60, 900}, {340, 900}}, {1, {660, 900}, {380, 900}}}, 14);
  EXPECT_FLOAT_EQ(Size(), gm->maxZoom);
  input.Hold(1);
  EXPECT_EQ(events, (std::vector<std::string>{"in", "out"}));
  // No turn along the way, and what was between the fingers is still there.
  EXPECT_DOUBLE_EQ(cam().x, 45);
  // Checked after both limits were hit: frames in which the size can no longer change must not
  // shift the camera either, or this point would creep away from the pinch centre.
  EXPECT_TRUE(Near(glm::vec3(ScreenOf(between), 0), glm::vec3(360, 900, 0), 0.05f));
}

TEST_F(GestureTest, ZoomKeepsTheWorldPointUnderThePinchCentre) {
  struct Case {
    const char* name;
    glm::vec2 centre;
    float spread;  // pixels each finger moves outward per frame; negative closes
  };
  const Case cases[] = {
      {"spreading above the middle", {360, 900}, 10},
      {"spreading near a corner", {150, 1100}, 8},
      {"closing low on the screen", {500, 300}, -8},
  };
  for (const Case& c : cases) {
    // Each case starts again from the same view, then from size 1.5, which leaves room to zoom
    // both ways.
    cam().ResetTransform();
    view().SetOrthographicSize(1.5f);
    const glm::vec3 under = view().ScreenToWorldPoint(glm::vec3(c.centre, 10));
    const glm::vec2 half(100, 0);
    // Six frames of travel, chosen so that the fingers stay on the screen and do not cross. Near
    // the corner the left finger goes from x = 50 to 50 - 48 = 2; in the closing case the gap
    // shrinks from 200 to 104 pixels.
    const glm::vec2 travel(c.spread * 6, 0);
    input.DragPaths({{0, c.centre - half, c.centre - half - travel}, {1, c.centre + half, c.centre + half + travel}}, 6);
    EXPECT_NE(Size(), 1.5f) << c.name;
    EXPECT_TRUE(Near(glm::vec3(ScreenOf(under), 0), glm::vec3(c.centre, 0), 0.05f)) << c.name;
    input.Together([&] {
      input.Release(0);
      input.Release(1);
    });
    input.Hold(1);
  }
}

TEST_F(GestureTest, ParallelFingersPanKeepingThePointUnderTheSecondFinger) {
  const glm::vec3 grabbed = view().ScreenToWorldPoint(glm::vec3(460, 900, 10));
  input.DragPaths({{0, {260, 900}, {320, 990}}, {1, {460, 900}, {520, 990}}}, 6);
  EXPECT_TRUE(cam().isPaning);
  EXPECT_FALSE(cam().isZoom);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  const glm::vec3 now = view().WorldToScreenPoint(grabbed);
  EXPECT_NEAR(now.x, 520, 0.01f);
  EXPECT_NEAR(now.y, 990, 0.01f);
  EXPECT_NEAR(now.z, 10, 1e-4f) << "a pan moves the camera across its view, not along it";
  EXPECT_DOUBLE_EQ(cam().x, 45);

  // Another finger takes the first one's place: the input now lists the followed finger first,
  // and the pan keeps following it.
  input.Release(0);
  // The new finger lands exactly where the first one left off, so the positions are the same as
  // before and just the finger ids and their order differ.
  input.Press(2, {320, 990});
  input.DragPaths({{1, {520, 990}, {580, 1040}}, {2, {320, 990}, {380, 1040}}}, 5);
  EXPECT_FALSE(cam().isZoom);
  // Still the point grabbed at the very start, so a jump during the change of fingers would show
  // up here. The target is the sum of both drags: 460 + 60 + 60 = 580 and 900 + 90 + 50 = 1040.
  const glm::vec3 later = view().WorldToScreenPoint(grabbed);
  EXPECT_NEAR(later.x, 580, 0.01f);
  EXPECT_NEAR(later.y, 1040, 0.01f);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
}

TEST_F(GestureTest, APanWithoutTheFollowedFingerStaysPut) {
  input.DragPaths({{0, {260, 900}, {280, 920}}, {1, {460, 900}, {480, 920}}}, 2);
  const glm::vec3 before = camTransform().Position();
  // The followed finger goes and another lands in its place: there is nothing to follow.
  input.Release(1);
  // Finger 3 lands on the spot finger 1 left, so only its id tells them apart. A pan that went by
  // position or by place in the list would carry on and move the camera.
  input.Press(3, {480, 920});
  input.DragPaths({{0, {280, 920}, {330, 970}}, {3, {480, 920}, {530, 970}}}, 5);
  EXPECT_FALSE(cam().isZoom);
  EXPECT_TRUE(Near(camTransform().Position(), before, 1e-5f));
}

TEST_F(GestureTest, ThreeFingersFreezeTheCamera) {
  const glm::vec3 position = camTransform().Position();
  const glm::quat rotation = camTransform().Rotation();
  input.DragPaths({{0, {100, 900}, {300, 900}}, {1, {400, 900}, {600, 800}}, {2, {300, 300}, {320, 600}}}, 6);
  EXPECT_TRUE(Near(camTransform().Position(), position, 1e-6f));
  // The dot product of two unit quaternions is 1 when they are equal, so one number compares the
  // whole rotation.
  EXPECT_NEAR(glm::dot(camTransform().Rotation(), rotation), 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  EXPECT_FALSE(cam().isPaning || cam().isZooming || cam().isRotating);
}

TEST_F(GestureTest, DoubleTapTogglesTheReadingZoomOnlyWhenQuick) {
  Taps(0.3f);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  EXPECT_TRUE(events.empty());

  Taps(0.2f);
  EXPECT_FLOAT_EQ(Size(), gm->sizeShowNumberFace - 0.5f);
  EXPECT_EQ(events, (std::vector<std::string>{"in"}));
  // Keeps the next tap from pairing with the last one. Its release now comes 13 frames, about 0.43
  // seconds, after the previous release; without the wait it would come after 3 frames and count
  // as a double tap by itself.
  input.Hold(10);
  Taps(0.2f);
  EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
  EXPECT_EQ(events, (std::vector<std::string>{"in", "out"}));
  EXPECT_DOUBLE_EQ(cam().x, 45) << "taps do not turn";
}

TEST_F(GestureTest, DoubleTapZoomsToTheTappedPointUntilDigitsAreReadableOnThisScreen) {
  // Small cubes, as in the shipped models: the Part's fixed size would show them a few pixels wide.
  constexpr float SMALL = 0.02f;
  for (int i = 0; i < 3; ++i)
    AddCube(glm::vec3(SMALL * static_cast<float>(i), 0, 0), 0, {0, 0, -1})->GetTransform().SetLocalScale(glm::vec3(SMALL));
  const float digit = SMALL * tessera::NumberMaterials::DigitHeight(0);
  for (const glm::ivec2 screen : {glm::ivec2(720, 1280), glm::ivec2(1440, 2560)}) {
    // The display and the input each hold a screen size of their own. Both have to change
    // together, or touches and the camera's projection would disagree about where a pixel is.
    engine->Get<engine::Display>().SetSize(screen.x, screen.y);
    engine->Get<engine::Input>().SetScreenSize(glm::vec2(screen));
    cam().ResetTransform();
    events.clear();
    const glm::vec2 at = ScreenOf(glm::vec3(SMALL, 0, 0)) + glm::vec2(3, -2);
    // Taken before the taps, because the zoom moves the camera and the same pixel then shows
    // another point. The tap is a few pixels off the cube's centre, so centring on the cube
    // instead of the tapped point would be noticed.
    const glm::vec3 tapped = view().ScreenToWorldPoint(glm::vec3(at, 10));
    Taps(0.2f, at);
    // An orthographic size is half the height of the view, so 2 * Size() world units fill the
    // screen's height. For example, at size 0.5 on a screen 1280 high, a digit 0.01 units tall
    // covers 12.8 pixels. Twice the screen height gives the same pixels at twice the size, so the
    // zoom has to adapt to the screen.
    const float pixels = digit * static_cast<float>(screen.y) / (2.0f * Size());
    EXPECT_GE(pixels, cam().readableDigitPixels) << screen.y;
    EXPECT_LT(pixels, 2.0f * cam().readableDigitPixels) << screen.y << ": no closer than needed";
    EXPECT_EQ(events, (std::vector<std::string>{"in"}));
    EXPECT_TRUE(Near(glm::vec3(ScreenOf(tapped), 0), glm::vec3(glm::vec2(screen) * 0.5f, 0), 0.05f))
        << "the tapped point comes to the middle";
    input.Hold(10);
    Taps(0.2f, at);
    EXPECT_FLOAT_EQ(Size(), gm->orignalOrthographicSize);
    EXPECT_EQ(events, (std::vector<std::string>{"in", "out"}));
    // A pinch can go at least as close as reading needs.
    input.DragPaths({{0, {260, 900}, {60, 900}}, {1, {460, 900}, {660, 900}}}, 8);
    EXPECT_LE(Size(), cam().ReadingSize()) << screen.y;
    input.Together([&] {
      input.Release(0);
      input.Release(1);
    });
    input.Hold(1);
  }
  // Puts back the 720 by 1280 screen that the pixel positions in these tests are written for.
  engine->Get<engine::Display>().SetSize(720, 1280);
  engine->Get<engine::Input>().SetScreenSize(glm::vec2(720, 1280));
}

namespace {

// One touch on a cube at the origin. The first fields describe the cube and what the finger does;
// paints is the expected outcome, with the player's current colour set to 1.
struct HoldCase {
  const char* name;
  int colorIndex;
  bool painted;
  bool rendererOn;
  float moveBeforeHoldEnds;  // pixels
  bool releaseEarly;
  bool paints;
};

class HoldTest : public GestureTest, public testing::WithParamInterface<HoldCase> {};

}  // namespace

TEST_P(HoldTest, AHoldOnAPaintableCubeHandsTheTouchToPainting) {
  const HoldCase& c = GetParam();
  player->currentColorIndex = 1;
  AddCube(glm::vec3(0.0f), c.colorIndex, {0, 0, -1}, c.painted, c.rendererOn);
  const glm::vec2 at = ScreenOf(glm::vec3(0.0f));
  input.Press(0, at);
  // The move comes right after the press, while the hold time is still running.
  if (c.moveBeforeHoldEnds != 0) input.MoveTo(0, at + glm::vec2(c.moveBeforeHoldEnds, 0));
  if (c.releaseEarly) input.Release(0);
  input.HoldSeconds(0.2);
  EXPECT_EQ(PlayerController::canMove, !c.paints);
  EXPECT_EQ(cam().canTouch, !c.paints);
  EXPECT_EQ(Vibrations(), c.paints ? 1 : 0);
  // In the other rows the camera keeps the touch, so there is no painting drag to check.
  if (!c.paints) return;
  // The rest of the touch paints: the camera stays still under the dragging finger.
  const double yaw = cam().x;
  input.DragPath(0, at, at + glm::vec2(150, 0), 5);
  EXPECT_DOUBLE_EQ(cam().x, yaw);
}

// Rows after the first change one input of it, so a failing row names the condition that broke.
// The two movement rows fix the limit: 20 pixels still counts as holding still, 21 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldTest,
    testing::Values(HoldCase{"StillOnAPaintableCube", 1, false, false, 0, false, true},
                    HoldCase{"Moved20Pixels", 1, false, false, 20, false, true},
                    HoldCase{"Moved21Pixels", 1, false, false, 21, false, false},
                    HoldCase{"ReleasedBeforeTheHoldTime", 1, false, false, 0, true, false},
                    HoldCase{"CubeOfAnotherColour", 2, false, false, 0, false, false},
                    HoldCase{"PaintedCube", 1, true, false, 0, false, false},
                    HoldCase{"CubeDrawnByItsOwnRenderer", 1, false, true, 0, false, false}),
    [](const testing::TestParamInfo<HoldCase>& p) { return std::string(p.param.name); });

// The tap takes two frames, so its hold timer is still running when the second touch lands. A
// timer that checked merely that some finger is down would hand this touch to painting and
// vibrate, though it is nowhere near the cube.
TEST_F(GestureTest, AHoldTimerLeftFromAQuickTapDoesNotDecideTheNextTouch) {
  AddCube(glm::vec3(0.0f), 0, {0, 0, -1});
  input.Tap(0, ScreenOf(glm::vec3(0.0f)));
  input.Press(0, EMPTY);  // within the first tap's hold time
  input.HoldSeconds(0.2);
  EXPECT_TRUE(PlayerController::canMove);
  EXPECT_EQ(Vibrations(), 0);
}

TEST_F(GestureTest, TheHoldDuringTheRebuildStaysWithTheCamera) {
  AddCube(glm::vec3(0.0f), 0, {0, 0, -1});
  player->hasRebuild = true;
  input.Press(0, ScreenOf(glm::vec3(0.0f)));
  input.HoldSeconds(0.2);
  EXPECT_TRUE(PlayerController::canMove);
}

TEST_F(GestureTest, TouchesOverTheInterfaceOrWithTheBombArmedStartNoGesture) {
  auto* canvasObject = scene().CreateObject("Canvas");
  canvasObject->AddComponent<engine::ui::Canvas>();
  auto* bar = scene().CreateObject("Bar", canvasObject);
  bar->AddComponent<engine::ui::RectTransform>()->Pin({0.5f, 1.0f}, {720, 400}, {0, -200});
  bar->AddComponent<engine::ui::Image>();
  // Checks the bar's layout first, so that a drag that turns the camera below points to the
  // gesture code and not to a bar in the wrong place.
  ASSERT_TRUE(engine->Get<engine::ui::UiSystem>().IsPointerOverUi({360, 1200}));

  input.DragPath(0, {360, 1200}, {500, 1200}, 5).Release(0).Hold(1);
  EXPECT_DOUBLE_EQ(cam().x, 45) << "started over the bar";

  PlayerController::activeBlock = true;
  input.DragPath(0, {360, 500}, {500, 500}, 5).Release(0).Hold(1);
  EXPECT_DOUBLE_EQ(cam().x, 45) << "bomb armed";
  PlayerController::activeBlock = false;
  // The same drag as with the bomb armed, now expected to turn. It shows that the flag was what
  // stopped it, and not the bar or the drag's speed.
  input.DragPath(0, {360, 500}, {500, 500}, 5).Release(0).Hold(1);
  EXPECT_GT(cam().x, 45);
}

TEST_F(GestureTest, APanMovesTheModelWithThePointerOneToOneAtEveryZoom) {
  struct Case {
    const char* name;
    float size;
    bool mouse;
  };
  const Case cases[] = {
      {"mouse, zoomed out", 2.75f, true},  {"mouse, start view", 2.1f, true},  {"mouse, zoomed in", 0.5f, true},
      {"fingers, zoomed out", 2.75f, false}, {"fingers, start view", 2.1f, false}, {"fingers, zoomed in", 0.5f, false},
  };
  const glm::vec2 from{300, 600};
  const glm::vec2 by{100, 50};
  // World units per pixel grow with the size: 2 * 0.5 / 1280 is about 0.0008 when zoomed in, 2 *
  // 2.75 / 1280 about 0.0043 when zoomed out. A pan with a fixed factor could match the pointer at
  // one size at most, hence three sizes for both kinds of input.
  for (const Case& c : cases) {
    cam().ResetTransform();
    view().SetOrthographicSize(c.size);
    const glm::vec3 grabbed = view().ScreenToWorldPoint(glm::vec3(from, 10));
    if (c.mouse) {
      input.MouseMoveTo(from);
      input.MouseDragPath(from, from + by, 5, engine::MOUSE_BUTTON_MIDDLE);
      input.MouseRelease(engine::MOUSE_BUTTON_MIDDLE);
    } else {
      // The pan follows the second finger.
      input.DragPaths({{0, from - glm::vec2(200, 0), from - glm::vec2(200, 0) + by}, {1, from, from + by}}, 5);
      input.Together([&] {
        input.Release(0);
        input.Release(1);
      });
    }
    input.Hold(1);
    const glm::vec3 now = view().WorldToScreenPoint(grabbed);
    EXPECT_NEAR(now.x, from.x + by.x, 0.05f) << c.name;
    EXPECT_NEAR(now.y, from.y + by.y, 0.05f) << c.name;
    EXPECT_NEAR(now.z, 10, 1e-4f) << c.name << ": a pan moves across the view, not along it";
    EXPECT_FLOAT_EQ(Size(), c.size) << c.name;
    EXPECT_DOUBLE_EQ(cam().x, 45) << c.name;
  }
}

TEST_F(GestureTest, NoPanOrZoomTakesTheModelOffTheScreen) {
  // A model a little wider than a cube row, at the origin.
  for (int i = -2; i <= 2; ++i) AddCube(glm::vec3(0.25f * static_cast<float>(i), 0, 0), 0, {0, 0, -1}, true);
  // Projects the eight corners of the model's box to the screen and returns, per axis, how much
  // more of it is visible than required. The box reaches 0.5 + 0.125 = 0.625 along x: the
  // outermost cube centre plus half a cube.
  auto onScreen = [&] {
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (float ex : {-0.625f, 0.625f})
      for (float ey : {-0.125f, 0.125f})
        for (float ez : {-0.125f, 0.125f}) {
          const glm::vec2 p = ScreenOf(glm::vec3(ex, ey, ez));
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
    // Required is the model's own extent or a quarter of the screen, whichever is smaller. A model
    // 300 pixels wide needs min(300, 180) = 180. At x from 500 to 800, 220 are visible and the
    // result is 40; at 600 to 900, only 120 are, and it is -60.
    const glm::vec2 size = glm::min(hi - lo, glm::vec2(720, 1280) * 0.25f);
    return glm::min(hi, glm::vec2(720, 1280)) - glm::max(lo, glm::vec2(0.0f)) - size;
  };
  struct Case {
    const char* name;
    std::function<void()> gesture;
  };
  const Case cases[] = {
      {"a long mouse pan to the right", [&] { input.MouseDragPath({50, 600}, {5000, 600}, 40, engine::MOUSE_BUTTON_MIDDLE); }},
      {"a long mouse pan up and left", [&] { input.MouseDragPath({700, 10}, {-4000, 9000}, 40, engine::MOUSE_BUTTON_MIDDLE); }},
      {"a two-finger pan off the top",
       [&] { input.DragPaths({{0, {100, 100}, {100, 1270}}, {1, {300, 100}, {300, 1270}}}, 4); }},
      {"a pinch in at the screen's edge",
       [&] { input.DragPaths({{0, {640, 640}, {560, 640}}, {1, {715, 640}, {795, 640}}}, 10); }},
  };
  for (const Case& c : cases) {
    cam().ResetTransform();
    // Repeated without a reset, so that a small overshoot per gesture would add up and show.
    for (int repeat = 0; repeat < 3; ++repeat) {
      c.gesture();
      input.MouseRelease(engine::MOUSE_BUTTON_MIDDLE);
      // The mouse cases put no finger down, so a finger is lifted only if it is there.
      for (int f : {0, 1})
        if (input.IsDown(f)) input.Release(f);
      input.Hold(1);
      const glm::vec2 spare = onScreen();
      EXPECT_GE(spare.x, -0.5f) << c.name;
      EXPECT_GE(spare.y, -0.5f) << c.name;
    }
  }
}

namespace {

enum class Effect { None, Rotates, Zooms, Pans };

struct StepCase {
  TutorialStep step;
  Effect drag, pinch, pan, doubleTap;
};

// There is no default case, so compilers that check enum switches can point out a step added
// later; the final return covers values outside the enum.
const char* StepName(TutorialStep s) {
  switch (s) {
    case TutorialStep::Zoom: return "Zoom";
    case TutorialStep::MoveCam: return "MoveCam";
    case TutorialStep::Paint: return "Paint";
    case TutorialStep::Rotate: return "Rotate";
    case TutorialStep::Waiting: return "Waiting";
    case TutorialStep::Done: return "Done";
  }
  return "?";
}

}  // namespace

TEST_F(GestureTest, TutorialStepsAllowOnlyTheGestureBeingTaught) {
  // In the MoveCam row a pinch is expected to pan: zooming is off in that step, but the pinch's
  // second finger still travels 100 pixels and the pan follows it.
  const StepCase cases[] = {
      {TutorialStep::Done, Effect::Rotates, Effect::Zooms, Effect::Pans, Effect::Zooms},
      {TutorialStep::Zoom, Effect::None, Effect::Zooms, Effect::None, Effect::None},
      {TutorialStep::MoveCam, Effect::None, Effect::Pans, Effect::Pans, Effect::None},
      {TutorialStep::Rotate, Effect::Rotates, Effect::None, Effect::None, Effect::None},
      {TutorialStep::Paint, Effect::None, Effect::None, Effect::None, Effect::None},
      {TutorialStep::Waiting, Effect::None, Effect::None, Effect::None, Effect::None},
  };
  for (const StepCase& c : cases) {
    tutorial->SetCurrentTutorialStep(c.step);
    const std::pair<const char*, std::function<void()>> gestures[] = {
        {"drag", [&] { Drag(); }},
        {"pinch", [&] { Pinch(); }},
        {"pan", [&] { Pan(); }},
        {"double tap", [&] { Taps(0.2f); }},
    };
    // Must keep the order of the gestures array above, since one index reads both.
    const Effect expected[] = {c.drag, c.pinch, c.pan, c.doubleTap};
    for (size_t g = 0; g < std::size(gestures); ++g) {
      cam().ResetTransform();
      const glm::quat rotation = rigTransform().Rotation();
      const glm::vec3 offset = camTransform().LocalPosition();
      const float size = Size();
      gestures[g].second();
      // Later checks override earlier ones, so their order matters. Turning is read from the rig
      // and panning from the camera's offset within the rig, so a turn alone does not look like a
      // pan. The absolute value is there because a quaternion and its negative are the same
      // rotation.
      Effect seen = Effect::None;
      if (std::abs(glm::dot(rigTransform().Rotation(), rotation)) < 1 - 1e-6f) seen = Effect::Rotates;
      if (glm::length(camTransform().LocalPosition() - offset) > 1e-4f) seen = Effect::Pans;
      // A zoom also moves the camera, to keep the point under the fingers.
      if (Size() != size) seen = Effect::Zooms;
      EXPECT_EQ(seen, expected[g]) << StepName(c.step) << ": " << gestures[g].first;
    }
  }
}

TEST_F(GestureTest, AGestureThatEndsDuringItsStepCompletesItOnceWhenTheFingersAreUp) {
  struct Case {
    TutorialStep step;
    engine::Event<>* event;
    std::function<void()> gesture;  // leaves the fingers down
  };
  const Case cases[] = {
      {TutorialStep::Rotate, &CameraMovement::CompleteRotateTutorial,
       [&] { input.DragPath(0, EMPTY, EMPTY + glm::vec2(150, 0), 5); }},
      {TutorialStep::Zoom, &CameraMovement::CompleteZoomTutorial,
       [&] { input.DragPaths({{0, {260, 900}, {160, 900}}, {1, {460, 900}, {560, 900}}}, 5); }},
      {TutorialStep::MoveCam, &CameraMovement::CompleteMoveCamTutorial,
       [&] { input.DragPaths({{0, {260, 900}, {320, 960}}, {1, {460, 900}, {520, 960}}}, 5); }},
  };
  for (const Case& c : cases) {
    tutorial->SetCurrentTutorialStep(c.step);
    int raised = 0;
    // The handler refers to raised, which is declared first and so outlives the connection. Both
    // are new for each case, so counts do not carry over.
    auto connection = c.event->Connect([&] { ++raised; });
    c.gesture();
    input.Together([&] {
      input.Release(0);
      // The rotate case uses a single finger, the other two use both.
      if (input.IsDown(1)) input.Release(1);
    });
    EXPECT_EQ(raised, 0) << StepName(c.step) << ": the lifting fingers are still listed this frame";
    input.Hold(1);
    EXPECT_EQ(raised, 1) << StepName(c.step);
    // Further frames without fingers must not raise the event again, although the tutorial step
    // has not been changed.
    input.Hold(5);
    EXPECT_EQ(raised, 1) << StepName(c.step);
  }
  // Outside their steps the events stay quiet.
  tutorial->SetCurrentTutorialStep(TutorialStep::Done);
  int raised = 0;
  auto connection = CameraMovement::CompleteRotateTutorial.Connect([&] { ++raised; });
  // This drag does turn the camera, as the Done row of the step table requires, so the silence
  // comes from the step and not from a missing gesture.
  Drag();
  EXPECT_EQ(raised, 0);
}
