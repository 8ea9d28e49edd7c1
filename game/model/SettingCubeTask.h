// SettingCubeTask: one pending set-up batch of a model — a root child and the range of its
// children to set up. Plain data owned by Model's stack of pending batches.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace tessera {

struct SettingCubeTask {
  engine::Ref<engine::SceneObject> child;  // one root child (a colour group or the ground plate)
  int fromCubeIndex = 0;
  int toCubeIndex = 0;  // exclusive
  bool isLastCall = false;  // the batch reaches the end of its group
};

}  // namespace tessera
