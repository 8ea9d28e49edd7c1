/*
 * Adds up painted and total cubes over the current model's colour groups on each update, then
 * shows the ratio on the bar and the whole percentage on the label.
 */
#include "game/ui/PaintProgress.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "game/model/ColorController.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void PaintProgress::Refresh() {
  painted = 0;
  total = 0;
  if (engine::SceneObject* model = PlayerController::currentModel.Get()) {
    // The root's last child is the ground plate.
    for (size_t i = 0; i + 1 < model->ChildCount(); ++i)
      if (auto* group = model->GetChild(i)->GetComponent<ColorController>()) {
        painted += group->PaintedCubes();
        total += group->TotalCubes();
      }
  }
  // Without a model or cubes the total is 0, and this test avoids the division; 1 of 3 cubes fills
  // 0.333 and reads 33%.
  if (auto* b = bar.Get()) b->fillAmount = total > 0 ? static_cast<float>(painted) / static_cast<float>(total) : 0;
  if (auto* t = label.Get()) {
    const std::string text = std::to_string(Percent()) + "%";
    if (t->GetText() != text) t->SetText(text);
  }
}

}  // namespace tessera
