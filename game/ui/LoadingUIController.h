// LoadingUIController (interim): the loading overlay reduced to hiding itself. The overlay proper
// (label animation, phrases) replaces this.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace tessera {

class LoadingUIController : public engine::Component {
 public:
  void Hide() { Owner()->SetActive(false); }
};

}  // namespace tessera
