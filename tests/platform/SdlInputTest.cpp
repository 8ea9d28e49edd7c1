// The desktop input mapping: SDL events in, the engine's input state out, frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "platform/sdl/SdlInput.h"
#include "support/EngineFixture.h"

namespace platform_tests {
namespace {

using engine::Key;
using engine::TouchPhase;

class SdlInputTest : public testing_support::EngineFixture {
 protected:
  SdlInputTest() : mapper(*engine) {
    // A high-DPI window: 360 x 640 points, 720 x 1280 pixels.
    mapper.SetWindowSize({360, 640}, {720, 1280});
  }

  engine::Input& input() { return engine->Get<engine::Input>(); }

  // Runs one frame after handing over the events.
  void Frame(std::initializer_list<SDL_Event> events = {}) {
    for (const SDL_Event& e : events) mapper.HandleEvent(e);
    mapper.BeginFrame();
    Step();
  }

  static SDL_Event Button(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  }
  static SDL_Event Motion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    e.motion.which = which;
    return e;
  }
  static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y,
                          SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
  }
  static SDL_Event Wheel(float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.preciseY = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
  }
  static SDL_Event KeyEvent(bool down, SDL_Scancode code, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
  }

  platform::sdl::SdlInputMapper mapper;
};

TEST_F(SdlInputTest, LeftButtonIsMouseButtonAndTouchZeroInPixelsWithYUp) {
  Frame({Button(true, SDL_BUTTON_LEFT, 100, 40)});
  EXPECT_TRUE(input().GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT));
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).fingerId, 0);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input().GetTouch(0).position, glm::vec2(200, 1280 - 80));
  EXPECT_EQ(input().MousePosition(), glm::vec2(200, 1200));

  Frame({Motion(110, 30, 10, -10)});
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(input().GetTouch(0).deltaPosition, glm::vec2(20, 20));
  EXPECT_EQ(input().MouseDelta(), glm::vec2(20, 20));
  EXPECT_TRUE(input().GetMouseButton(engine::MOUSE_BUTTON_LEFT));

  Frame({Button(false, SDL_BUTTON_LEFT, 110, 30)});
  EXPECT_TRUE(input().GetMouseButtonUp(engine::MOUSE_BUTTON_LEFT));
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
  Frame();
  EXPECT_EQ(input().TouchCount(), 0);
}

// Gesture hints name what the player holds: a desktop starts with the mouse; a real finger
// switches to touch; the mouse's own fingers and the fingers' mouse events switch nothing.
TEST_F(SdlInputTest, ThePointerDeviceIsTheOneLastUsed) {
  Frame();
  EXPECT_EQ(input().LastPointerDevice(), engine::PointerDevice::Mouse);
  Frame({Finger(SDL_FINGERDOWN, 3, 0.25f, 0.75f), Button(true, SDL_BUTTON_LEFT, 90, 480, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(input().LastPointerDevice(), engine::PointerDevice::Touch);
  Frame({Finger(SDL_FINGERUP, 3, 0.25f, 0.75f), Button(false, SDL_BUTTON_LEFT, 90, 480, SDL_TOUCH_MOUSEID)});
  EXPECT_EQ(input().LastPointerDevice(), engine::PointerDevice::Touch);
  Frame({Wheel(1)});
  EXPECT_EQ(input().LastPointerDevice(), engine::PointerDevice::Mouse);
  Frame({Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
  EXPECT_EQ(input().LastPointerDevice(), engine::PointerDevice::Mouse);
}

// SDL can report one pointer twice: fingers made from the mouse, and mouse events made from
// fingers. Each must count once.
TEST_F(SdlInputTest, DuplicatesSdlMakesOfOnePointerAreCountedOnce) {
  Frame({Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), Button(true, SDL_BUTTON_LEFT, 180, 320)});
  EXPECT_EQ(input().TouchCount(), 1);
  Frame({Button(false, SDL_BUTTON_LEFT, 180, 320), Finger(SDL_FINGERUP, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)});
  Frame();

  Frame({Finger(SDL_FINGERDOWN, 3, 0.25f, 0.75f), Button(true, SDL_BUTTON_LEFT, 90, 480, SDL_TOUCH_MOUSEID)});
  ASSERT_EQ(input().TouchCount(), 1);
  EXPECT_EQ(input().GetTouch(0).position, glm::vec2(180, 320));
  // The first finger is the pointer, as on a phone.
  EXPECT_TRUE(input().GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT));
  EXPECT_EQ(input().MousePosition(), glm::vec2(180, 320));

  Frame({Finger(SDL_FINGERDOWN, 4, 0.75f, 0.75f)});
  ASSERT_EQ(input().TouchCount(), 2);
  EXPECT_EQ(input().GetTouch(1).fingerId, 1);
  Frame({Finger(SDL_FINGERUP, 3, 0.25f, 0.75f), Finger(SDL_FINGERUP, 4, 0.75f, 0.75f)});
  EXPECT_TRUE(input().GetMouseButtonUp(engine::MOUSE_BUTTON_LEFT));
}

TEST_F(SdlInputTest, MiddleOrRightDragHoldsThePanButtonAndMovesTheMouseAxes) {
  for (Uint8 button : {Uint8(SDL_BUTTON_MIDDLE), Uint8(SDL_BUTTON_RIGHT)}) {
    Frame({Button(true, button, 100, 100)});
    EXPECT_TRUE(input().GetMouseButtonDown(engine::MOUSE_BUTTON_MIDDLE)) << int(button);
    EXPECT_EQ(input().GetMouseButton(engine::MOUSE_BUTTON_RIGHT), button == SDL_BUTTON_RIGHT);
    EXPECT_EQ(input().TouchCount(), 0);  // no touch: the camera pans, it does not turn
    Frame({Motion(105, 90, 5, -10)});
    EXPECT_FLOAT_EQ(input().GetAxis("Mouse X"), 10 * input().mouseAxisScale);
    EXPECT_FLOAT_EQ(input().GetAxis("Mouse Y"), 20 * input().mouseAxisScale);
    Frame({Button(false, button, 105, 90)});
    EXPECT_TRUE(input().GetMouseButtonUp(engine::MOUSE_BUTTON_MIDDLE));
  }
}

// The wheel scrolls, and (away from the UI) plays a pinch: two fingers centred on the pointer
// whose distance grows for a wheel step away from the user and shrinks for one toward the user.
TEST_F(SdlInputTest, WheelPlaysATwoFingerPinchAroundThePointer) {
  for (float step : {1.0f, -1.0f}) {
    Frame({Motion(180, 320, 0, 0), Wheel(step)});
    EXPECT_FLOAT_EQ(input().ScrollDelta(), step);
    ASSERT_EQ(input().TouchCount(), 2);
    EXPECT_EQ(input().GetTouch(1).phase, TouchPhase::Began);
    const glm::vec2 center = (input().GetTouch(0).position + input().GetTouch(1).position) * 0.5f;
    EXPECT_NEAR(center.x, 360, 1);
    EXPECT_NEAR(center.y, 640, 1);
    EXPECT_TRUE(input().GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT));  // the pointer is pressed
    float previous = glm::distance(input().GetTouch(0).position, input().GetTouch(1).position);
    const glm::vec2 landed = input().GetTouch(0).position;
    int frames = 0;
    while (input().GetTouch(0).phase != TouchPhase::Ended && frames < 100) {
      Frame();
      ++frames;
      if (input().GetTouch(0).phase != TouchPhase::Moved) continue;
      const float distance = glm::distance(input().GetTouch(0).position, input().GetTouch(1).position);
      // Above the gesture code's pinch threshold (0.015 of the screen) every frame.
      EXPECT_GT(std::abs(distance - previous) / 720.0f, 0.015f);
      EXPECT_EQ(distance > previous, step > 0);
      previous = distance;
      // The zoom keeps what is between the fingers in place: that point stays on the pointer.
      const glm::vec2 between = (input().GetTouch(0).position + input().GetTouch(1).position) * 0.5f;
      EXPECT_NEAR(between.x, 360, 0.01f);
      EXPECT_NEAR(between.y, 640, 0.01f);
      if (frames == 3) {
        // Clear of where it landed before a press could count as a hold on a cube.
        EXPECT_GT(glm::distance(input().GetTouch(0).position, landed), 20.0f);
      }
    }
    EXPECT_EQ(frames, mapper.wheelPinch.framesPerStep + 1);
    EXPECT_EQ(input().GetTouch(1).phase, TouchPhase::Ended);
    EXPECT_TRUE(input().GetMouseButtonUp(engine::MOUSE_BUTTON_LEFT));
    Frame();
    EXPECT_EQ(input().TouchCount(), 0);
  }
}

TEST_F(SdlInputTest, WheelOverTheUiOrDuringAPressOnlyScrolls) {
  input().pointerOverUi = [](glm::vec2 p) { return p.y > 1000; };
  Frame({Motion(180, 50, 0, 0), Wheel(2)});
  Frame();
  EXPECT_EQ(input().TouchCount(), 0);

  input().pointerOverUi = nullptr;
  Frame({Button(true, SDL_BUTTON_LEFT, 180, 320), Wheel(1)});
  Frame();
  EXPECT_EQ(input().TouchCount(), 1);  // just the button's touch
}

TEST_F(SdlInputTest, KeysWithEscapeAsBackIgnoringRepeats) {
  Frame({KeyEvent(true, SDL_SCANCODE_ESCAPE)});
  EXPECT_TRUE(input().GetKeyDown(Key::Escape));
  Frame({KeyEvent(true, SDL_SCANCODE_ESCAPE, true)});
  EXPECT_FALSE(input().GetKeyDown(Key::Escape));
  EXPECT_TRUE(input().GetKey(Key::Escape));
  Frame({KeyEvent(false, SDL_SCANCODE_ESCAPE)});
  EXPECT_TRUE(input().GetKeyUp(Key::Escape));

  Frame({KeyEvent(true, SDL_SCANCODE_AC_BACK)});
  EXPECT_TRUE(input().GetKeyDown(Key::Escape));
  EXPECT_EQ(platform::sdl::KeyFromScancode(SDL_SCANCODE_Q), Key::Q);
  EXPECT_EQ(platform::sdl::KeyFromScancode(SDL_SCANCODE_0), Key::Digit0);
  EXPECT_EQ(platform::sdl::KeyFromScancode(SDL_SCANCODE_7), Key::Digit7);
  EXPECT_EQ(platform::sdl::KeyFromScancode(SDL_SCANCODE_F12), Key::F12);
}

TEST_F(SdlInputTest, LosingFocusReleasesEverythingHeld) {
  Frame({Button(true, SDL_BUTTON_LEFT, 100, 100), Button(true, SDL_BUTTON_RIGHT, 100, 100),
         KeyEvent(true, SDL_SCANCODE_SPACE), Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f)});
  ASSERT_EQ(input().TouchCount(), 2);
  mapper.ReleaseAll();
  Frame();
  EXPECT_FALSE(input().GetMouseButton(engine::MOUSE_BUTTON_LEFT));
  EXPECT_FALSE(input().GetMouseButton(engine::MOUSE_BUTTON_RIGHT));
  EXPECT_FALSE(input().GetMouseButton(engine::MOUSE_BUTTON_MIDDLE));
  EXPECT_FALSE(input().GetKey(Key::Space));
  for (int i = 0; i < input().TouchCount(); ++i) EXPECT_EQ(input().GetTouch(i).phase, TouchPhase::Canceled);
  EXPECT_EQ(mapper.PointersDown(), 0);
}

// A file dropped on the window reaches the game once, in the next frame, with its path; SDL's
// copy of the path is freed by the mapper (the sanitisers' leak check sees it otherwise).
TEST_F(SdlInputTest, ADroppedFileReachesTheGameOnceInTheNextFrame) {
  std::vector<std::string> heard;
  engine::Connection listening =
      input().fileDropped.Connect([&](const std::string& path) { heard.push_back(path); });
  const auto drop = [](Uint32 type, const char* text) {
    SDL_Event e{};
    e.type = type;
    e.drop.file = text ? SDL_strdup(text) : nullptr;
    return e;
  };
  Frame({drop(SDL_DROPBEGIN, nullptr), drop(SDL_DROPFILE, "/home/player/My Duck.obj"),
         drop(SDL_DROPTEXT, "some text"), drop(SDL_DROPFILE, "/home/player/castle.vox"),
         drop(SDL_DROPCOMPLETE, nullptr)});
  EXPECT_EQ(heard,
            (std::vector<std::string>{"/home/player/My Duck.obj", "/home/player/castle.vox"}));
  EXPECT_EQ(input().DroppedFiles(), heard);
  Frame();
  EXPECT_EQ(heard.size(), 2u);
  EXPECT_TRUE(input().DroppedFiles().empty());
}

}  // namespace
}  // namespace platform_tests
