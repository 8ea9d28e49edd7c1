/*
 * Lights up when the static current-colour event announces this button's index and goes dark for
 * another index; the connection lasts only while the component is enabled. Colour and progress are
 * pushed in through SetColor and ShowProgress, whereas the colour-blind switch is polled every
 * frame. Colour and counts are stored before any widget is touched, so they hold without images.
 */
#include "game/ui/ColorButtonController.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "game/painting/PlayerController.h"
#include "game/ui/ColourBlindMode.h"

namespace tessera {

void ColorButtonController::OnEnable() {
  changeCurrent_ = PlayerController::ChangeCurrentColorEvent.Connect(
      [this](int current) { OnChangeCurrentEvent(current); });
}

void ColorButtonController::OnDisable() { changeCurrent_.Disconnect(); }

void ColorButtonController::Update() {
  // The switch can change in the settings while the palette is up.
  if (auto* t = symbolText.Get()) {
    engine::SceneObject* badge = t->Owner()->Parent();
    // The symbol's parent is switched, so the whole badge goes with it, and only when its state
    // differs from the mode.
    if (badge && badge->ActiveSelf() != ColourBlindMode::enabled) badge->SetActive(ColourBlindMode::enabled);
  }
}

void ColorButtonController::OnChangeCurrentEvent(int current) {
  if (current == index)
    HighLight();
  else
    UnHighlight();
}

void ColorButtonController::HighLight() {
  if (auto* h = highlightImg.Get()) {
    h->Owner()->SetActive(true);
    // The swatch's present colour wins; the stored one serves when there is no swatch image.
    h->SetColor(btnImg ? btnImg->GetColor() : color);
  }
}

void ColorButtonController::UnHighlight() {
  if (auto* h = highlightImg.Get()) h->Owner()->SetActive(false);
}

void ColorButtonController::SetColor(const engine::Color& newColor) {
  color = newColor;
  if (auto* b = btnImg.Get()) b->SetColor(newColor);
  if (auto* h = highlightImg.Get()) h->SetColor(newColor);
}

void ColorButtonController::ShowProgress(int painted, int total) {
  paintedCount = painted;
  totalCount = total;
  // 30 of 40 fills 0.75 of the ring. A total of 0 leaves it empty instead of dividing by zero, and
  // IsDone is false then too.
  if (auto* ring = progressRing.Get())
    ring->fillAmount = total > 0 ? std::clamp(static_cast<float>(painted) / static_cast<float>(total), 0.0f, 1.0f) : 0;
  if (auto* mark = doneMark.Get()) mark->SetActive(IsDone());
  // A finished colour stays tappable (it can still be recoloured) but reads as done.
  if (auto* text = indexText.Get()) {
    engine::Color c = text->GetColor();
    c.a = IsDone() ? 0.35f : 1.0f;
    text->SetColor(c);
  }
}

bool ColorButtonController::IsHighlighted() const {
  auto* h = highlightImg.Get();
  return h && h->Owner()->ActiveSelf();
}

}  // namespace tessera
