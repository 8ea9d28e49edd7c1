// UIManager: switches the screens (gallery, painting, completion, settings, share, reward) with the
// game state and the painting controller's rebuild events, and hosts the entries buttons call.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"
#include "game/services/ScreenshotSharer.h"

namespace tessera {

class UIManager : public engine::Component {
 public:
  static inline UIManager* Instance = nullptr;
  // The painting-screen child that the controls' return leaves alone: the colour picker panel,
  // which only the painting controller opens and closes.
  static constexpr const char* COLOR_SCROLL_NAME = "ColorScroll";

  engine::Ref<engine::SceneObject> backBtn;
  engine::Ref<engine::SceneObject> completeUI;
  engine::Ref<engine::SceneObject> selectionUi;
  engine::Ref<engine::SceneObject> gameplayUi;
  engine::Ref<engine::SceneObject> mainCanvas;
  engine::Ref<engine::SceneObject> characterSelectionUI;
  engine::Ref<engine::SceneObject> header, title, playBtn, restartBtn, menuButtons, newBestScore;
  engine::Ref<engine::ui::Text> score;
  engine::Ref<engine::ui::Text> bestScore;
  engine::Ref<engine::ui::Text> coinText;
  engine::Ref<engine::SceneObject> dailyRewardBtn;
  engine::Ref<engine::ui::Text> dailyRewardBtnText;
  engine::Ref<engine::SceneObject> rewardUI;
  engine::Ref<engine::SceneObject> watchRewardedAdBtn;
  engine::Ref<engine::SceneObject> settingsUI;
  engine::Ref<engine::SceneObject> soundOnBtn, soundOffBtn, musicOnBtn, musicOffBtn;
  engine::Ref<engine::SceneObject> leaderboardBtn, shareBtn;
  engine::Ref<engine::SceneObject> shareUI;
  // Sharing: the share screen's controller, handed the sharer's picture and clip on opening.
  engine::Ref<ShareUIController> shareUIController;
  engine::Ref<engine::ui::Animator> scoreAnimator, dailyRewardAnimator;
  bool hasDisableGameplayUi = false;

  // Screen operations.
  void Reset();
  void ShowStartUI();
  void ShowGameplayUI(bool isShow);
  void CompleteLoad();
  void ShowGameUI();
  void StartRebuild();
  void EndRebuild();
  void CompleteRebuild();
  void ShowContinuePlaying();
  void ShowGameOverUI();
  void ShowSettingsUI();
  void HideSettingsUI();
  void ShowCharacterSelectionScene();
  void CloseCharacterSelectionScene();
  void ShowScreenShot();
  void ShowShareUI();
  void HideShareUI();
  void OnScoreUpdated(int newScore);

  // Rewards: daily reward, coins for a rewarded advertisement, the reward screen.
  void ShowDailyRewardBtn();
  void GrabDailyReward();
  void ShowWatchForCoinsBtn();
  void WatchRewardedAd();
  void OnCompleteRewardedAdToEarnCoins();
  void ShowRewardUI(int reward);
  void HideRewardUI();
  void GameManager_GameStateChanged(GameState newState, GameState oldState);

  // Entries bound to controls.
  void StartGame();
  void EndGame();
  void RestartGame();
  void ToggleSound();
  void ToggleMusic();
  void ButtonClickSound();
  void UpdateSoundButtons();
  void UpdateMusicButtons();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void UpdateDailyRewardBtn();
  [[nodiscard]] std::string Phrase(const char* phrase, const char* english);

  std::vector<engine::Connection> connections_;
  // At most one: a coin advertisement that was skipped leaves it waiting, and it must not be
  // doubled by the next one.
  engine::Connection coinAd_;
};

}  // namespace tessera
