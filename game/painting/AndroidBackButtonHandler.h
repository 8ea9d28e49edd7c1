// AndroidBackButtonHandler: the device's back key (Escape). It closes an open popup or sheet
// first; otherwise, with a model on screen, it acts as the painting screen's back button, and in
// the gallery it offers to quit through the native alert.
// Does not leave the painting screen itself: the painting controller does.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace tessera {

class AndroidBackButtonHandler : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> modelosParaPintar;

 protected:
  void Update() override;
};

}  // namespace tessera
