// ColorSelect: one entry of the colour picker; its image colour is what it gives the selected
// colour group (or, for the authored-colour button, the group goes back to its own colour).
#pragma once

#include "engine/core/Component.h"

namespace tessera {

class ColorSelect : public engine::Component {
 public:
  void ChangeColor();
  void ChangeColorDefault();
};

}  // namespace tessera
