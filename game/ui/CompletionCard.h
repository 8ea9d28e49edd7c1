// CompletionCard: the buttons of the completion card over a finished model — watch the rebuild
// again, paint the model again from the start (after the popup's confirmation, which calls
// Unlock), or go back to the gallery in one tap. Does not show or hide the card: UIManager does.
#pragma once

#include "engine/core/Component.h"
#include "game/core/UnlockAction.h"

namespace tessera {

class CompletionCard : public engine::Component, public UnlockAction {
 public:
  static constexpr const char* PAINT_AGAIN_CONFIRM_PHRASE = "Complete/paintAgainConfirm";

  void WatchAgain();
  // Opens the confirmation; the model starts over only once it is confirmed.
  void PaintAgain();
  void BackToGallery();
  // The confirmation's answer: erases the progress and opens the model fresh.
  bool Unlock() override;
};

}  // namespace tessera
