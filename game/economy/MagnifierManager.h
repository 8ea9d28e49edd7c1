// MagnifierManager: the magnifier stock — its count in the stored settings and the badge on the hint
// button; a watched rewarded advertisement adds magnifiers. Does not show hints: the painting
// controller does.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/gallery/UnlockAction.h"

namespace tessera {

class MagnifierManager : public engine::Component, public UnlockAction {
 public:
  static inline MagnifierManager* Instance = nullptr;
  static constexpr const char* PPK_MAGNIFIERS = "ORBEN_MAGNIFIERS";

  int initialMagnifiers = 5;
  engine::Ref<engine::SceneObject> countContainer;
  engine::Ref<engine::ui::Text> countText;
  engine::Ref<engine::ui::Image> highlightImg;

  [[nodiscard]] int Magnifiers() const { return magnifiers_; }
  void SetMagnifiers(int value) { magnifiers_ = value; }

  void Reset();
  void UpdateCountText(int count);
  void DisplayHighLight(bool isHightLight);
  void AddMagnifiers(int amount);
  void RemoveMagnifiers(int amount);
  bool Unlock() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  int magnifiers_ = 0;
  bool duplicate_ = false;
};

}  // namespace tessera
