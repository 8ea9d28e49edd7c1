// LastCubesOutline: when the selected colour has only a few cubes left, outlines them through
// everything in front (the main camera's x-ray outlines), pulsing gently, and offers the free
// "show remaining" turn of the camera. Does not paint nor count cubes: the groups do.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"

namespace tessera {

class LastCubesOutline : public engine::Component {
 public:
  int fewCubesLeft = 10;  // scene-set: outline from this many cubes left of the selected colour
  float pulsePeriod = 1.2f;  // seconds of one pulse
  engine::Color outlineColor{1.0f, 0.478f, 0.349f, 1};
  // Shown while the outline is: the "show remaining" control.
  engine::Ref<engine::SceneObject> showRemainingBtn;

  // The cubes outlined in the last frame.
  [[nodiscard]] int Outlined() const { return outlined_; }

 protected:
  void LateUpdate() override;
  void OnDisable() override;

 private:
  void Clear();
  int outlined_ = 0;
};

}  // namespace tessera
