// CharacterSelectManager (interim): only the flag that makes the gallery ignore taps while a model
// loads. The gallery screen proper replaces this.
#pragma once

#include "engine/core/Component.h"

namespace tessera {

class CharacterSelectManager : public engine::Component {
 public:
  // A model was picked and is loading: further picks are ignored until it has loaded.
  static inline bool hasSelect = false;
};

}  // namespace tessera
