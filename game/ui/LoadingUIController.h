// LoadingUIController: the overlay shown while a picked model loads, with a label that blinks a
// trailing dot every 0.25 s. Hidden from creation; Show/Hide are idempotent.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Task.h"
#include "engine/ui/Text.h"

namespace tessera {

class LoadingUIController : public engine::Component {
 public:
  static inline LoadingUIController* instance = nullptr;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() { instance = nullptr; }

  engine::Ref<engine::SceneObject> container;  // the overlay; the own object when not set
  engine::Ref<engine::ui::Text> loadingText;
  bool isShowing = true;
  engine::TaskHandle loadingAnimationTask;

  void Show();
  void Hide();
  engine::Task AnimationLoading(int count);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  [[nodiscard]] engine::SceneObject* Container() const;
};

}  // namespace tessera
