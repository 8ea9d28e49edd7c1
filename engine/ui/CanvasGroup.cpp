/*
 * Registers the group with the UI system on Awake and unregisters it if that system still exists.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void CanvasGroup::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}
void CanvasGroup::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

}  // namespace engine::ui
