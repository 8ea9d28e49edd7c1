#include "game/ui/UIManager.h"

#include <functional>
#include <string>

#include "engine/core/SceneObject.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/ScoreManager.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

template <typename T>
void SetActive(const engine::Ref<T>& component, bool active) {
  if (auto* c = component.Get()) c->Owner()->SetActive(active);
}

bool IsActive(const engine::Ref<engine::SceneObject>& object) {
  auto* o = object.Get();
  return o && o->ActiveSelf();
}

engine::Task RunAfter(float seconds, std::function<void()> fn) {
  co_await engine::WaitForSeconds{seconds};
  fn();
}

}  // namespace

void UIManager::Awake() { Instance = this; }

void UIManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UIManager::OnEnable() {
  connections_.push_back(GameManager::GameStateChanged.Connect(
      [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); }));
  connections_.push_back(GameManager::CompleteLoadingModel.Connect([this] { CompleteLoad(); }));
  connections_.push_back(PlayerController::RebuildModel.Connect([this] { StartRebuild(); }));
  connections_.push_back(PlayerController::EndRebuild.Connect([this] { EndRebuild(); }));
  connections_.push_back(PlayerController::CompleteRebuild.Connect([this] { CompleteRebuild(); }));
  connections_.push_back(ScoreManager::ScoreUpdated.Connect([this](int s) { OnScoreUpdated(s); }));
}

void UIManager::OnDisable() { connections_.clear(); }

void UIManager::Start() {
  if (score && !scoreAnimator) scoreAnimator = score->Owner()->GetComponent<engine::ui::Animator>();
  if (dailyRewardBtn && !dailyRewardAnimator)
    dailyRewardAnimator = dailyRewardBtn->GetComponent<engine::ui::Animator>();
  Reset();
  ShowStartUI();
}

void UIManager::Update() {
  if (auto* label = bestScore.Get())
    if (ScoreManager::Instance) label->SetText(std::to_string(ScoreManager::Instance->HighScore()));
  if (IsActive(settingsUI)) {
    UpdateSoundButtons();
    UpdateMusicButtons();
  }
}

void UIManager::Reset() {
  SetActive(mainCanvas, true);
  for (auto* o : {&characterSelectionUI, &header, &title, &newBestScore, &playBtn, &menuButtons, &dailyRewardBtn})
    SetActive(*o, false);
  SetActive(score, false);
  SetActive(leaderboardBtn, true);
  SetActive(shareBtn, true);
  SetActive(settingsUI, false);
  SetActive(shareUI, false);
  SetActive(watchRewardedAdBtn, false);
}

void UIManager::ShowStartUI() {
  ShowGameplayUI(false);
  for (auto* o : {&settingsUI, &header, &title, &playBtn, &restartBtn, &menuButtons, &shareBtn})
    SetActive(*o, false);
}

void UIManager::ShowGameplayUI(bool isShow) {
  SetActive(selectionUi, !isShow);
  SetActive(gameplayUi, isShow);
  if (!isShow) return;
  SetActive(completeUI, false);
  if (hasDisableGameplayUi) {
    if (auto* g = gameplayUi.Get())
      for (size_t i = 0; i < g->ChildCount(); ++i) {
        engine::SceneObject* child = g->GetChild(i);
        // The palette stays as the painting controller left it.
        if (!child->ActiveSelf() && child->Name() != "ColorScroll") child->SetActive(true);
      }
    hasDisableGameplayUi = false;
  }
}

void UIManager::CompleteLoad() { ShowGameplayUI(true); }

void UIManager::ShowGameUI() {
  ShowGameplayUI(true);
  for (auto* o : {&header, &title, &playBtn, &menuButtons, &dailyRewardBtn, &watchRewardedAdBtn})
    SetActive(*o, false);
  SetActive(score, false);
}

void UIManager::StartRebuild() {
  if (auto* g = gameplayUi.Get())
    for (size_t i = 0; i < g->ChildCount(); ++i) g->GetChild(i)->SetActive(false);
  hasDisableGameplayUi = true;
}

void UIManager::EndRebuild() { ShowGameplayUI(true); }

void UIManager::CompleteRebuild() {
  SetActive(gameplayUi, true);
  SetActive(backBtn, true);
  SetActive(completeUI, true);
  for (auto* o : {&selectionUi, &title, &menuButtons, &settingsUI, &shareUI}) SetActive(*o, false);
}

void UIManager::ShowContinuePlaying() { CompleteRebuild(); }

void UIManager::ShowGameOverUI() {
  ShowGameplayUI(false);
  for (auto* o : {&selectionUi, &title, &settingsUI}) SetActive(*o, false);
}

void UIManager::ShowSettingsUI() { SetActive(settingsUI, true); }
void UIManager::HideSettingsUI() { SetActive(settingsUI, false); }

void UIManager::ShowCharacterSelectionScene() {
  SetActive(mainCanvas, false);
  SetActive(characterSelectionUI, true);
}

void UIManager::CloseCharacterSelectionScene() {
  SetActive(mainCanvas, true);
  SetActive(characterSelectionUI, false);
}

void UIManager::ShowScreenShot() {
  StartCoroutine(RunAfter(0.25f, [this] { ShowShareUI(); }));
}

// No screenshot sharer on this platform yet: the share screen opens without a picture.
void UIManager::ShowShareUI() { SetActive(shareUI, true); }
void UIManager::HideShareUI() { SetActive(shareUI, false); }

void UIManager::OnScoreUpdated(int newScore) {
  (void)newScore;
  if (auto* a = scoreAnimator.Get()) a->Play("NewScore");
}

void UIManager::GameManager_GameStateChanged(GameState newState, GameState oldState) {
  (void)oldState;
  switch (newState) {
    case GameState::Prepare:
    case GameState::PreGameOver:
      ShowGameplayUI(false);
      break;
    case GameState::Playing:
      ShowGameUI();
      break;
    case GameState::Paused:
      break;
    case GameState::GameOver:
      StartCoroutine(RunAfter(1.0f, [this] { ShowGameOverUI(); }));
      break;
  }
}

void UIManager::StartGame() {
  if (GameManager::Instance) GameManager::Instance->StartGame();
}
void UIManager::EndGame() {
  if (GameManager::Instance) GameManager::Instance->GameOver();
}
void UIManager::RestartGame() {
  if (GameManager::Instance) GameManager::Instance->RestartGame(0.2f);
}

void UIManager::ToggleSound() {
  if (SoundManager::Instance) SoundManager::Instance->ToggleSound();
}
void UIManager::ToggleMusic() {
  if (SoundManager::Instance) SoundManager::Instance->ToggleMusic();
}
void UIManager::ButtonClickSound() {
  if (SoundManager::Instance) SoundManager::Instance->ButtonClickSound();
}

void UIManager::UpdateSoundButtons() {
  const bool off = SoundManager::Instance && SoundManager::Instance->IsSoundOff();
  SetActive(soundOnBtn, !off);
  SetActive(soundOffBtn, off);
}

void UIManager::UpdateMusicButtons() {
  const bool off = SoundManager::Instance && SoundManager::Instance->IsMusicOff();
  SetActive(musicOnBtn, !off);
  SetActive(musicOffBtn, off);
}

}  // namespace tessera
