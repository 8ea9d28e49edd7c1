/*
 * Turns SDL events into pushes on the engine's input state, and remembers what is held so that
 * repeats and stray releases are dropped. The left button, fingers and the wheel pinch draw touch
 * ids from one pool, and primary_ says which of them drives the engine's single mouse pointer.
 * Wheel steps scroll at once, but their zoom is delayed: HandleWheel adds them to wheelFrames_,
 * and BeginFrame plays that count as a simulated two-finger pinch, one step a call. A left press
 * or a new finger cancels a running pinch, and ReleaseAll lets go of everything.
 */
#include "platform/sdl/SdlInput.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

using engine::Key;
using engine::TouchPhase;

// Ranges are mapped by offset, which needs both enums to list these keys in the same unbroken
// order: SDL_SCANCODE_C is 2 past A and becomes Key::A + 2. SDL puts 0 after 9, so zero has a case
// of its own. Scancodes name a key's place on the keyboard, not the letter its layout gives it.
Key KeyFromScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    case SDL_SCANCODE_0: return Key::Digit0;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Escape;  // a device's back key
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    default: return Key::None;
  }
}

SdlInputMapper::SdlInputMapper(engine::Engine& engine) : input_(engine.Get<engine::Input>()) {
  // The left button is reported as mouse button and touch here; the input state must not make a
  // second mouse press out of that touch.
  input_.simulateMouseWithTouches = false;
  // A desktop has a mouse before anything is pressed; the first finger says otherwise.
  input_.PushPointerDevice(engine::PointerDevice::Mouse);
  device_ = engine::PointerDevice::Mouse;
}

void SdlInputMapper::NoteDevice(engine::PointerDevice device) {
  if (device == device_) return;
  device_ = device;
  input_.PushPointerDevice(device);
}

void SdlInputMapper::SetWindowSize(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
  // Neither side may be 0, as ToPixels and ToPixelDelta divide by the window size.
  window_ = glm::max(windowPoints, glm::ivec2(1));
  drawable_ = glm::max(drawablePixels, glm::ivec2(1));
  input_.SetScreenSize(glm::vec2(drawable_));
}

// SDL's y runs down from the top in points, the engine's up from the bottom in pixels. With a 720
// x 1280 window on a 1440 x 2560 drawable the scale is 2, and (100, 200) becomes (200, 2560 - 400)
// = (200, 2160).
glm::vec2 SdlInputMapper::ToPixels(float x, float y) const {
  const glm::vec2 scale = glm::vec2(drawable_) / glm::vec2(window_);
  return {x * scale.x, static_cast<float>(drawable_.y) - y * scale.y};
}

glm::vec2 SdlInputMapper::ToPixelDelta(float dx, float dy) const {
  const glm::vec2 scale = glm::vec2(drawable_) / glm::vec2(window_);
  return {dx * scale.x, -dy * scale.y};
}

// Gives the smallest number not in use: with 0 and 2 taken it is 1. A freed id can be given out
// again at once, so a touch's last phase has to be pushed before another touch can begin.
int SdlInputMapper::AllocateId() {
  int id = 0;
  while (std::find(usedIds_.begin(), usedIds_.end(), id) != usedIds_.end()) ++id;
  usedIds_.push_back(id);
  return id;
}

void SdlInputMapper::FreeId(int id) { std::erase(usedIds_, id); }

int SdlInputMapper::PointersDown() const { return static_cast<int>(usedIds_.size()); }

bool SdlInputMapper::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION: {
      const SDL_MouseMotionEvent& e = event.motion;
      if (e.which == SDL_TOUCH_MOUSEID) return false;  // made from a finger we already have
      NoteDevice(engine::PointerDevice::Mouse);
      // pointer_ follows the mouse even while a finger or the pinch drives the engine's pointer,
      // because the wheel's UI test and the next pinch's centre read it.
      pointer_ = ToPixels(static_cast<float>(e.x), static_cast<float>(e.y));
      if (primary_ == Primary::None || primary_ == Primary::Mouse)
        input_.PushMouseMove(pointer_, ToPixelDelta(static_cast<float>(e.xrel), static_cast<float>(e.yrel)));
      if (mouseTouch_ >= 0) input_.PushTouch(mouseTouch_, pointer_, TouchPhase::Moved);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which == SDL_TOUCH_MOUSEID) return false;
      NoteDevice(engine::PointerDevice::Mouse);
      HandleMouseButton(event.button, event.type == SDL_MOUSEBUTTONDOWN);
      return true;
    case SDL_MOUSEWHEEL:
      if (event.wheel.which == SDL_TOUCH_MOUSEID) return false;
      NoteDevice(engine::PointerDevice::Mouse);
      HandleWheel(event.wheel);
      return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      // With SDL_HINT_MOUSE_TOUCH_EVENTS on, the mouse comes back as fingers of this device:
      // the mouse events already count it.
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
      NoteDevice(engine::PointerDevice::Touch);
      HandleFinger(event.tfinger);
      return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (event.key.repeat) return true;
      const Key key = KeyFromScancode(event.key.keysym.scancode);
      if (key == Key::None) return false;
      const bool down = event.type == SDL_KEYDOWN;
      const bool held = std::find(keysHeld_.begin(), keysHeld_.end(), key) != keysHeld_.end();
      // Only changes go on: a release that arrives after ReleaseAll has emptied the list is
      // swallowed here. Return and keypad Enter share one Key, so pressing the second while the
      // first is held adds nothing.
      if (down == held) return true;
      if (down)
        keysHeld_.push_back(key);
      else
        std::erase(keysHeld_, key);
      input_.PushKey(key, down);
      return true;
    }
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
      // The event owns its text, which SDL leaves to whoever handles it.
      if (event.drop.file) {
        if (event.type == SDL_DROPFILE) input_.PushDroppedFile(event.drop.file);
        SDL_free(event.drop.file);
      }
      return true;
    default:
      return false;
  }
}

void SdlInputMapper::HandleMouseButton(const SDL_MouseButtonEvent& e, bool down) {
  pointer_ = ToPixels(static_cast<float>(e.x), static_cast<float>(e.y));
  if (e.button == SDL_BUTTON_LEFT) {
    if (down == (mouseTouch_ >= 0)) return;  // a repeated press or a stray release
    if (down) {
      // This comes before the test of primary_ because EndPinch sets it back to None, and the
      // press can then take over the pointer.
      if (pinch_.active) EndPinch(TouchPhase::Canceled);
      wheelFrames_ = 0;
      if (primary_ == Primary::None) {
        primary_ = Primary::Mouse;
        input_.PushMouseMove(pointer_, glm::vec2(0.0f));
        input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, true);
      }
      mouseTouch_ = AllocateId();
      input_.PushTouch(mouseTouch_, pointer_, TouchPhase::Began);
    } else {
      input_.PushTouch(mouseTouch_, pointer_, TouchPhase::Ended);
      FreeId(mouseTouch_);
      mouseTouch_ = -1;
      if (primary_ == Primary::Mouse) {
        input_.PushMouseMove(pointer_, glm::vec2(0.0f));
        input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, false);
        primary_ = Primary::None;
      }
    }
    return;
  }
  int button = -1;
  switch (e.button) {
    case SDL_BUTTON_RIGHT: button = engine::MOUSE_BUTTON_RIGHT; sdlRight_ = down; break;
    case SDL_BUTTON_MIDDLE: sdlMiddle_ = down; break;
    case SDL_BUTTON_X1: button = 3; break;
    case SDL_BUTTON_X2: button = 4; break;
    default: break;
  }
  if (button >= 0) {
    const bool held = std::find(buttonsHeld_.begin(), buttonsHeld_.end(), button) != buttonsHeld_.end();
    if (held != down) {
      if (down)
        buttonsHeld_.push_back(button);
      else
        std::erase(buttonsHeld_, button);
      input_.PushMouseButton(button, down);
    }
  }
  SetMiddleHeld();
}

// The camera pans while the middle button is held; the right button does the same on mice and
// touchpads that have no usable middle button.
void SdlInputMapper::SetMiddleHeld() {
  // The two buttons are joined, so only the first press and the last release go on: with both
  // held, letting go of the middle one reports nothing until the right one is up too.
  const bool held = sdlMiddle_ || sdlRight_;
  if (held == middleHeld_) return;
  middleHeld_ = held;
  input_.PushMouseButton(engine::MOUSE_BUTTON_MIDDLE, held);
}

void SdlInputMapper::HandleFinger(const SDL_TouchFingerEvent& e) {
  const auto key = std::make_pair(e.touchId, e.fingerId);
  // Finger coordinates are fractions of the window with y down: (0.5, 0.25) on a 720 x 1280
  // drawable is (360, 960).
  const glm::vec2 position{e.x * static_cast<float>(drawable_.x),
                           (1.0f - e.y) * static_cast<float>(drawable_.y)};
  auto it = fingers_.find(key);
  const bool isPrimary = primary_ == Primary::Finger && primaryFinger_ == key;
  if (e.type == SDL_FINGERDOWN) {
    if (it != fingers_.end()) return;  // a repeated down: keep the touch we have
    if (pinch_.active) EndPinch(TouchPhase::Canceled);
    wheelFrames_ = 0;
    const int id = AllocateId();
    fingers_.emplace(key, id);
    input_.PushTouch(id, position, TouchPhase::Began);
    // The first finger of a gesture is also the pointer, as on a phone.
    if (primary_ == Primary::None) {
      primary_ = Primary::Finger;
      primaryFinger_ = key;
      input_.PushMouseMove(position, glm::vec2(0.0f));
      input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, true);
    }
    return;
  }
  if (it == fingers_.end()) return;  // a finger whose down we never saw
  if (e.type == SDL_FINGERMOTION) {
    input_.PushTouch(it->second, position, TouchPhase::Moved);
    if (isPrimary)
      input_.PushMouseMove(position, glm::vec2(e.dx * static_cast<float>(drawable_.x),
                                               -e.dy * static_cast<float>(drawable_.y)));
    return;
  }
  input_.PushTouch(it->second, position, TouchPhase::Ended);
  FreeId(it->second);
  fingers_.erase(it);
  // No finger still down is promoted in its place; primary_ stays None until the next press or
  // pinch.
  if (isPrimary) {
    input_.PushMouseMove(position, glm::vec2(0.0f));
    input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, false);
    primary_ = Primary::None;
  }
}

void SdlInputMapper::HandleWheel(const SDL_MouseWheelEvent& e) {
  float steps = e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y);
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  if (steps == 0.0f) return;
  input_.PushScroll(steps);
  // Over the UI the wheel scrolls lists only; with a pointer down a pinch would fight it.
  if (!wheelPinch.enabled || input_.IsPointerOverUi(pointer_)) return;
  if (primary_ != Primary::None && primary_ != Primary::Pinch) return;
  // Turning the wheel back drops the frames still pending the other way, so the new direction need
  // not work them off first.
  if (wheelFrames_ != 0 && (wheelFrames_ > 0) != (steps > 0)) wheelFrames_ = 0;  // turned back
  wheelFrames_ += steps * static_cast<float>(wheelPinch.framesPerStep);
}

glm::vec2 SdlInputMapper::PinchFinger(int which) const {
  const float side = which == 0 ? -1.0f : 1.0f;
  return pinch_.center + glm::vec2(side * pinch_.halfGap, 0.0f);
}

// Plans the pinch before its fingers land. On a 720-pixel-wide drawable one wheel step gives 9
// frames of 0.011 * 720 = 7.92 pixels plus 3 * 12 of drift, so each finger travels 71.28 + 36 =
// 107.28. A spreading pinch starts at a half gap of 0.5 * 0.25 * 720 = 90 and ends at 197.28; a
// closing one starts at 36 + 107.28 = 143.28 so that it ends at 36, still apart. The fingers only
// touch down in this call; StepPinch moves them from the next one on.
void SdlInputMapper::StartPinch() {
  const float width = static_cast<float>(drawable_.x);
  const float spread = wheelPinch.spreadPerFrame * width;
  const float direction = wheelFrames_ > 0 ? 1.0f : -1.0f;
  const int frames = std::max(1, static_cast<int>(std::lround(std::abs(wheelFrames_))));
  // Takes out just the whole frames used: 9.4 pending starts 9 and leaves 0.4.
  wheelFrames_ -= direction * static_cast<float>(frames);
  const float minHalfGap = 0.05f * width;
  const float drift = wheelPinch.driftPixels * static_cast<float>(std::min(wheelPinch.driftFrames, frames));
  const float travel = spread * static_cast<float>(frames) + drift;
  float halfGap = 0.5f * wheelPinch.startGap * width;
  if (direction < 0) halfGap = std::max(halfGap, minHalfGap + travel);
  // Keep both fingers on the screen for the whole gesture.
  const float widest = direction > 0 ? halfGap + travel : halfGap;
  // Held to half the width so that the lower bound given to std::clamp cannot pass the upper one,
  // which would be undefined. A pointer near the edge gets its pinch moved inwards.
  const float margin = std::min(widest + 1.0f, width * 0.5f);
  pinch_ = Pinch{};
  pinch_.active = true;
  pinch_.center = {std::clamp(pointer_.x, margin, width - margin),
                   std::clamp(pointer_.y, 1.0f, std::max(1.0f, static_cast<float>(drawable_.y) - 1.0f))};
  pinch_.halfGap = halfGap;
  pinch_.direction = direction;
  pinch_.movingFramesLeft = frames;
  primary_ = Primary::Pinch;
  for (int i = 0; i < 2; ++i) {
    pinch_.ids[i] = AllocateId();
    input_.PushTouch(pinch_.ids[i], PinchFinger(i), TouchPhase::Began);
  }
  input_.PushMouseMove(PinchFinger(0), glm::vec2(0.0f));
  input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, true);
}

void SdlInputMapper::StepPinch() {
  // More wheel steps the same way while the pinch runs make it longer.
  if (wheelFrames_ != 0 && (wheelFrames_ > 0) == (pinch_.direction > 0)) {
    const int more = static_cast<int>(std::lround(std::abs(wheelFrames_)));
    // The cap, 90 frames by default, keeps a long spin from zooming on well after the wheel has
    // stopped.
    pinch_.movingFramesLeft = std::min(pinch_.movingFramesLeft + more, 10 * wheelPinch.framesPerStep);
    wheelFrames_ = 0;
  }
  if (pinch_.movingFramesLeft <= 0) {
    EndPinch(TouchPhase::Ended);
    return;
  }
  const float width = static_cast<float>(drawable_.x);
  const glm::vec2 before = PinchFinger(0);
  const float drift = pinch_.movedFrames < wheelPinch.driftFrames ? wheelPinch.driftPixels : 0.0f;
  // The floor of 2% of the width keeps the fingers from meeting or crossing when more wheel steps
  // carry a closing pinch past its planned travel.
  pinch_.halfGap =
      std::max(pinch_.halfGap + pinch_.direction * (wheelPinch.spreadPerFrame * width + drift), 0.02f * width);
  ++pinch_.movedFrames;
  --pinch_.movingFramesLeft;
  for (int i = 0; i < 2; ++i) input_.PushTouch(pinch_.ids[i], PinchFinger(i), TouchPhase::Moved);
  input_.PushMouseMove(PinchFinger(0), PinchFinger(0) - before);
}

// Does nothing without an active pinch, so ReleaseAll can call it unchecked. The pointer goes back
// to the real mouse before the button is released, with a zero delta so that the way back isn't
// reported as movement.
void SdlInputMapper::EndPinch(TouchPhase phase) {
  if (!pinch_.active) return;
  for (int i = 0; i < 2; ++i) {
    input_.PushTouch(pinch_.ids[i], PinchFinger(i), phase);
    FreeId(pinch_.ids[i]);
  }
  input_.PushMouseMove(pointer_, glm::vec2(0.0f));
  input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, false);
  pinch_ = Pinch{};
  if (primary_ == Primary::Pinch) primary_ = Primary::None;
}

void SdlInputMapper::BeginFrame() {
  if (pinch_.active) {
    StepPinch();
    return;
  }
  // Half a frame is the least that lround turns into a whole one; less waits for more wheel
  // movement. While the mouse or a finger is the pointer, pending frames are thrown away so that
  // no pinch starts after the release.
  if (std::abs(wheelFrames_) >= 0.5f && primary_ == Primary::None) StartPinch();
  else if (primary_ != Primary::None) wheelFrames_ = 0;
}

void SdlInputMapper::ReleaseAll() {
  EndPinch(TouchPhase::Canceled);
  wheelFrames_ = 0;
  if (mouseTouch_ >= 0) {
    input_.PushTouch(mouseTouch_, pointer_, TouchPhase::Canceled);
    FreeId(mouseTouch_);
    mouseTouch_ = -1;
  }
  for (auto& [key, id] : fingers_) {
    input_.PushTouch(id, pointer_, TouchPhase::Canceled);
    FreeId(id);
  }
  fingers_.clear();
  // If the pinch held the button, EndPinch has already released it and left primary_ at None, so
  // this fires only for the mouse or a finger.
  if (primary_ != Primary::None) input_.PushMouseButton(engine::MOUSE_BUTTON_LEFT, false);
  primary_ = Primary::None;
  for (int button : buttonsHeld_) input_.PushMouseButton(button, false);
  buttonsHeld_.clear();
  // Clearing both flags first lets SetMiddleHeld see a change and push the middle button's
  // release.
  sdlMiddle_ = sdlRight_ = false;
  SetMiddleHeld();
  for (Key key : keysHeld_) input_.PushKey(key, false);
  keysHeld_.clear();
}

}  // namespace platform::sdl
