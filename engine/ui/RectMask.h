// RectMask: clips the drawing and the hit testing of its descendants to this object's rectangle
// (scroll list viewports). Axis-aligned in screen pixels; does not clip the object itself.
#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

class RectMask : public Component {
 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
