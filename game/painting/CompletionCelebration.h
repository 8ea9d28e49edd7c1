// CompletionCelebration: what plays when a model has just been finished — a burst of confetti in
// the model's own colours over it and a short fanfare. The rebuild starts it when its replay of a
// freshly finished model ends; a finished model reopened or watched again is not celebrated.
// Makes its own confetti effect when the scene gives it none.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/render/ParticleSystem.h"

namespace tessera {

class CompletionCelebration : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> confetti;
  int confettiPerColor = 14;
  int maxConfettiColors = 9;

  // Plays the celebration over the model on screen (from the next frame, so that the shared
  // picture taken at the end of this one stays clean).
  void Celebrate();
  // How many celebrations have started since this component was made.
  [[nodiscard]] int Count() const { return count_; }

 protected:
  void Awake() override;

 private:
  engine::Task CR_Celebrate();
  engine::ParticleSystem* Confetti();

  int count_ = 0;
  engine::TaskHandle task_;
};

}  // namespace tessera
