// CanvasGroup: alpha, interactability and raycast blocking for a whole UI subtree (overlays,
// fading panels). Does not draw by itself; groups nest by multiplication unless ignoreParentGroups.
#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;          // multiplies the alpha of everything below
  bool interactable = true;    // false: buttons below ignore taps and show the disabled tint
  bool blocksRaycasts = true;  // false: nothing below is hit (taps pass through)
  bool ignoreParentGroups = false;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
