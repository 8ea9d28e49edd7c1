/*
 * Switches the loading overlay on and off and runs the label's blinking task in between. isShowing
 * guards both directions, so repeated calls neither start a second task nor stop one twice.
 */
#include "game/ui/LoadingUIController.h"

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"

namespace tessera {

void LoadingUIController::Awake() {
  instance = this;
  // Takes effect because isShowing starts out true; with false the guard would leave the overlay
  // visible.
  Hide();
}

void LoadingUIController::OnDestroy() {
  // A newer controller may have taken the static over, and it must keep it.
  if (instance == this) instance = nullptr;
}

engine::SceneObject* LoadingUIController::Container() const {
  return container ? container.Get() : Owner();
}

void LoadingUIController::Show() {
  if (isShowing) return;
  if (auto* c = Container()) c->SetActive(true);
  // Tasks stop with an inactive object: start only once the overlay is live.
  if (IsActiveAndEnabled()) loadingAnimationTask = StartCoroutine(AnimationLoading(0));
  isShowing = true;
}

void LoadingUIController::Hide() {
  if (!isShowing) return;
  StopCoroutine(loadingAnimationTask);
  if (auto* c = Container()) c->SetActive(false);
  isShowing = false;
}

engine::Task LoadingUIController::AnimationLoading(int count) {
  while (true) {
    co_await engine::WaitForSeconds{0.25f};
    engine::ui::Text* label = loadingText.Get();
    // Checked after each wait, since the label may be gone or hidden by then.
    if (!label || !label->Owner()->ActiveInHierarchy()) co_return;
    // From 0 the first tick adds the dot, the next restores the plain phrase, so a full blink
    // takes 0.5 s.
    if (count <= 0) {
      label->SetText(label->GetText() + ".");
      ++count;
    } else {
      label->SetText(GetEngine().Get<engine::Localization>().GetTranslation("MainMenu/LOADING"));
      count = 0;
    }
  }
}

}  // namespace tessera
