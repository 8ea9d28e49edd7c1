// The game's process-wide state (the painting controller's flags, the model on screen, the
// gallery's pick) back to a fresh start, so that each test starts as a new process would.
#pragma once

#include "game/core/GameManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/Model.h"
#include "game/painting/PlayerController.h"
#include "game/services/AdDisplayer.h"
#include "game/ui/ColourBlindMode.h"

namespace testing_support {

inline void ResetGameStatics() {
  tessera::Model::currentData.reset();
  tessera::PlayerController::isPlay = false;
  tessera::PlayerController::canMove = true;
  tessera::PlayerController::activeBlock = false;
  tessera::PlayerController::currentModel.Reset();
  tessera::CharacterSelectManager::ResetStatics();
  tessera::GameManager::isRestart = false;
  tessera::ColourBlindMode::ResetStatics();
  tessera::AdDisplayer::gameCount = 0;  // otherwise an earlier test's visits bring an interstitial
}

}  // namespace testing_support
