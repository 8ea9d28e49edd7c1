/*
 * Switches the game's screens by turning scene objects on and off. Events from the game manager,
 * the painting controller and the score manager move it between gallery, painting, rebuild and
 * completed views, while Update polls coins, rewards, advertisements and settings. ShowGameplayUI
 * is the centre: it swaps gallery and painting view, and through hasDisableGameplayUi it undoes
 * the hiding done by StartRebuild. Screen references may be empty, which the SetActive and
 * IsActive helpers tolerate. Button handlers mostly pass the tap on to a manager or device
 * service.
 */
#include "game/ui/UIManager.h"

#include <functional>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/device/DeviceServices.h"
#include "engine/i18n/Localization.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "engine/render/RenderWorld.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/ScoreManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/DailyRewardController.h"
#include "game/economy/RewardUIController.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/PopUpController.h"
#include "game/painting/PlayerController.h"
#include "game/services/AdDisplayer.h"
#include "game/services/HouseAdProvider.h"

namespace tessera {
namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

// Acts on the component's owner, so the whole object appears or disappears, not just the
// component.
template <typename T>
void SetActive(const engine::Ref<T>& component, bool active) {
  if (auto* c = component.Get()) c->Owner()->SetActive(active);
}

bool IsActive(const engine::Ref<engine::SceneObject>& object) {
  auto* o = object.Get();
  return o && o->ActiveSelf();
}

// fn is taken by value so that it lives in the coroutine's frame during the wait; a reference to
// the caller's temporary would dangle.
engine::Task RunAfter(float seconds, std::function<void()> fn) {
  co_await engine::WaitForSeconds{seconds};
  fn();
}

}  // namespace

void UIManager::Awake() { Instance = this; }

void UIManager::OnDestroy() {
  coinAd_.Disconnect();
  // If another manager has since taken Instance, destroying this one must not clear it.
  if (Instance == this) Instance = nullptr;
}

void UIManager::OnEnable() {
  // The lambdas hold this, so their connections are collected for OnDisable to clear. coinAd_ is
  // kept apart: it outlasts a disable and is ended by the payout or by OnDestroy.
  connections_.push_back(GameManager::GameStateChanged.Connect(
      [this](GameState n, GameState o) { GameManager_GameStateChanged(n, o); }));
  connections_.push_back(GameManager::CompleteLoadingModel.Connect([this] { CompleteLoad(); }));
  connections_.push_back(PlayerController::RebuildModel.Connect([this] { StartRebuild(); }));
  connections_.push_back(PlayerController::EndRebuild.Connect([this] { EndRebuild(); }));
  connections_.push_back(PlayerController::CompleteRebuild.Connect([this] { CompleteRebuild(); }));
  connections_.push_back(ScoreManager::ScoreUpdated.Connect([this](int s) { OnScoreUpdated(s); }));
  connections_.push_back(PlayerController::FinishedModelShown.Connect([this] { ShowFinishedModel(); }));
}

void UIManager::OnDisable() { connections_.clear(); }

void UIManager::Start() {
  // An animator that is already assigned wins; otherwise it is looked up on the object itself.
  if (score && !scoreAnimator) scoreAnimator = score->Owner()->GetComponent<engine::ui::Animator>();
  if (dailyRewardBtn && !dailyRewardAnimator)
    dailyRewardAnimator = dailyRewardBtn->GetComponent<engine::ui::Animator>();
  // Reset must come first: it turns shareBtn on, and ShowStartUI turns it off again and opens the
  // gallery.
  Reset();
  ShowStartUI();
}

void UIManager::Update() {
  if (auto* label = bestScore.Get())
    if (ScoreManager::Instance) label->SetText(std::to_string(ScoreManager::Instance->HighScore()));
  if (auto* label = coinText.Get())
    if (CoinManager::Instance) label->SetText(std::to_string(CoinManager::Instance->Coins()));
  // The gallery offers the daily reward (or its countdown) and, when coin advertisements are on,
  // coins for watching one.
  if (IsActive(selectionUi)) {
    if (auto* daily = DailyRewardController::Instance; daily && daily->disable)
      SetActive(dailyRewardBtn, false);
    else
      ShowDailyRewardBtn();
    // While the reward screen is open the offer is left as it is, rather than being switched on
    // beneath it.
    if (!IsActive(rewardUI)) ShowWatchForCoinsBtn();
  }
  // Runs after the gallery block, so a button that has just been turned on gets its text in the
  // same frame.
  UpdateDailyRewardBtn();
  // Polled while the settings are open, so a toggled sound or music state shows without any event.
  if (IsActive(settingsUI)) {
    UpdateSoundButtons();
    UpdateMusicButtons();
    UpdateServiceButtons();
  }
  if (auto* ads = AdDisplayer::Instance) {
    if (IsActive(selectionUi))
      ads->HideBannerAdHandle();
    else
      ads->ShowBannerAdHandle();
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

// Gallery and painting view are exclusive: each call turns one on and the other off. Going to the
// painting view also closes the completed screen.
void UIManager::ShowGameplayUI(bool isShow) {
  SetActive(selectionUi, !isShow);
  SetActive(gameplayUi, isShow);
  if (!isShow) return;
  SetActive(completeUI, false);
  // Children are turned back on only if StartRebuild hid them; at other times a child that is
  // hidden stays hidden. Clearing the flag afterwards makes this happen once per hiding.
  if (hasDisableGameplayUi) {
    if (auto* g = gameplayUi.Get())
      for (size_t i = 0; i < g->ChildCount(); ++i) {
        engine::SceneObject* child = g->GetChild(i);
        // The picker stays as the painting controller left it.
        if (!child->ActiveSelf() && child->Name() != COLOR_SCROLL_NAME) child->SetActive(true);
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

// Hides the children one by one but leaves gameplayUi itself alone, so that single parts can be
// brought back during or after the rebuild. The flag stays set until ShowGameplayUI(true) restores
// them.
void UIManager::StartRebuild() {
  if (auto* g = gameplayUi.Get())
    for (size_t i = 0; i < g->ChildCount(); ++i) g->GetChild(i)->SetActive(false);
  hasDisableGameplayUi = true;
}

void UIManager::EndRebuild() { ShowGameplayUI(true); }

// Sets gameplayUi directly instead of calling ShowGameplayUI(true), which would bring back the
// painting controls that StartRebuild hid and close completeUI.
void UIManager::CompleteRebuild() {
  SetActive(gameplayUi, true);
  SetActive(backBtn, true);
  SetActive(completeUI, true);
  for (auto* o : {&selectionUi, &title, &menuButtons, &settingsUI, &shareUI}) SetActive(*o, false);
}

void UIManager::ShowContinuePlaying() { CompleteRebuild(); }

void UIManager::ShowGameOverUI() {
  // This call turns the gallery on, so the loop that hides selectionUi has to follow it; the
  // result is that neither view shows.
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

void UIManager::ShowShareUI() {
  ScreenshotSharer* sharer = ScreenshotSharer::Instance;
  if (sharer && sharer->disableSharing) return;
  // A finished model reopened from the gallery had no rebuild to capture it, and the last
  // picture may be of another model: the share screen waits for one of this model.
  const PlayerController* player = PlayerController::Current();
  const engine::SceneObject* model = PlayerController::currentModel.Get();
  // The capture call stands last so that short-circuiting starts it only for a finished model that
  // is visible. If it is refused, the sharer's existing picture is used instead.
  const bool capturing = sharer && player && model && model->ActiveInHierarchy() &&
                         player->IsModelFinished() && sharer->CaptureModelOnScreen();
  if (auto* controller = shareUIController.Get()) {
    if (capturing)
      controller->AwaitCapture();
    else
      controller->SetScreenshot(sharer ? sharer->CapturedScreenshot() : nullptr);
    controller->SetClip(sharer ? sharer->RecordedClip() : nullptr);
  }
  // Shown last, once the controller has its picture and clip or knows that it must wait.
  SetActive(shareUI, true);
}
void UIManager::HideShareUI() { SetActive(shareUI, false); }

void UIManager::OnScoreUpdated(int newScore) {
  (void)newScore;
  if (auto* a = scoreAnimator.Get()) a->Play("NewScore");
}

// Runs the start and end of a rebuild back to back, so a finished model gets the completed screen
// with the painting controls hidden.
void UIManager::ShowFinishedModel() {
  StartRebuild();
  CompleteRebuild();
}

// Closes at most one overlay per call and returns true if it found one, so repeated calls work
// down the stack. False means that nothing was open and the caller may act on the screen itself.
bool UIManager::CloseTopSheet() {
  // Top first: the advertisement cards lie above every screen.
  for (auto* house : GetScene().FindObjectsOfType<HouseAdProvider>(false)) {
    if (house->ShowingInterstitial()) {
      house->CloseInterstitial();
      return true;
    }
    if (house->ShowingRewarded()) {
      house->CloseRewarded();  // as its close control: the reward is lost
      return true;
    }
  }
  if (IsActive(rewardUI)) {
    // Returning true even when the close is refused keeps the same request from reaching the
    // sheets below.
    HideRewardUI();  // refused while the gift box still counts
    return true;
  }
  if (PopUpController* popup = PopUpController::Instance; popup && popup->IsOpen()) {
    popup->HidePopUp();
    return true;
  }
  // The import sheet: closing it while a model is made cancels the run.
  for (auto* sheet : GetScene().FindObjectsOfType<ImportSheet>(false)) {
    // A closed sheet can still be found in the scene, so its state decides, not its presence.
    if (sheet->GetState() == ImportSheet::State::Closed) continue;
    sheet->Close();
    return true;
  }
  if (IsActive(shareUI)) {
    HideShareUI();
    return true;
  }
  if (IsActive(settingsUI)) {
    HideSettingsUI();
    return true;
  }
  return false;
}

// The current language's text, or the game's own English where the tables lack the phrase.
std::string UIManager::Phrase(const char* phrase, const char* english) {
  const auto& localization = GetEngine().Get<engine::Localization>();
  return localization.HasPhrase(phrase) ? localization.GetTranslation(phrase) : std::string(english);
}

void UIManager::UpdateDailyRewardBtn() {
  auto* daily = DailyRewardController::Instance;
  auto* button = dailyRewardBtn.Get();
  // Called on each update, so it leaves early when the button is not visible and spares the text
  // and animator work.
  if (!daily || daily->disable || !button || !button->ActiveInHierarchy()) return;
  auto* animator = dailyRewardAnimator.Get();
  // The countdown branch rewrites the label each time with the remaining time; both branches set
  // their trigger again on each call.
  if (daily->CanRewardNow()) {
    if (auto* label = dailyRewardBtnText.Get()) label->SetText(Phrase("DailyReward/grab", "GRAB YOUR REWARD!"));
    if (animator) animator->SetTrigger("activate");
  } else {
    if (auto* label = dailyRewardBtnText.Get())
      label->SetText(DailyRewardController::CountdownText(
          daily->TimeUntilReward(), Phrase("DailyReward/rewardIn", DailyRewardController::COUNTDOWN_PATTERN)));
    if (animator) animator->SetTrigger("deactivate");
  }
}

void UIManager::ShowDailyRewardBtn() {
  if (auto* daily = DailyRewardController::Instance; daily && daily->disable) return;
  SetActive(dailyRewardBtn, true);
}

void UIManager::GrabDailyReward() {
  auto* daily = DailyRewardController::Instance;
  // The button stays visible during the countdown, so a tap can come too early and is turned away
  // here. Integer division then rounds the draw down: 23 becomes 23 / 5 * 5 = 20.
  if (!daily || !daily->CanRewardNow()) return;
  // Paid in steps of 5.
  ShowRewardUI(daily->GetRandomReward() / 5 * 5);
  daily->ResetNextRewardTime();
}

void UIManager::ShowWatchForCoinsBtn() {
  auto* ads = AdDisplayer::Instance;
  // Asked again on each gallery update, so the button goes away once an advertisement is no longer
  // available.
  if (ads && ads->CanShowRewardedAd() && ads->watchAdToEarnCoins) {
    SetActive(watchRewardedAdBtn, true);
    if (auto* o = watchRewardedAdBtn.Get())
      if (auto* animator = o->GetComponent<engine::ui::Animator>()) animator->SetTrigger("activate");
  } else {
    SetActive(watchRewardedAdBtn, false);
  }
}

void UIManager::WatchRewardedAd() {
  SetActive(watchRewardedAdBtn, false);
  // Connected before the advertisement is requested, so that a completion raised during that call
  // is not missed.
  coinAd_ = AdDisplayer::CompleteRewardedAdToEarnCoins.Connect([this] { OnCompleteRewardedAdToEarnCoins(); });
  if (auto* ads = AdDisplayer::Instance) ads->ShowRewardedAdToEarnCoins();
}

void UIManager::OnCompleteRewardedAdToEarnCoins() {
  // Disconnected before paying, so that one watched advertisement leads to one reward. Without a
  // displayer the amount falls back to 50.
  coinAd_.Disconnect();
  ShowRewardUI(AdDisplayer::Instance ? AdDisplayer::Instance->rewardedCoins : 50);
}

// Shared by the daily reward and the advertisement reward; the screen's RewardUIController is
// handed the amount.
void UIManager::ShowRewardUI(int reward) {
  auto* screen = rewardUI.Get();
  if (!screen) return;
  screen->SetActive(true);
  if (auto* controller = screen->GetComponent<RewardUIController>()) controller->Reward(reward);
}

// Only asks the controller to close and does not deactivate the screen itself, because the
// controller may refuse.
void UIManager::HideRewardUI() {
  if (auto* screen = rewardUI.Get())
    if (auto* controller = screen->GetComponent<RewardUIController>()) controller->Close();
}

// Prepare and PreGameOver return to the gallery, and Paused leaves the screens as they are.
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
      // The screen on show stays for one second before the views are hidden.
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

void UIManager::ShowLeaderboardUI() {
  auto& services = GetEngine().Get<engine::DeviceServices>();
  if (services.GameServicesInitialised())
    services.ShowLeaderboard();
  else
    services.InitialiseGameServices();  // the screen is not shown on this tap
}

void UIManager::ShowAchievementsUI() {
  auto& services = GetEngine().Get<engine::DeviceServices>();
  if (services.GameServicesInitialised())
    services.ShowAchievements();
  else
    services.InitialiseGameServices();
}

// An empty address means that the page is not configured; UpdateServiceButtons hides the matching
// buttons by the same test.
void UIManager::OpenPage(const std::string& url) {
  if (url.empty()) return;
  if (!GetEngine().Get<engine::DeviceServices>().OpenUrl(url)) engine::LogWarning("Could not open ", url);
}

void UIManager::RateApp() { OpenPage(rateAppUrl); }
void UIManager::OpenTwitterPage() { OpenPage(twitterPageUrl); }
void UIManager::OpenFacebookPage() { OpenPage(facebookPageUrl); }

void UIManager::UpdateServiceButtons() {
  // A device without game services has no leaderboard to open.
  const bool services = GetEngine().Get<engine::DeviceServices>().GameServicesAvailable();
  SetActive(leaderboardBtn, services);
  SetActive(achievementsBtn, services);
  SetActive(rateAppBtn, !rateAppUrl.empty());
  SetActive(twitterBtn, !twitterPageUrl.empty());
  SetActive(facebookBtn, !facebookPageUrl.empty());
}

// Renders the main camera at display size and saves a PNG named after the parent object, or after
// the owner if there is no parent. The name has no counter, so a later shot under the same parent
// goes to the same path.
void UIManager::TakeScreenShot() {
  engine::Engine& e = GetEngine();
  engine::Camera* camera = engine::Camera::Main();
  const engine::SceneObject* parent = Owner()->Parent();
  const std::string name = engine::files::SanitizeFileName(parent ? parent->Name() : Owner()->Name(), "screen");
  const std::string folder = engine::files::Join(engine::paths::PersistentDataPath(), "ScreenShot");
  const std::string path = engine::files::Join(folder, name + ".png");
  if (!camera) {
    engine::LogWarning("Screen shot not taken: no main camera");
    return;
  }
  const auto& display = e.Get<engine::Display>();
  engine::RenderTexture target(display.Width(), display.Height(), 24);
  auto picture = e.Get<engine::RenderWorld>().Capture(*camera, target, 3);
  if (!picture) {
    engine::LogError("Screen shot failed: ", picture.ErrorMessage());
    return;
  }
  // The folder must exist before the picture is written. Like the other steps, a failure is logged
  // and ends the attempt.
  if (auto made = engine::files::CreateDirectories(folder); !made) {
    engine::LogError("Screen shot not saved: ", made.ErrorMessage());
    return;
  }
  if (auto saved = engine::SavePng(*picture, path); !saved) {
    engine::LogError("Screen shot not saved: ", saved.ErrorMessage());
    return;
  }
  engine::LogInfo("Take screen shot: ", path);
}

// Exactly one of the two buttons is shown. Without a sound manager, off is false and the "on"
// button appears; the music pair follows the same rule.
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
