// PlayerController (interim): only the events other components subscribe to today. The painting
// controller proper replaces this.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace tessera {

class PlayerController : public engine::Component {
 public:
  static inline bool showDebugLog = false;
  static inline engine::Event<> PlayerDied;
  static inline engine::Event<> RebuildModel;
  static inline engine::Event<> EndRebuild;
  static inline engine::Event<> CompleteRebuild;
  static inline engine::Event<> CompletePaintTutorial{engine::kNoOpListener};
  static inline engine::Event<int> ChangeCurrentColorEvent{engine::kNoOpListener};
};

}  // namespace tessera
