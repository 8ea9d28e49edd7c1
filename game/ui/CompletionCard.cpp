#include "game/ui/CompletionCard.h"

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"
#include "game/gallery/PopUpController.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void CompletionCard::WatchAgain() {
  if (PlayerController* p = PlayerController::Current()) p->WatchAgain();
}

void CompletionCard::PaintAgain() {
  PopUpController* popup = PopUpController::Instance;
  if (!popup) return;
  popup->ShowPopUp(true, Owner(), Owner(), PopupType::Delete);
  popup->SetMassage(GetEngine().Get<engine::Localization>().GetTranslation(PAINT_AGAIN_CONFIRM_PHRASE));
}

void CompletionCard::BackToGallery() {
  if (PlayerController* p = PlayerController::Current()) p->BackToGallery();
}

bool CompletionCard::Unlock() {
  PlayerController* p = PlayerController::Current();
  if (!p) return false;
  p->PaintAgain();
  return true;
}

}  // namespace tessera
