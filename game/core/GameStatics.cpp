/*
 * Calls one reset after another so that a new game in the same process starts from clean statics.
 * Resets such as GameManager's null the Instance pointer and reset the events without destroying
 * the object behind them. A component still alive afterwards can no longer be reached through
 * Instance, and its OnDestroy, which first compares Instance with itself, leaves a successor's
 * pointer alone.
 */
#include "game/core/GameStatics.h"

#include "game/audio/SoundManager.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/core/ScoreManager.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/PopUpController.h"
#include "game/gallery/StockPicture.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/model/NumberMaterials.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/ModelProgress.h"
#include "game/services/AdDisplayer.h"
#include "game/services/ScreenshotSharer.h"
#include "game/services/Timelapse.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/ColourBlindMode.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/UIManager.h"

namespace tessera {

void ResetGameStatics() {
  // Grouped by subsystem, in the order of game/'s folders.
  SoundManager::ResetStatics();
  CameraMovement::ResetStatics();
  // Also drops a pending isRestart, which would otherwise send the next game's PrepareGame
  // straight on to Playing.
  GameManager::ResetStatics();
  FaceMerge::ResetStatics();
  // Covers the pointer and the two events; the scores themselves are plain members and go with
  // their object.
  ScoreManager::ResetStatics();
  BombManager::ResetStatics();
  CoinManager::ResetStatics();
  DailyRewardController::ResetStatics();
  MagnifierManager::ResetStatics();
  CharacterManager::ResetStatics();
  CharacterSelectManager::ResetStatics();
  PopUpController::ResetStatics();
  // A free function rather than a static member, because it empties a cache.
  ResetStockPictureCache();
  Model::ResetStatics();
  ModelLoader::ResetStatics();
  SharedMaterials::ResetStatics();
  NumberMaterials::ResetStatics();
  PlayerController::ResetStatics();
  DataController::ResetStatics();
  ModelProgress::ResetStatics();
  AdDisplayer::ResetStatics();
  ScreenshotSharer::ResetStatics();
  TimelapseRecorder::ResetStatics();
  TutorialManager::ResetStatics();
  ColourBlindMode::ResetStatics();
  LoadingUIController::ResetStatics();
  UIManager::ResetStatics();
}

}  // namespace tessera
