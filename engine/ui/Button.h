// Button: a tappable UI element; handlers run in subscription order, and when not interactable it
// ignores taps and shows its disabled tint. Does not detect taps: the UI system routes them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

// The tap handlers. A tap runs the handlers that were subscribed when it happened, all of them and
// in order, even if one of them removes or replaces the handlers (list cells re-subscribe when
// they are placed again, possibly from inside a tap).
class ButtonClickedEvent {
 public:
  using Listener = std::function<void()>;

  // Returns an id for RemoveListener.
  uint64_t AddListener(Listener listener);
  void RemoveListener(uint64_t id);
  void RemoveAllListeners();
  [[nodiscard]] size_t ListenerCount() const { return event_.ListenerCount(); }
  void Invoke() const { event_.RaiseToAllSubscribed(); }

 private:
  Event<> event_;
  // Declared after the event: they disconnect from it before it goes.
  std::vector<std::pair<uint64_t, Connection>> connections_;
  uint64_t nextId_ = 1;
};

// Tints multiplied into the target graphic's colour.
struct ColorBlock {
  Color normal = Color::White();
  Color pressed{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  float fadeDuration = 0.1f;  // seconds of game time
};

class Button : public Component {
 public:
  ButtonClickedEvent onClick;
  ColorBlock colors;
  // The graphic that shows the tint; the Image or Text on this object when not set.
  Ref<Graphic> targetGraphic;

  [[nodiscard]] bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Held down by a pointer that is still over it.
  [[nodiscard]] bool IsPressed() const { return pressed_; }
  // Interactable itself and not switched off by an enclosing CanvasGroup.
  [[nodiscard]] bool IsInteractableInHierarchy() const;
  // Runs the tap handlers as a real tap would: only when interactable (in the hierarchy) and
  // active.
  void Click();
  // The tint shown now (fades between normal, pressed and disabled).
  [[nodiscard]] Color CurrentTint() const;

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class UiSystem;
  // Called by the UI system each walk with the interactability of the enclosing groups.
  void RefreshTint(bool groupInteractable, double now);
  [[nodiscard]] Graphic* Target() const;

  bool interactable_ = true;
  bool pressed_ = false;
  Color tintFrom_ = Color::White();
  Color tintTo_ = Color::White();
  double tintStart_ = -1e9;
};

}  // namespace engine::ui
