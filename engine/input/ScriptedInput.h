// ScriptedInput: plays touch, mouse and key sequences into an engine's Input, one engine frame per
// action, for tests and batch runs. Does not read devices or check how the game reacted.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace engine {

class ScriptedInput {
 public:
  explicit ScriptedInput(Engine& engine);

  [[nodiscard]] Input& GetInput() { return input_; }
  [[nodiscard]] Engine& GetEngine() { return engine_; }

  // Touches. A finger that is down stays down (Stationary) until released.
  ScriptedInput& Press(int finger, glm::vec2 position);
  ScriptedInput& MoveTo(int finger, glm::vec2 position);
  ScriptedInput& Release(int finger);
  ScriptedInput& Cancel(int finger);
  ScriptedInput& Tap(int finger, glm::vec2 position);  // press frame, then release frame
  // Presses at `from` first if the finger is up, then moves in `frames` equal steps, one per
  // frame, reaching `to` in the last one. The finger stays down.
  ScriptedInput& DragPath(int finger, glm::vec2 from, glm::vec2 to, int frames);
  struct FingerPath {
    int finger;
    glm::vec2 from;
    glm::vec2 to;
  };
  // Several fingers along their paths at once (pan, pinch).
  ScriptedInput& DragPaths(const std::vector<FingerPath>& paths, int frames);

  // Frames with no new events: held fingers and buttons stay held.
  ScriptedInput& Hold(int frames = 1);
  ScriptedInput& HoldSeconds(double seconds);

  // Mouse; positions in pixels with y up, deltas follow from the previous position.
  ScriptedInput& MouseMoveTo(glm::vec2 position);
  ScriptedInput& MousePress(glm::vec2 position, int button = MOUSE_BUTTON_LEFT);
  ScriptedInput& MouseRelease(int button = MOUSE_BUTTON_LEFT);
  ScriptedInput& MouseClick(glm::vec2 position, int button = MOUSE_BUTTON_LEFT);
  // Moves in `frames` equal steps with the button held (pressed at `from` first if it is up).
  ScriptedInput& MouseDragPath(glm::vec2 from, glm::vec2 to, int frames,
                               int button = MOUSE_BUTTON_LEFT);
  ScriptedInput& Scroll(float steps);

  ScriptedInput& KeyDown(Key key);
  ScriptedInput& KeyUp(Key key);
  ScriptedInput& TapKey(Key key);  // down frame, then up frame

  // Runs the single-frame actions inside in one frame (two fingers landing together).
  // Multi-frame actions (DragPath, Hold, Tap, …) are refused inside.
  ScriptedInput& Together(const std::function<void()>& actions);

  [[nodiscard]] bool IsDown(int finger) const { return fingers_.count(finger) != 0; }
  [[nodiscard]] glm::vec2 FingerPosition(int finger) const;
  [[nodiscard]] glm::vec2 MousePosition() const { return mouse_; }

 private:
  void Frame();  // runs one frame unless inside Together
  bool RefuseInsideTogether(const char* action) const;
  void PushMouseTo(glm::vec2 position);
  // Tells the input which device the next events come from, as a platform would.
  void NoteDevice(PointerDevice device);

  Engine& engine_;
  Input& input_;
  std::map<int, glm::vec2> fingers_;  // fingers down and where
  glm::vec2 mouse_{0.0f};
  std::vector<int> heldButtons_;
  int together_ = 0;
  PointerDevice device_ = PointerDevice::Touch;
};

}  // namespace engine
