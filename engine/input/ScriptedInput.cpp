/*
 * Turns chained calls into Input events and engine steps. A single-frame action pushes its events
 * first and then calls Frame, which steps the engine only while together_ is zero. Together raises
 * that counter to fold several actions into one frame, so actions that need more than one frame
 * are refused while it is raised. fingers_, mouse_ and heldButtons_ mirror what has been pushed,
 * and the drag actions read them to decide whether a press has to come first.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

ScriptedInput::ScriptedInput(Engine& engine) : engine_(engine), input_(engine.Get<Input>()) {}

void ScriptedInput::Frame() {
  if (together_ == 0) engine_.Step(engine_.time.FixedStep());
}

// A refusal is only logged: the caller returns before pushing anything, and the rest of the chain
// still runs.
bool ScriptedInput::RefuseInsideTogether(const char* action) const {
  if (together_ == 0) return false;
  LogError("ScriptedInput: ", action, " spans several frames and cannot run inside Together");
  return true;
}

glm::vec2 ScriptedInput::FingerPosition(int finger) const {
  auto it = fingers_.find(finger);
  return it == fingers_.end() ? glm::vec2(0.0f) : it->second;
}

ScriptedInput& ScriptedInput::Press(int finger, glm::vec2 position) {
  fingers_[finger] = position;
  NoteDevice(PointerDevice::Touch);
  input_.PushTouch(finger, position, TouchPhase::Began);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::MoveTo(int finger, glm::vec2 position) {
  fingers_[finger] = position;
  input_.PushTouch(finger, position, TouchPhase::Moved);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::Release(int finger) {
  // Read before the erase, because FingerPosition gives the origin for a finger that is not in the
  // map.
  const glm::vec2 at = FingerPosition(finger);
  fingers_.erase(finger);
  input_.PushTouch(finger, at, TouchPhase::Ended);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::Cancel(int finger) {
  const glm::vec2 at = FingerPosition(finger);
  fingers_.erase(finger);
  input_.PushTouch(finger, at, TouchPhase::Canceled);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::Tap(int finger, glm::vec2 position) {
  if (RefuseInsideTogether("Tap")) return *this;
  Press(finger, position);
  return Release(finger);
}

ScriptedInput& ScriptedInput::DragPath(int finger, glm::vec2 from, glm::vec2 to, int frames) {
  return DragPaths({{finger, from, to}}, frames);
}

ScriptedInput& ScriptedInput::DragPaths(const std::vector<FingerPath>& paths, int frames) {
  if (RefuseInsideTogether("DragPaths")) return *this;
  bool pressed = false;
  // Raised by hand so that the presses push their events without stepping; the single Frame after
  // the loop then lands all new fingers together. If every finger was already down, that frame is
  // left out.
  ++together_;
  for (const auto& p : paths)
    if (!IsDown(p.finger)) {
      Press(p.finger, p.from);
      pressed = true;
    }
  --together_;
  if (pressed) Frame();
  // At least one step, so that the path reaches `to` and the division below has no zero divisor.
  frames = std::max(frames, 1);
  for (int f = 1; f <= frames; ++f) {
    // Counting starts at 1 because the press has already shown `from`: with 4 frames, t is 0.25,
    // 0.5, 0.75 and 1.
    const float t = static_cast<float>(f) / static_cast<float>(frames);
    for (const auto& p : paths) {
      const glm::vec2 at = p.from + (p.to - p.from) * t;
      fingers_[p.finger] = at;
      input_.PushTouch(p.finger, at, TouchPhase::Moved);
    }
    Frame();
  }
  return *this;
}

ScriptedInput& ScriptedInput::Hold(int frames) {
  if (RefuseInsideTogether("Hold")) return *this;
  for (int i = 0; i < frames; ++i) Frame();
  return *this;
}

ScriptedInput& ScriptedInput::HoldSeconds(double seconds) {
  if (RefuseInsideTogether("HoldSeconds")) return *this;
  engine_.StepSeconds(seconds);
  return *this;
}

// Pushes only on a change. device_ starts as Touch, so a script that opens with touches sends no
// device event, while its first mouse action does.
void ScriptedInput::NoteDevice(PointerDevice device) {
  if (device == device_) return;
  device_ = device;
  input_.PushPointerDevice(device);
}

void ScriptedInput::PushMouseTo(glm::vec2 position) {
  NoteDevice(PointerDevice::Mouse);
  // The delta needs the old mouse_, so that is updated last: from (10, 10) to (15, 8) the delta is
  // (5, -2).
  input_.PushMouseMove(position, position - mouse_);
  mouse_ = position;
}

ScriptedInput& ScriptedInput::MouseMoveTo(glm::vec2 position) {
  PushMouseTo(position);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::MousePress(glm::vec2 position, int button) {
  if (position != mouse_) PushMouseTo(position);
  // Needed even after the line above, which pushes nothing when the mouse is already at
  // `position`.
  NoteDevice(PointerDevice::Mouse);
  input_.PushMouseButton(button, true);
  if (std::find(heldButtons_.begin(), heldButtons_.end(), button) == heldButtons_.end())
    heldButtons_.push_back(button);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::MouseRelease(int button) {
  input_.PushMouseButton(button, false);
  std::erase(heldButtons_, button);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::MouseClick(glm::vec2 position, int button) {
  if (RefuseInsideTogether("MouseClick")) return *this;
  MousePress(position, button);
  return MouseRelease(button);
}

ScriptedInput& ScriptedInput::MouseDragPath(glm::vec2 from, glm::vec2 to, int frames, int button) {
  if (RefuseInsideTogether("MouseDragPath")) return *this;
  // A button already held is not pressed again; the first move then carries the whole jump from
  // the current mouse position.
  if (std::find(heldButtons_.begin(), heldButtons_.end(), button) == heldButtons_.end())
    MousePress(from, button);
  frames = std::max(frames, 1);
  for (int f = 1; f <= frames; ++f) {
    const float t = static_cast<float>(f) / static_cast<float>(frames);
    PushMouseTo(from + (to - from) * t);
    Frame();
  }
  return *this;
}

ScriptedInput& ScriptedInput::Scroll(float steps) {
  NoteDevice(PointerDevice::Mouse);
  input_.PushScroll(steps);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::KeyDown(Key key) {
  input_.PushKey(key, true);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::KeyUp(Key key) {
  input_.PushKey(key, false);
  Frame();
  return *this;
}

ScriptedInput& ScriptedInput::TapKey(Key key) {
  if (RefuseInsideTogether("TapKey")) return *this;
  KeyDown(key);
  return KeyUp(key);
}

// A counter rather than a flag lets calls nest: the inner Frame still finds together_ at 1, so
// only the outermost call steps.
ScriptedInput& ScriptedInput::Together(const std::function<void()>& actions) {
  ++together_;
  actions();
  --together_;
  Frame();
  return *this;
}

}  // namespace engine
