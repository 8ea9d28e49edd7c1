// GameManager: the coarse game state, the count of models opened, the events that announce
// state changes and model loading, and the tunable numbers other components read.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "game/core/GameTypes.h"

namespace tessera {

class PlayerController;

class GameManager : public engine::Component {
 public:
  static inline GameManager* Instance = nullptr;
  static inline engine::Event<tessera::GameState, tessera::GameState> GameStateChanged;
  static inline engine::Event<int> AddGameCount{engine::kNoOpListener};
  static inline engine::Event<> StartLoadingModel;
  static inline engine::Event<> CompleteLoadingModel;
  static inline bool isRestart = false;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    Instance = nullptr;
    GameStateChanged.Reset();
    AddGameCount.Reset();
    StartLoadingModel.Reset();
    CompleteLoadingModel.Reset();
    isRestart = false;
    gameCount_ = 0;
  }

  // Tunables (the scene may set them before Awake).
  int countCombineMesh = 50;
  // Saved painted cubes a model shows per frame while it loads (see Model::restoreCubesPerFrame).
  int restoreCubesPerFrame = 4000;
  float autoRotateSpeed = 45;
  float autoRotateHeightAngle = 45;
  float autoRotateView = 1.5f;
  float speedRebuildModel = 1000;  // cubes per second; seconds per cube after Awake
  int spriteLoadLimit = 1;
  int targetFrameRate = 30;
  float orignalOrthographicSize = 2.1f;
  float sizeShowNumberFace = 1.6f;
  float minZoom = 0.5f;
  float maxZoom = 2.75f;
  float zoomSpeed = 1;
  float mouseHoldTime = 0.1f;
  float rotateXSpeed = 7;
  float rotateYSpeed = 7;
  int initialBombs = 5;
  int initialMagnifiers = 5;
  int addBombs = 5;
  int addMagnifiers = 5;
  // Coins: a finished model pays one coin per cubesPerCompletionCoin cubes, at least
  // minCompletionCoins, once per model; the popups sell one booster or a locked model.
  int cubesPerCompletionCoin = 20;
  int minCompletionCoins = 10;
  int bombPrice = 30;
  int magnifierPrice = 20;
  int unlockModelPrice = 200;

  static int GameCount() { return gameCount_; }
  static void SetGameCount(int value) { gameCount_ = value; }

  engine::Color numberSelectedColor{1, 1, 1, 1};
  engine::Ref<PlayerController> playerController;

  [[nodiscard]] tessera::GameState GameState() const { return gameState_; }
  void SetGameState(tessera::GameState state);

  void PrepareGame();
  void StartGame();
  void PlayGame();
  void GameOver();
  void RestartGame(float delay);
  void Loading();
  void FinishLoading();
  void IncreaseGameCount();
  void HidePlayer();
  void ShowPlayer();
  void PlayerController_PlayerDied();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task CRRestartGame(float delay);

  static inline int gameCount_ = 0;
  tessera::GameState gameState_ = tessera::GameState::Prepare;
  engine::Connection playerDied_;
};

}  // namespace tessera
