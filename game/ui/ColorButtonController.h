// ColorButtonController: one numbered palette button; shows its colour group's colour and number,
// and highlights itself when the painting controller selects its colour. Shows the group's progress
// as a ring and, once every cube is painted, a tick and a faded swatch.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tessera {

class ColorButtonController : public engine::Component {
 public:
  engine::Ref<engine::ui::Button> button;
  engine::Ref<engine::ui::Image> btnImg;
  engine::Ref<engine::ui::Text> indexText;
  engine::Ref<engine::ui::Image> highlightImg;
  engine::Ref<engine::ui::Image> progressRing;    // radial fill: painted / total
  engine::Ref<engine::SceneObject> doneMark;      // the tick, shown once the colour is finished
  engine::Ref<engine::ui::Text> symbolText;       // colour-blind mode: the colour's shape
  int index = 0;
  // The colour the button shows now (kept also without images, e.g. in model tests).
  engine::Color color = engine::Color::White();

  void HighLight();
  void UnHighlight();
  void SetColor(const engine::Color& newColor);
  void OnChangeCurrentEvent(int current);
  void ShowProgress(int painted, int total);

  int paintedCount = 0;
  int totalCount = 0;
  [[nodiscard]] bool IsDone() const { return totalCount > 0 && paintedCount >= totalCount; }

  [[nodiscard]] bool IsHighlighted() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  engine::Connection changeCurrent_;
};

}  // namespace tessera
