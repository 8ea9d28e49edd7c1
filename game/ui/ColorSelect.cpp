#include "game/ui/ColorSelect.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/model/ColorController.h"
#include "game/ui/PaintingLink.h"

namespace tessera {
namespace {
ColorController* SelectedGroup() {
  engine::SceneObject* object = painting_link::CurrentColorObject(PlayerController::Current());
  return object ? object->GetComponent<ColorController>() : nullptr;
}
}  // namespace

void ColorSelect::ChangeColor() {
  auto* group = SelectedGroup();
  auto* image = Owner()->GetComponent<engine::ui::Image>();
  if (group && image) group->ChangeColor(false, image->GetColor());
}

void ColorSelect::ChangeColorDefault() {
  if (auto* group = SelectedGroup()) group->ChangeColor(true, group->originalColor);
}

}  // namespace tessera
