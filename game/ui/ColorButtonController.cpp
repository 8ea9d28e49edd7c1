#include "game/ui/ColorButtonController.h"

#include "engine/core/SceneObject.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void ColorButtonController::OnEnable() {
  changeCurrent_ = PlayerController::ChangeCurrentColorEvent.Connect(
      [this](int current) { OnChangeCurrentEvent(current); });
}

void ColorButtonController::OnDisable() { changeCurrent_.Disconnect(); }

void ColorButtonController::OnChangeCurrentEvent(int current) {
  if (current == index)
    HighLight();
  else
    UnHighlight();
}

void ColorButtonController::HighLight() {
  if (auto* h = highlightImg.Get()) {
    h->Owner()->SetActive(true);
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

bool ColorButtonController::IsHighlighted() const {
  auto* h = highlightImg.Get();
  return h && h->Owner()->ActiveSelf();
}

}  // namespace tessera
