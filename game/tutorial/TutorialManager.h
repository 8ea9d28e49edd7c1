// TutorialManager (interim): reports the tutorial as done, which lets every gesture through.
#pragma once

#include "engine/core/Component.h"
#include "game/core/GameTypes.h"

namespace tessera {

class TutorialManager : public engine::Component {
 public:
  static inline TutorialManager* Instance = nullptr;
  [[nodiscard]] TutorialStep CurrentTutorialStep() const { return TutorialStep::Done; }

  // The step in force: Done when no tutorial exists.
  static TutorialStep Step() { return Instance ? Instance->CurrentTutorialStep() : TutorialStep::Done; }

 protected:
  void Awake() override { Instance = this; }
  void OnDestroy() override {
    if (Instance == this) Instance = nullptr;
  }
};

}  // namespace tessera
