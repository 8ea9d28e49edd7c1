// PopUpController: the one modal dialog: unlock (rewarded advertisement for a locked model or more
// boosters) or delete (confirm erasing a model's progress).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace tessera {

enum class PopupType : int32_t { Unlock = 0, Delete = 1 };

class PopUpController : public engine::Component {
 public:
  static inline PopUpController* Instance = nullptr;

  engine::Ref<engine::SceneObject> container;
  engine::Ref<engine::ui::Text> messageText;
  engine::Ref<engine::SceneObject> btnUnlock;
  engine::Ref<engine::SceneObject> btnBlock;
  engine::Ref<engine::SceneObject> delteBtn;
  engine::Ref<engine::SceneObject> objectPopUp;
  std::string objectPopUpName;
  bool isUnlockModel = false;
  engine::Ref<engine::SceneObject> currentBtn;
  // The second way to unlock: pay coins instead of watching an advertisement.
  engine::Ref<engine::SceneObject> btnBuy;
  engine::Ref<engine::ui::Text> buyPriceText;

  void ShowPopUp(bool canUnlock, engine::SceneObject* objectPopUpIn, engine::SceneObject* currentBtnIn,
                 PopupType type);
  void ShowPopUpUnlock(bool canUnlock, const std::string& objectName, engine::SceneObject* currentBtnIn,
                       PopupType type);
  void SetMassage(const std::string& message);
  void HidePopUp();
  void Unlock();
  void Delete();
  // Entry of btnBuy: pays the price and unlocks the model or adds one booster.
  void Buy();
  // What the open unlock popup sells for; 0 when it sells nothing.
  [[nodiscard]] int Price() const;
  void ActiveUnlock();
  void ActiveDelete();
  void OnCompleteRewardedToUnlock();
  void OnSkipRewardedToUnlock();

  [[nodiscard]] bool IsOpen() const;
  // Waiting for the advertisement that was asked for in this opening.
  [[nodiscard]] bool WaitingForAd() const { return completeAd_.Connected() || skipAd_.Connected(); }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Open(PopupType type, bool canUnlock, engine::SceneObject* currentBtnIn);
  void DropAdListeners();
  engine::Connection completeAd_;
  engine::Connection skipAd_;
};

}  // namespace tessera
