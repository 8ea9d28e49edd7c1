// CompletionCard: the buttons of the completion card over a finished model — watch the rebuild
// again, paint the model again from the start (after the popup's confirmation, which calls
// Unlock), or go back to the gallery in one tap. While the card shows, the camera frames the
// model whole in the screen the card and the top controls leave free, and turns it slowly.
// Does not show or hide the card: UIManager does.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "game/gallery/UnlockAction.h"

namespace tessera {

class CompletionCard : public engine::Component, public UnlockAction {
 public:
  static constexpr const char* PAINT_AGAIN_CONFIRM_PHRASE = "Complete/paintAgainConfirm";

  // The card's panel (the model stays above it) and the controls along the top of the screen
  // (it stays below them).
  engine::Ref<engine::SceneObject> panel;
  std::vector<engine::Ref<engine::SceneObject>> topControls;
  // Room kept between the model's band and the controls around it, in screen pixels.
  float bandGapPixels = 16;
  // The panel fades in over this long (seconds), after the confetti has started; its buttons
  // take taps from the first frame.
  float entranceSeconds = 0.35f;

  void WatchAgain();
  // Opens the confirmation; the model starts over only once it is confirmed.
  void PaintAgain();
  void BackToGallery();
  // The confirmation's answer: erases the progress and opens the model fresh.
  bool Unlock() override;

  // The part of the screen between the panel's top and the lowest top control, as fractions of
  // the screen's height from the bottom; the whole screen without a layout.
  void FreeBand(float& bottom, float& top) const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Task FadeIn();
};

}  // namespace tessera
