/*
 * Registers the mask with the UI system on Awake and unregisters it on destruction.
 */
#include "engine/ui/RectMask.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void RectMask::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}
void RectMask::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

}  // namespace engine::ui
