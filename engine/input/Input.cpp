/*
 * Turns a queue of raw events into a stable picture of the input for one frame. The Push functions
 * and SetScreenSize only record; BeginFrame applies the records in order, so what the readers
 * return changes once per frame. Each button, key and touch can make one transition per frame, and
 * the first event that would make a second stays in the queue with those behind it. Touches live
 * in two parallel vectors, one for readers and one for bookkeeping, and one finger may also drive
 * the left mouse button.
 */
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

Input::Input(Engine& engine) : engine_(engine) {}

Touch Input::GetTouch(int index) const {
  if (index < 0 || index >= TouchCount()) return Touch{};
  return touches_[static_cast<size_t>(index)];
}

// The pointer aims into touches_, which BeginFrame erases from and appends to, so it must not be
// kept across frames.
const Touch* Input::FindTouch(int fingerId) const {
  const int i = IndexOf(fingerId);
  return i < 0 ? nullptr : &touches_[static_cast<size_t>(i)];
}

bool Input::GetMouseButton(int button) const {
  return button >= 0 && button < MOUSE_BUTTON_COUNT && buttons_[static_cast<size_t>(button)].held;
}
bool Input::GetMouseButtonDown(int button) const {
  return button >= 0 && button < MOUSE_BUTTON_COUNT &&
         buttons_[static_cast<size_t>(button)].pressed;
}
bool Input::GetMouseButtonUp(int button) const {
  return button >= 0 && button < MOUSE_BUTTON_COUNT &&
         buttons_[static_cast<size_t>(button)].released;
}

// The delta behind the two mouse axes sums MouseMove events only; a finger that drives the mouse
// changes the mouse position but not these axes.
float Input::GetAxis(std::string_view name) const {
  if (name == "Mouse X") return mouseDelta_.x * mouseAxisScale;
  if (name == "Mouse Y") return mouseDelta_.y * mouseAxisScale;
  if (name == "Mouse ScrollWheel") return scroll_ * scrollAxisScale;
  // A misspelt axis name would otherwise fail silently; say so once per name.
  if (std::find(warnedAxes_.begin(), warnedAxes_.end(), name) == warnedAxes_.end()) {
    warnedAxes_.emplace_back(name);
    LogWarning("Input: unknown axis '", name, "' reads 0");
  }
  return 0;
}

namespace {
size_t KeyIndex(Key key) {
  return static_cast<size_t>(key);
}
bool ValidKey(Key key) {
  return key != Key::None && key < Key::Count;
}
}  // namespace

bool Input::GetKey(Key key) const {
  return ValidKey(key) && keys_[KeyIndex(key)].held;
}
bool Input::GetKeyDown(Key key) const {
  return ValidKey(key) && keys_[KeyIndex(key)].pressed;
}
bool Input::GetKeyUp(Key key) const {
  return ValidKey(key) && keys_[KeyIndex(key)].released;
}

bool Input::IsPointerOverUi(glm::vec2 screenPoint) const {
  return pointerOverUi ? pointerOverUi(screenPoint) : false;
}

void Input::PushTouch(int fingerId, glm::vec2 position, TouchPhase phase) {
  InputEvent e{EventType::Touch};
  e.id = fingerId;
  e.a = position;
  e.phase = phase;
  queue_.push_back(e);
}

void Input::PushMouseButton(int button, bool down) {
  // BeginFrame indexes buttons_ with this id unchecked, so the range must be enforced here.
  if (button < 0 || button >= MOUSE_BUTTON_COUNT) return;  // buttons we do not track
  InputEvent e{EventType::MouseButton};
  e.id = button;
  e.down = down;
  queue_.push_back(e);
}

void Input::PushMouseMove(glm::vec2 position, glm::vec2 delta) {
  InputEvent e{EventType::MouseMove};
  e.a = position;
  e.b = delta;
  queue_.push_back(e);
}

void Input::PushScroll(float amount) {
  InputEvent e{EventType::Scroll};
  e.amount = amount;
  queue_.push_back(e);
}

void Input::PushKey(Key key, bool down) {
  if (!ValidKey(key)) return;
  InputEvent e{EventType::Key};
  e.id = static_cast<int>(key);
  e.down = down;
  queue_.push_back(e);
}

void Input::SetScreenSize(glm::vec2 size) {
  InputEvent e{EventType::ScreenSize};
  e.a = size;
  queue_.push_back(e);
}

void Input::PushPointerDevice(PointerDevice device) {
  InputEvent e{EventType::PointerDevice};
  e.id = static_cast<int>(device);
  queue_.push_back(e);
}

int Input::IndexOf(int fingerId) const {
  for (size_t i = 0; i < touches_.size(); ++i)
    if (touches_[i].fingerId == fingerId) return static_cast<int>(i);
  return -1;
}

// Touches that ended this frame are still in the list, so the list's size would count fingers
// already lifted.
int Input::LiveTouchCount() const {
  int n = 0;
  for (const auto& s : touchStates_) n += s.ended ? 0 : 1;
  return n;
}

bool Input::CanApplyButton(const ButtonState& s, bool down) {
  // The opposite transition already happened this frame: it must be seen for a frame first.
  return down ? !s.released : !s.pressed;
}

void Input::ApplyButton(ButtonState& s, bool down) {
  if (down == s.held) return;  // repeated or stray event: no transition
  s.held = down;
  (down ? s.pressed : s.released) = true;
}

bool Input::ApplyTouch(const InputEvent& e) {
  ButtonState& left = buttons_[MOUSE_BUTTON_LEFT];
  const int index = IndexOf(e.id);
  const bool ending = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled;

  if (index >= 0) {
    Touch& t = touches_[static_cast<size_t>(index)];
    TouchState& s = touchStates_[static_cast<size_t>(index)];
    const bool primary = simulateMouseWithTouches && primaryFinger_ == e.id;
    // Any event for this finger waits, not just a new Began; by the next frame the ended entry is
    // gone and the finger counts as unknown.
    if (s.ended) return false;  // the finger comes down again: the end is seen first
    if (ending) {
      if (s.began) return false;  // a tap shorter than a frame still shows as Began once
      // Tested before anything is changed, because a waiting event is applied again from the start
      // and must find the touch as it was.
      if (primary && !CanApplyButton(left, false)) return false;
      t.position = e.a;
      t.phase = e.phase;
      s.ended = true;
      if (e.phase == TouchPhase::Ended) {
        lastTapTime_ = engine_.time.time;
        lastTapPosition_ = e.a;
        lastTapCount_ = t.tapCount;
      } else {
        // Zero breaks the chain: the next touch starts again at a tap count of 1.
        lastTapCount_ = 0;
      }
      if (primary) {
        mousePosition_ = e.a;
        ApplyButton(left, false);
        // No other finger inherits the role. With fingers 1 and 2 down and 1 lifted, 2 does not
        // start driving the mouse, nor does a third finger while 2 stays down.
        primaryFinger_ = -1;
      }
      return true;
    }
    if (e.phase == TouchPhase::Began && !s.began) {
      // A new touch on a finger we still track: its end was lost. Cancel the old touch this
      // frame and begin the new one in the next.
      if (primary && !CanApplyButton(left, false)) return false;
      t.phase = TouchPhase::Canceled;
      s.ended = true;
      lastTapCount_ = 0;
      if (primary) {
        ApplyButton(left, false);
        primaryFinger_ = -1;
      }
      // The Began stays at the head of the queue. The next BeginFrame drops the cancelled entry
      // first, so the same event then takes the new-touch path below.
      return false;
    }
    t.position = e.a;
    if (primary) mousePosition_ = e.a;
    return true;
  }

  // Must count as applied: returning false would leave it at the head of the queue, blocking
  // everything behind it.
  if (ending) return true;  // the end of a touch we never saw begin
  // Began, or a move of a finger whose beginning was lost: a new touch.
  const bool becomesPrimary =
      simulateMouseWithTouches && primaryFinger_ < 0 && LiveTouchCount() == 0;
  // When the driving finger lifts and another lands in the same frame, the button was already
  // released this frame, so the new touch waits one frame and the mouse shows both release and
  // press.
  if (becomesPrimary && !CanApplyButton(left, true)) return false;
  Touch t;
  t.fingerId = e.id;
  t.position = e.a;
  t.phase = TouchPhase::Began;
  // This is the time of the frame that applies the event, not of the push. With the default
  // limits, a tap ended at 10.0 s and a touch applied at 10.2 s, 30 pixels away, give a tap count
  // of 2.
  const double now = engine_.time.time;
  const bool continues = lastTapCount_ > 0 && now - lastTapTime_ <= multiTapTime &&
                         glm::distance(e.a, lastTapPosition_) <= multiTapDistance;
  t.tapCount = continues ? lastTapCount_ + 1 : 1;
  touches_.push_back(t);
  TouchState s;
  s.previous = e.a;
  s.began = true;
  touchStates_.push_back(s);
  if (becomesPrimary) {
    primaryFinger_ = e.id;
    mousePosition_ = e.a;
    ApplyButton(left, true);
  }
  return true;
}

void Input::BeginFrame() {
  // Touches that ended last frame have been seen once: drop them.
  for (size_t i = touches_.size(); i-- > 0;) {
    // Going from the back keeps the indices still to visit valid, and both vectors lose the same
    // index so that they stay parallel.
    if (!touchStates_[i].ended) continue;
    touches_.erase(touches_.begin() + static_cast<std::ptrdiff_t>(i));
    touchStates_.erase(touchStates_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Taken before the queue is applied, so that the delta computed below spans all of this frame's
  // moves.
  for (size_t i = 0; i < touches_.size(); ++i) {
    touchStates_[i].previous = touches_[i].position;
    touchStates_[i].began = false;
  }
  // Only the transitions are cleared; held lasts until the opposite event. This must come before
  // the queue, since CanApplyButton reads these flags as this frame's and a stale one would keep
  // an event waiting.
  for (auto& b : buttons_) b.pressed = b.released = false;
  for (auto& k : keys_) k.pressed = k.released = false;
  mouseDelta_ = glm::vec2(0.0f);
  scroll_ = 0;

  size_t applied = 0;
  for (; applied < queue_.size(); ++applied) {
    const InputEvent& e = queue_[applied];
    bool ok = true;
    switch (e.type) {
      case EventType::Touch:
        ok = ApplyTouch(e);
        break;
      case EventType::MouseButton: {
        ButtonState& s = buttons_[static_cast<size_t>(e.id)];
        ok = CanApplyButton(s, e.down);
        if (ok) ApplyButton(s, e.down);
        break;
      }
      case EventType::Key: {
        ButtonState& s = keys_[static_cast<size_t>(e.id)];
        ok = CanApplyButton(s, e.down);
        if (ok) ApplyButton(s, e.down);
        break;
      }
      case EventType::MouseMove:
        mousePosition_ = e.a;
        mouseDelta_ += e.b;
        break;
      case EventType::Scroll:
        scroll_ += e.amount;
        break;
      case EventType::ScreenSize:
        screenSize_ = e.a;
        break;
      case EventType::PointerDevice:
        pointerDevice_ = static_cast<PointerDevice>(e.id);
        break;
    }
    // Later events wait too, so that the order between devices is kept.
    if (!ok) break;
  }
  // Removes just the events applied. A press, release and press of one key queued together take
  // three frames, one transition in each.
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
  // Dropped files bypass the event queue, so a waiting event does not delay them.
  dropped_ = std::move(pendingDrops_);
  pendingDrops_.clear();

  const float dt = engine_.time.deltaTime;
  for (size_t i = 0; i < touches_.size(); ++i) {
    Touch& t = touches_[i];
    const TouchState& s = touchStates_[i];
    // A touch that began and moved within one frame shows the latest position but a zero delta.
    if (s.began) {
      t.deltaPosition = glm::vec2(0.0f);
      t.deltaTime = 0;
      t.phase = TouchPhase::Began;
      continue;
    }
    t.deltaPosition = t.position - s.previous;
    t.deltaTime = dt;
    // An ended touch keeps the Ended or Canceled set by ApplyTouch. For the rest the net move
    // decides: going out and back to the same point within a frame is Stationary.
    if (!s.ended)
      t.phase = t.deltaPosition == glm::vec2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
  }
  // A copy: a listener may drop another file.
  const std::vector<std::string> dropped = dropped_;
  for (const std::string& path : dropped) fileDropped.Raise(path);
}

// A path pushed by a fileDropped listener lands in pendingDrops_, already emptied by then, and is
// raised at the next BeginFrame.
void Input::PushDroppedFile(std::string path) {
  if (!path.empty()) pendingDrops_.push_back(std::move(path));
}

}  // namespace engine
