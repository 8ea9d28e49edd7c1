/*
 * Carries a tap in the colour picker to the colour group selected in the painting controller. Both
 * entry points look the group up afresh, recolour it through ColorController and then redraw the
 * remaining-cubes badge. Without a selected group nothing happens.
 */
#include "game/ui/ColorSelect.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "game/model/ColorController.h"
#include "game/painting/PlayerController.h"
#include "game/ui/PaintingLink.h"

namespace tessera {
namespace {
ColorController* SelectedGroup() {
  engine::SceneObject* object = painting_link::CurrentColorObject(PlayerController::Current());
  return object ? object->GetComponent<ColorController>() : nullptr;
}
}  // namespace

// The remaining-cubes badge wears the selected colour: it must not keep the old one until the next cube.
static void RefreshBadge(ColorController* group) {
  PlayerController* player = PlayerController::Current();
  // A group with no cubes left is skipped, so recolouring a finished colour does not bring the
  // badge up.
  if (player && group && group->cubeRemain > 0) player->ShowTextCubeRemain(group->ShowRemain());
}

void ColorSelect::ChangeColor() {
  auto* group = SelectedGroup();
  auto* image = Owner()->GetComponent<engine::ui::Image>();
  if (!group || !image) return;
  // The new colour is read from the tapped entry's own image, so an entry without one does
  // nothing.
  group->ChangeColor(false, image->GetColor());
  RefreshBadge(group);
}

void ColorSelect::ChangeColorDefault() {
  auto* group = SelectedGroup();
  if (!group) return;
  group->ChangeColor(true, group->originalColor);
  RefreshBadge(group);
}

}  // namespace tessera
