// BombManager: the bomb stock — its count in the stored settings, the badge on the bomb button and
// the button's highlight while a bomb is armed; a watched rewarded advertisement adds bombs.
// Does not arm or use bombs: the painting controller does.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/gallery/UnlockAction.h"

namespace tessera {

class BombManager : public engine::Component, public UnlockAction {
 public:
  static inline BombManager* Instance = nullptr;
  static constexpr const char* PPK_BOMBS = "ORBEN_BOMBS";

  int initialBombs = 5;
  engine::Ref<engine::SceneObject> countContainer;
  engine::Ref<engine::ui::Text> countText;
  engine::Ref<engine::ui::Image> highlightImg;

  [[nodiscard]] int Bombs() const { return bombs_; }
  void SetBombs(int value) { bombs_ = value; }

  void Reset();
  void UpdateCountText(int count);
  void DisplayHighLight(bool isHightLight);
  void AddBoms(int amount);
  void RemoveBombs(int amount);
  bool Unlock() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  int bombs_ = 0;
  bool duplicate_ = false;
};

}  // namespace tessera
