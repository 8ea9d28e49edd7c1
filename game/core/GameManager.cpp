/*
 * Drives the game through its states: every transition goes through SetGameState, which announces
 * the new and the old state. Start enters Prepare and, when the static isRestart flag is set, goes
 * straight on to Playing. RestartGame sets that flag and reloads the scene after a delay, so the
 * flag carries the wish over to the manager of the reloaded scene. A player's death arrives as a
 * static event, connected only between OnEnable and OnDisable, and leads to GameOver.
 */
#include "game/core/GameManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/ScoreManager.h"
#include "game/painting/PlayerController.h"

namespace tessera {

using State = tessera::GameState;

void GameManager::Awake() {
  // Must run once per component: a second pass would turn 0.001 back into 1000.
  speedRebuildModel = 1.0f / speedRebuildModel;
  // The newest instance wins here, unlike in KeepFirstInstance. The old one goes first because its
  // OnDestroy may clear Instance, which the next line then fills.
  if (Instance && Instance != this) GetScene().DestroyImmediate(Instance->Owner());
  Instance = this;
}

void GameManager::OnEnable() {
  playerDied_ = PlayerController::PlayerDied.Connect([this] { PlayerController_PlayerDied(); });
}

void GameManager::OnDisable() { playerDied_.Disconnect(); }

void GameManager::Start() {
  GetEngine().time.targetFrameRate = targetFrameRate;
  if (ScoreManager::Instance) ScoreManager::Instance->Reset();
  PrepareGame();
}

void GameManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void GameManager::SetGameState(tessera::GameState state) {
  // A repeated state raises nothing, so the first Prepare of a new manager is silent: gameState_
  // already starts there.
  if (state == gameState_) return;
  const tessera::GameState old = gameState_;
  // Stored before the event, so that a listener asking GameState() gets the new state.
  gameState_ = state;
  if (GameStateChanged.HasListeners()) GameStateChanged.Raise(state, old);
}

void GameManager::PrepareGame() {
  SetGameState(State::Prepare);
  if (isRestart) {
    isRestart = false;
    StartGame();
  }
}

void GameManager::StartGame() {
  SetGameState(State::Playing);
  if (auto* sound = SoundManager::Instance; sound && sound->background.clip)
    sound->PlayMusic(sound->background, true);
}

void GameManager::PlayGame() { SetGameState(State::Playing); }

void GameManager::GameOver() {
  if (auto* sound = SoundManager::Instance) {
    if (sound->background.clip) sound->StopMusic();
    sound->PlaySound(sound->gameOver, false, true, 1.0f);
  }
  SetGameState(State::GameOver);
  // Counted after the state event, whose listeners therefore still read the previous GameCount().
  gameCount_ += 1;
}

void GameManager::RestartGame(float delay) {
  isRestart = true;
  StartCoroutine(CRRestartGame(delay));
}

engine::Task GameManager::CRRestartGame(float delay) {
  co_await engine::WaitForSeconds{delay};
  GetScene().ReloadActiveScene();
}

void GameManager::Loading() {
  if (StartLoadingModel.HasListeners()) StartLoadingModel.Raise();
}

void GameManager::FinishLoading() {
  if (CompleteLoadingModel.HasListeners()) CompleteLoadingModel.Raise();
}

void GameManager::IncreaseGameCount() {
  gameCount_ += 1;
  AddGameCount.Raise(gameCount_);
}

void GameManager::HidePlayer() {
  if (auto* p = playerController.Get()) p->Owner()->SetActive(false);
}

void GameManager::ShowPlayer() {
  if (auto* p = playerController.Get()) p->Owner()->SetActive(true);
}

void GameManager::PlayerController_PlayerDied() { GameOver(); }

}  // namespace tessera
