/*
 * Runs the modal dialog through three ways out: a rewarded advertisement, a coin purchase, or a
 * confirmed delete. The two ShowPopUp methods record what is at stake and then share Open, which
 * sets the buttons. Unlock connects listeners for the advertisement's outcome, and a completed
 * advertisement leads to ActiveUnlock. Buy grants the goods itself and takes that route only for
 * models. The target fields keep their values after the dialog hides, so each opening must set the
 * ones it relies on.
 */
#include "game/gallery/PopUpController.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/core/UnlockAction.h"
#include "game/economy/BombManager.h"
#include "game/economy/CoinManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/services/AdDisplayer.h"

namespace tessera {
namespace {
void SetActive(const engine::Ref<engine::SceneObject>& object, bool active) {
  if (auto* o = object.Get()) o->SetActive(active);
}

// Searches by dynamic_cast over all components, so any component that implements UnlockAction is
// found whatever its concrete type. The first match wins, and null means there is nothing to run.
UnlockAction* FindUnlockAction(engine::SceneObject* object) {
  if (!object) return nullptr;
  for (auto* c : object->GetComponentsInChildren<engine::Component>())
    if (auto* action = dynamic_cast<UnlockAction*>(c)) return action;
  return nullptr;
}
}  // namespace

void PopUpController::Awake() {
  // The older controller must go before Instance is reassigned: its OnDestroy clears Instance only
  // while it is still the registered one, so the new registration below is not wiped.
  if (Instance && Instance != this) GetScene().DestroyImmediate(Instance->Owner());
  Instance = this;
}

void PopUpController::OnDestroy() {
  DropAdListeners();
  if (Instance == this) Instance = nullptr;
}

void PopUpController::Start() { HidePopUp(); }

// Both buttons are refreshed each frame because advertisement readiness and the coin balance can
// change while the dialog is open. With a price of 50, the buy button becomes usable at exactly 50
// coins.
void PopUpController::Update() {
  if (auto* o = btnUnlock.Get())
    if (auto* button = o->GetComponent<engine::ui::Button>())
      button->SetInteractable(AdDisplayer::Instance && AdDisplayer::Instance->CanShowRewardedAd());
  if (auto* o = btnBuy.Get())
    if (auto* button = o->GetComponent<engine::ui::Button>())
      button->SetInteractable(CoinManager::Instance && Price() > 0 && CoinManager::Instance->Coins() >= Price());
}

// Reads isUnlockModel and objectPopUp, so both must be set before it is asked. A model has one
// common price; otherwise the manager found under objectPopUp decides. Bombs are tested before
// magnifiers, the same order as in Buy, so the price charged matches the booster given.
int PopUpController::Price() const {
  const GameManager* game = GameManager::Instance;
  if (!game) return 0;
  if (isUnlockModel) return game->unlockModelPrice;
  engine::SceneObject* object = objectPopUp.Get();
  if (!object) return 0;
  if (object->GetComponentInChildren<BombManager>()) return game->bombPrice;
  if (object->GetComponentInChildren<MagnifierManager>()) return game->magnifierPrice;
  return 0;
}

void PopUpController::Buy() {
  CoinManager* coins = CoinManager::Instance;
  const int price = Price();
  // Checked again here rather than relying on the button state, which is only as fresh as the last
  // Update. A price of 0 means nothing is for sale, not that it is free.
  if (!IsOpen() || !coins || price <= 0 || coins->Coins() < price) return;
  // What is bought is written first; TrySpend then flushes it together with the new balance.
  engine::Settings& settings = GetEngine().GetSettings();
  if (isUnlockModel) {
    settings.SetInt(objectPopUpName, 1);
  } else if (engine::SceneObject* object = objectPopUp.Get()) {
    if (auto* bombs = object->GetComponentInChildren<BombManager>())
      bombs->AddBoms(1);
    else if (auto* magnifiers = object->GetComponentInChildren<MagnifierManager>())
      magnifiers->AddMagnifiers(1);
  }
  coins->TrySpend(price);
  // A purchase ends any wait for an advertisement, so a later completion cannot grant the same
  // thing again.
  DropAdListeners();
  // A model still needs its cell refreshed, which ActiveUnlock does. A booster was already added
  // above, and ActiveUnlock would also run the UnlockAction under objectPopUp.
  if (isUnlockModel)
    ActiveUnlock();
  else
    HidePopUp();
}

void PopUpController::ShowPopUp(bool canUnlock, engine::SceneObject* objectPopUpIn,
                                engine::SceneObject* currentBtnIn, PopupType type) {
  objectPopUp = objectPopUpIn;
  isUnlockModel = false;
  Open(type, canUnlock, currentBtnIn);
}

void PopUpController::ShowPopUpUnlock(bool canUnlock, const std::string& objectName,
                                      engine::SceneObject* currentBtnIn, PopupType type) {
  isUnlockModel = true;
  objectPopUpName = objectName;
  Open(type, canUnlock, currentBtnIn);
}

void PopUpController::Open(PopupType type, bool canUnlock, engine::SceneObject* currentBtnIn) {
  // A new opening must not inherit the previous one's pending advertisement.
  DropAdListeners();
  currentBtn = currentBtnIn;
  if (type == PopupType::Delete) {
    SetActive(btnBlock, false);
    SetActive(btnUnlock, false);
    SetActive(delteBtn, true);
  } else {
    SetActive(btnUnlock, canUnlock);
    SetActive(btnBlock, !canUnlock);
    SetActive(delteBtn, false);
  }
  // Price works from the fields set by the caller, which is why both ShowPopUp methods assign them
  // before calling Open. A delete dialog forces 0, which hides the buy button; a blocked unlock
  // can still be bought.
  const int price = type == PopupType::Unlock ? Price() : 0;
  SetActive(btnBuy, price > 0);
  if (auto* t = buyPriceText.Get()) t->SetText(std::to_string(price));
  SetActive(container, true);
}

void PopUpController::SetMassage(const std::string& message) {
  if (auto* t = messageText.Get()) t->SetText(message);
}

void PopUpController::HidePopUp() { SetActive(container, false); }

bool PopUpController::IsOpen() const {
  auto* c = container.Get();
  return c && c->ActiveSelf();
}

void PopUpController::Unlock() {
  if (auto* ads = AdDisplayer::Instance) ads->ShowRewardedAdToUnlock();
  // Once per opening: repeated taps while no advertisement is ready must not stack listeners,
  // or one completed advertisement would unlock (or pay) once per tap.
  if (!completeAd_.Connected())
    completeAd_ = AdDisplayer::CompleteRewardedAdToUnlock.Connect([this] { OnCompleteRewardedToUnlock(); });
  if (!skipAd_.Connected())
    skipAd_ = AdDisplayer::SkipRewardedAdToUnlock.Connect([this] { OnSkipRewardedToUnlock(); });
}

void PopUpController::Delete() { ActiveDelete(); }

void PopUpController::OnCompleteRewardedToUnlock() {
  ActiveUnlock();
  DropAdListeners();
}

void PopUpController::OnSkipRewardedToUnlock() {
  HidePopUp();
  DropAdListeners();
}

// Called on every opening, purchase, outcome and destruction, so the lambdas that capture this do
// not outlive the controller. HidePopUp alone leaves the connections in place.
void PopUpController::DropAdListeners() {
  completeAd_.Disconnect();
  skipAd_.Disconnect();
}

void PopUpController::ActiveUnlock() {
  if (!isUnlockModel)
    if (auto* action = FindUnlockAction(objectPopUp.Get())) action->Unlock();
  if (auto* cellObject = currentBtn.Get()) {
    // Only a gallery cell has this component. The gallery is told the pack and model index as
    // well, so that related cells can follow the one that was tapped.
    if (auto* cell = cellObject->GetComponent<ModelCallBack>()) {
      cell->SetUnlocked(true);
      if (auto* gallery = CharacterSelectManager::Instance)
        gallery->UnlockRelativeModelCell(cell->thisPackIndex, cell->thisModelIndex);
    }
    GetEngine().GetSettings().SetInt(objectPopUpName, 1);
  }
  HidePopUp();
}

// Usually a gallery cell; the completion card's "paint again" asks the same way.
void PopUpController::ActiveDelete() {
  // The confirmed action is reached through the same UnlockAction interface, but looked up on
  // currentBtn, the object that asked, instead of objectPopUp.
  if (auto* action = FindUnlockAction(currentBtn.Get())) action->Unlock();
  HidePopUp();
}

}  // namespace tessera
