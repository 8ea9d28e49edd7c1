// PaintingLink: the screens' calls into the painting controller, in one place, each safe to make
// when no controller exists (tools and tests that build screens alone). Declared here without the
// controller's header, so that the screens' headers stay below painting/.
#pragma once

#include <vector>

#include "game/core/GameTypes.h"

namespace engine {
class SceneObject;
namespace ui {
class Sprite;
}
}  // namespace engine

namespace tessera {
class PlayerController;
}

namespace tessera::painting_link {

void ShowColorScroll(PlayerController* p, bool show);
void ChangeColorIndex(PlayerController* p, int index);
engine::SceneObject* CurrentColorObject(PlayerController* p);
bool HasCreateModel(PlayerController* p);
void MarkModelDeleted(PlayerController* p);
void CreateModel(PlayerController* p);
void ChangeModel(PlayerController* p);
void ContinuePlaying(PlayerController* p);
void HandleBackBtn(PlayerController* p);
// The models with a painted thumbnail, in coloured-list order; null without a controller.
const std::vector<ModelColored>* ModelColoreds(PlayerController* p);
void SetColoredObjectTab(PlayerController* p, engine::SceneObject* tab);
void StartGetSprite(PlayerController* p, int packIndex, int modelIndex, engine::SceneObject* cell);
void ChangeSpriteByIndex(PlayerController* p, int packIndex, int modelIndex,
                         const engine::ui::Sprite& sprite, bool toOriginal);

}  // namespace tessera::painting_link
