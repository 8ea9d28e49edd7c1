// The rule of the game's long-lived stores (sound, score, coins, boosters, daily reward): the
// first instance lives on across scene loads; a later one destroys its own scene object at once.
#pragma once

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace tessera {

// Call from Awake; returns whether `self` is the instance kept. A duplicate never becomes
// `instance`, so its OnDestroy finds `instance != this` and leaves the kept one alone.
template <typename T>
bool KeepFirstInstance(T*& instance, T* self) {
  if (instance && instance != self) {
    self->GetScene().DestroyImmediate(self->Owner());
    return false;
  }
  instance = self;
  self->GetScene().DontDestroyOnLoad(self->Owner());
  return true;
}

}  // namespace tessera
