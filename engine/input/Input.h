// Input: per-frame touches, mouse, axes, keys and screen size for game code, fed by a queue that
// platforms and scripted tests fill and BeginFrame applies. Does not talk to devices.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = -1;
  glm::vec2 position{0.0f};       // pixels, y up from the bottom of the screen
  glm::vec2 deltaPosition{0.0f};  // move since the previous frame
  float deltaTime = 0;            // seconds since the previous frame (0 in the frame it began)
  TouchPhase phase = TouchPhase::Canceled;
  int tapCount = 0;  // 1 for a lone touch, 2 for the second of a quick double tap, …
};

// Keys the game and tools may ask for. Escape doubles as the device's back key.
enum class Key : uint8_t {
  None,
  Escape,
  Return,
  Space,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  Left,
  Right,
  Up,
  Down,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Digit0,
  Digit1,
  Digit2,
  Digit3,
  Digit4,
  Digit5,
  Digit6,
  Digit7,
  Digit8,
  Digit9,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// What the player last pointed with; texts that name a gesture follow it.
enum class PointerDevice : uint8_t { Touch, Mouse };

// Mouse buttons by number: 0 left, 1 right, 2 middle, then extra buttons.
inline constexpr int MOUSE_BUTTON_LEFT = 0;
inline constexpr int MOUSE_BUTTON_RIGHT = 1;
inline constexpr int MOUSE_BUTTON_MIDDLE = 2;

class Input final : public Service {
 public:
  static constexpr int MOUSE_BUTTON_COUNT = 8;

  explicit Input(Engine& engine);

  // --- Reading, during a frame -----------------------------------------------------------
  // Touches in the order they began; a touch that ended or was cancelled is listed for exactly
  // one frame with that phase.
  [[nodiscard]] int TouchCount() const { return static_cast<int>(touches_.size()); }
  // Out of range gives an empty touch (finger id -1, phase Canceled) rather than a crash.
  [[nodiscard]] Touch GetTouch(int index) const;
  // The touch of a finger, or nullptr.
  [[nodiscard]] const Touch* FindTouch(int fingerId) const;

  [[nodiscard]] bool GetMouseButton(int button) const;                      // held
  [[nodiscard]] bool GetMouseButtonDown(int button) const;                  // pressed this frame
  [[nodiscard]] bool GetMouseButtonUp(int button) const;                    // released this frame
  [[nodiscard]] glm::vec2 MousePosition() const { return mousePosition_; }  // pixels, y up
  // "Mouse X" / "Mouse Y": pointer motion this frame in pixels × mouseAxisScale;
  // "Mouse ScrollWheel": wheel steps this frame × scrollAxisScale. Unknown names read 0.
  [[nodiscard]] float GetAxis(std::string_view name) const;
  [[nodiscard]] glm::vec2 MouseDelta() const { return mouseDelta_; }  // unscaled pixels
  [[nodiscard]] float ScrollDelta() const { return scroll_; }         // unscaled steps

  [[nodiscard]] bool GetKey(Key key) const;
  [[nodiscard]] bool GetKeyDown(Key key) const;
  [[nodiscard]] bool GetKeyUp(Key key) const;

  [[nodiscard]] glm::vec2 ScreenSize() const { return screenSize_; }
  // Touch until a platform reports a mouse (desktop platforms do so from the start).
  [[nodiscard]] PointerDevice LastPointerDevice() const { return pointerDevice_; }

  // Files the player dropped on the window this frame, in the order dropped.
  [[nodiscard]] const std::vector<std::string>& DroppedFiles() const { return dropped_; }
  // Raised at the start of the frame (before Update) for each file dropped, with its path.
  Event<const std::string&> fileDropped;

  // The UI layer installs the hit test; without one nothing is over the UI.
  std::function<bool(glm::vec2 screenPoint)> pointerOverUi;
  [[nodiscard]] bool IsPointerOverUi(glm::vec2 screenPoint) const;
  [[nodiscard]] bool IsPointerOverUi() const { return IsPointerOverUi(mousePosition_); }

  // --- Tunables ---------------------------------------------------------------------------
  // The first touch (one that began while no other finger was down) also drives mouse button 0
  // and the mouse position, so pointer code written for the mouse works on touch screens. A
  // press of a button already held is ignored, so a platform that reports the left button both
  // as itself and as a touch does not count the pointer twice.
  bool simulateMouseWithTouches = true;
  float mouseAxisScale = 0.1f;
  float scrollAxisScale = 0.1f;
  // A touch that begins this soon after the previous one ended, this close to it, continues
  // its tap count.
  float multiTapTime = 0.3f;
  float multiTapDistance = 50.0f;

  // --- Feeding, by platforms and scripted tests --------------------------------------------
  // Queued, applied in order at the next BeginFrame. A second transition of the same finger,
  // button or key within one frame (pressed and released, began and ended) waits for the next
  // frame, so that no press or tap is ever lost however fast it was.
  void PushTouch(int fingerId, glm::vec2 position, TouchPhase phase);
  void PushMouseButton(int button, bool down);
  void PushMouseMove(glm::vec2 position, glm::vec2 delta);
  void PushScroll(float amount);
  void PushKey(Key key, bool down);
  void SetScreenSize(glm::vec2 size);
  // The device the events that follow come from; applied in order with them.
  void PushPointerDevice(PointerDevice device);
  // A file dropped on the window (its full path).
  void PushDroppedFile(std::string path);
  [[nodiscard]] size_t PendingEventCount() const { return queue_.size(); }

  void BeginFrame() override;

 private:
  enum class EventType : uint8_t { Touch, MouseButton, MouseMove, Scroll, Key, ScreenSize, PointerDevice };
  struct InputEvent {
    EventType type;
    int id = 0;  // finger, button or key
    TouchPhase phase = TouchPhase::Began;
    bool down = false;
    glm::vec2 a{0.0f};  // position or size
    glm::vec2 b{0.0f};  // mouse delta
    float amount = 0;
  };
  struct TouchState {
    glm::vec2 previous{0.0f};
    bool began = false;  // this frame
    bool ended = false;  // this frame (Ended or Canceled)
  };
  struct ButtonState {
    bool held = false;
    bool pressed = false;   // this frame
    bool released = false;  // this frame
  };

  // False when the event has to wait for the next frame (with it, every later event).
  bool ApplyTouch(const InputEvent& e);
  static bool CanApplyButton(const ButtonState& s, bool down);
  static void ApplyButton(ButtonState& s, bool down);
  int IndexOf(int fingerId) const;
  [[nodiscard]] int LiveTouchCount() const;

  Engine& engine_;
  std::vector<InputEvent> queue_;
  std::vector<Touch> touches_;
  std::vector<TouchState> touchStates_;  // parallel to touches_
  int primaryFinger_ = -1;               // the touch that drives the mouse, or -1
  std::array<ButtonState, MOUSE_BUTTON_COUNT> buttons_{};
  std::array<ButtonState, static_cast<size_t>(Key::Count)> keys_{};
  glm::vec2 mousePosition_{0.0f};
  glm::vec2 mouseDelta_{0.0f};
  float scroll_ = 0;
  glm::vec2 screenSize_{720.0f, 1280.0f};
  PointerDevice pointerDevice_ = PointerDevice::Touch;
  // The last touch that ended, for tap counting.
  double lastTapTime_ = -1e9;
  glm::vec2 lastTapPosition_{0.0f};
  int lastTapCount_ = 0;
  mutable std::vector<std::string> warnedAxes_;
  std::vector<std::string> pendingDrops_;
  std::vector<std::string> dropped_;
};

}  // namespace engine
