// CenteredGrid: keeps a grid list's columns centred in its rectangle by sharing the spare width
// between the left and right padding; re-places the cells only when the width changes.
#pragma once

#include "engine/core/Component.h"

namespace tessera {

class CenteredGrid : public engine::Component {
 public:
  float minSidePadding = 18;  // canvas units

 protected:
  void Update() override;

 private:
  float lastWidth_ = -1;
};

}  // namespace tessera
