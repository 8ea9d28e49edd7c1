/*
 * Forwards each call to the controller it is given and does nothing when that pointer is null; the
 * queries then answer null or false. No state is kept here, so answers come from the controller's
 * live fields.
 */
#include "game/ui/PaintingLink.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Sprite.h"
#include "game/painting/PlayerController.h"

namespace tessera::painting_link {

void ShowColorScroll(PlayerController* p, bool show) {
  if (p) p->ShowColorScroll(show);
}

void ChangeColorIndex(PlayerController* p, int index) {
  if (p) p->ChangeColorIndex(index, true, false);
}

engine::SceneObject* CurrentColorObject(PlayerController* p) {
  return p ? p->currentColorObject.Get() : nullptr;
}

bool HasCreateModel(PlayerController* p) {
  return p && p->hasCreateModel;
}

// Changes the two flags together and calls nothing on the controller, so HasCreateModel answers
// false straight afterwards.
void MarkModelDeleted(PlayerController* p) {
  if (!p) return;
  p->hasCreateModel = false;
  p->hasDelete = true;
}

void CreateModel(PlayerController* p) {
  if (p) p->CreateModel();
}

void ChangeModel(PlayerController* p) {
  if (p) p->ChangeModel();
}

void ContinuePlaying(PlayerController* p) {
  if (p) p->ContinuePlaying();
}

void HandleBackBtn(PlayerController* p) {
  if (p) p->HandleBackBtn();
}

// Points into the controller rather than at a copy, so the result must not be kept beyond the
// controller's life.
const std::vector<ModelColored>* ModelColoreds(PlayerController* p) {
  return p ? &p->modelColoreds : nullptr;
}

void SetColoredObjectTab(PlayerController* p, engine::SceneObject* tab) {
  if (p) p->coloredObjectTab = tab;
}

void StartGetSprite(PlayerController* p, int packIndex, int modelIndex, engine::SceneObject* cell) {
  if (p) p->StartGetSprite(packIndex, modelIndex, cell);
}

void ChangeSpriteByIndex(PlayerController* p, int packIndex, int modelIndex,
                         const engine::ui::Sprite& sprite, bool toOriginal) {
  if (p) p->ChangeSpriteByIndex(packIndex, modelIndex, sprite, toOriginal);
}

}  // namespace tessera::painting_link
