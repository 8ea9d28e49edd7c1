// ColorButtonController (interim): a palette button reduced to the colour it shows, which a colour
// group updates when the player recolours it. The palette proper replaces this.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace tessera {

class ColorButtonController : public engine::Component {
 public:
  engine::Color color = engine::Color::White();

  void SetColor(const engine::Color& newColor) { color = newColor; }
};

}  // namespace tessera
