// PaintingLink: the screens' calls into the painting controller, in one place, each safe to make
// when no controller exists (tools and tests that build screens alone).
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameTypes.h"
#include "game/painting/PlayerController.h"

namespace tessera::painting_link {

inline void ShowColorScroll(PlayerController* p, bool show) {
  if (p) p->ShowColorScroll(show);
}
inline void ChangeColorIndex(PlayerController* p, int index) {
  if (p) p->ChangeColorIndex(index, true, false);
}
inline engine::SceneObject* CurrentColorObject(PlayerController* p) { return p ? p->currentColorObject.Get() : nullptr; }
inline bool HasCreateModel(PlayerController* p) { return p && p->hasCreateModel; }
inline void MarkModelDeleted(PlayerController* p) {
  if (!p) return;
  p->hasCreateModel = false;
  p->hasDelete = true;
}
inline void CreateModel(PlayerController* p) {
  if (p) p->CreateModel();
}
inline void ChangeModel(PlayerController* p) {
  if (p) p->ChangeModel();
}
inline void ContinuePlaying(PlayerController* p) {
  if (p) p->ContinuePlaying();
}
inline void HandleBackBtn(PlayerController* p) {
  if (p) p->HandleBackBtn();
}
// The models with a painted thumbnail, in coloured-list order; null without a controller.
inline const std::vector<ModelColored>* ModelColoreds(PlayerController* p) { return p ? &p->modelColoreds : nullptr; }
inline void SetColoredObjectTab(PlayerController* p, engine::SceneObject* tab) {
  if (p) p->coloredObjectTab = tab;
}
inline void StartGetSprite(PlayerController* p, int packIndex, int modelIndex, engine::SceneObject* cell) {
  if (p) p->StartGetSprite(packIndex, modelIndex, cell);
}
inline void ChangeSpriteByIndex(PlayerController* p, int packIndex, int modelIndex, const engine::ui::Sprite& sprite,
                                bool toOriginal) {
  if (p) p->ChangeSpriteByIndex(packIndex, modelIndex, sprite, toOriginal);
}

}  // namespace tessera::painting_link
