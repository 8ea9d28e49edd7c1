/*
 * Registers a drawn element with the UI system for its lifetime and turns a local rectangle into
 * four screen-space vertices for the frame's draw list.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void Graphic::Awake() {
  GetEngine().Get<UiSystem>().Register(this);
}
void Graphic::OnDestroy() {
  if (auto* ui = GetEngine().Find<UiSystem>()) ui->Unregister(Owner(), this);
}

void Graphic::PushQuad(UiDrawList& out, const GraphicPlacement& placement, const Rect& local,
                       const Rect& uv, const Rect& itemLocal) {
  const glm::vec2 pixels(glm::length(placement.axisX), glm::length(placement.axisY));
  const glm::vec2 corners[4] = {
      local.min, {local.max.x, local.min.y}, local.max, {local.min.x, local.max.y}};
  const glm::vec2 uvs[4] = {uv.min, {uv.max.x, uv.min.y}, uv.max, {uv.min.x, uv.max.y}};
  // The third vertex value is the corner's offset from itemLocal's lower left corner, in pixels
  // along the unrotated axes.
  for (int i = 0; i < 4; ++i)
    out.vertices.push_back(
        {placement.ToScreen(corners[i]), uvs[i], (corners[i] - itemLocal.min) * pixels});
}

}  // namespace engine::ui
