// UnlockAction: what a popup's confirmed action runs on its target object (a model cell erases the
// model's progress; a booster stock adds its amount). Not a component itself.
#pragma once

namespace tessera {

class UnlockAction {
 public:
  virtual ~UnlockAction() = default;
  virtual bool Unlock() = 0;
};

}  // namespace tessera
