// SdlInputMapper: SDL events into the engine's input state with the desktop mapping — the left
// mouse button is also a touch (so one-finger gestures work with a mouse), the wheel scrolls and
// plays a two-finger pinch around the pointer, middle or right drag pans through the mouse axes,
// real fingers arrive as touches, Escape (and a device's back key) is the back key. Positions
// become pixels with y up, through the window's high-DPI scale. Does not poll SDL: the frame
// loop hands it each event.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <SDL.h>
#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace platform::sdl {

struct WheelPinchOptions {
  // Frames of finger movement per wheel step (fractions of a step from touchpads add up).
  int framesPerStep = 9;
  // How far each finger moves per frame, as a fraction of the screen width: the two together
  // change their distance by twice that, above the gesture code's pinch threshold.
  float spreadPerFrame = 0.011f;
  // Distance between the fingers when a spreading pinch starts, as a fraction of the width.
  float startGap = 0.25f;
  // Each finger also moves this many pixels more per frame in the pair's first moving frames, so
  // that the first finger is well clear of where it landed before a press can count as a hold.
  // Both move alike, so the point between them (the zoom's centre) stays on the pointer.
  float driftPixels = 12.0f;
  int driftFrames = 3;
  bool enabled = true;
};

engine::Key KeyFromScancode(SDL_Scancode scancode);

class SdlInputMapper {
 public:
  explicit SdlInputMapper(engine::Engine& engine);

  WheelPinchOptions wheelPinch;

  // The window in points and its drawable in pixels; pointer positions scale between them.
  void SetWindowSize(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);
  [[nodiscard]] glm::ivec2 DrawableSize() const { return drawable_; }

  // Translates one event; false when it was not an input event (or one deliberately dropped,
  // such as SDL's mouse events made from touches, which arrive as fingers already). Frees the
  // path of a dropped file (SDL hands it over), which reaches the game as Input's fileDropped.
  bool HandleEvent(const SDL_Event& event);
  // Once per frame, before the engine steps: moves a wheel pinch on.
  void BeginFrame();
  // Releases every button, key and touch (focus lost), so that nothing stays held.
  void ReleaseAll();

  [[nodiscard]] bool PinchActive() const { return pinch_.active; }
  [[nodiscard]] int PointersDown() const;

 private:
  enum class Primary : uint8_t { None, Mouse, Finger, Pinch };
  void NoteDevice(engine::PointerDevice device);
  engine::PointerDevice device_ = engine::PointerDevice::Touch;
  struct Pinch {
    bool active = false;
    int ids[2] = {-1, -1};
    glm::vec2 center{0.0f};
    float halfGap = 0;
    float direction = 1;  // +1 spreads (zoom in), -1 closes
    int movingFramesLeft = 0;
    int movedFrames = 0;
    bool ending = false;
  };

  [[nodiscard]] glm::vec2 ToPixels(float x, float y) const;
  [[nodiscard]] glm::vec2 ToPixelDelta(float dx, float dy) const;
  int AllocateId();
  void FreeId(int id);
  void HandleMouseButton(const SDL_MouseButtonEvent& e, bool down);
  void HandleFinger(const SDL_TouchFingerEvent& e);
  void HandleWheel(const SDL_MouseWheelEvent& e);
  void SetMiddleHeld();
  void StartPinch();
  void StepPinch();
  void EndPinch(engine::TouchPhase phase);
  [[nodiscard]] glm::vec2 PinchFinger(int which) const;

  engine::Input& input_;
  glm::ivec2 window_{720, 1280};
  glm::ivec2 drawable_{720, 1280};
  glm::vec2 pointer_{0.0f};  // the mouse in pixels
  std::vector<int> usedIds_;
  int mouseTouch_ = -1;  // the touch the left button makes, or -1
  std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers_;
  std::pair<SDL_TouchID, SDL_FingerID> primaryFinger_{0, 0};
  Primary primary_ = Primary::None;
  bool sdlMiddle_ = false, sdlRight_ = false, middleHeld_ = false;
  std::vector<int> buttonsHeld_;
  std::vector<engine::Key> keysHeld_;
  Pinch pinch_;
  float wheelFrames_ = 0;  // pending pinch frames, signed by direction
};

}  // namespace platform::sdl
