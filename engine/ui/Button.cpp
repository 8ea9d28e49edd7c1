/*
 * Keeps a button's click listeners, decides whether it can be used, and tints its graphic. Click
 * invokes the listeners only if the button is active and no CanvasGroup in effect forbids it.
 * RefreshTint picks a colour from the same kind of state and fades towards it.
 */
#include "engine/ui/Button.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

// An empty listener still uses up an id, so removing that id later does nothing.
uint64_t ButtonClickedEvent::AddListener(Listener listener) {
  const uint64_t id = nextId_++;
  if (listener) connections_.emplace_back(id, event_.Connect(std::move(listener)));
  return id;
}

void ButtonClickedEvent::RemoveListener(uint64_t id) {
  std::erase_if(connections_, [id](const auto& c) { return c.first == id; });
}

void ButtonClickedEvent::RemoveAllListeners() {
  connections_.clear();
}

void Button::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}

void Button::OnDisable() {
  pressed_ = false;
}

void Button::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

bool Button::IsInteractableInHierarchy() const {
  if (!interactable_) return false;
  for (const SceneObject* o = Owner(); o; o = o->Parent()) {
    const auto* group = o->GetComponent<CanvasGroup>();
    if (!group || !group->Enabled()) continue;
    if (!group->interactable) return false;
    // Comes after the interactable test, so a group that ignores its parents can still block the
    // button itself.
    if (group->ignoreParentGroups) break;
  }
  return true;
}

void Button::Click() {
  if (!IsActiveAndEnabled() || !IsInteractableInHierarchy()) return;
  onClick.Invoke();
}

Graphic* Button::Target() const {
  if (Graphic* g = targetGraphic.Get()) return g;
  return Owner()->GetComponent<Graphic>();
}

Color Button::CurrentTint() const {
  const double now = GetEngine().time.time;
  if (colors.fadeDuration <= 0) return tintTo_;
  const float t = static_cast<float>((now - tintStart_) / colors.fadeDuration);
  return Lerp(tintFrom_, tintTo_, t);
}

void Button::RefreshTint(bool groupInteractable, double now) {
  // Disabled outranks pressed, so a held button that becomes unusable shows the disabled colour.
  const Color want = !(interactable_ && groupInteractable) ? colors.disabled
                     : pressed_                            ? colors.pressed
                                                           : colors.normal;
  if (tintStart_ < -1e8) {
    // The first look is shown at once; only later changes fade.
    tintFrom_ = tintTo_ = want;
    tintStart_ = now;
  } else if (!(want == tintTo_)) {
    // Must come before tintTo_ changes, so a fade cut short continues from the colour it had
    // reached.
    tintFrom_ = CurrentTint();
    tintTo_ = want;
    tintStart_ = now;
  }
  if (Graphic* g = Target()) g->buttonTint_ = CurrentTint();
}

}  // namespace engine::ui
