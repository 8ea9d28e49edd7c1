// InitOnStart: sizes the recycling list on its object from the pack list when first enabled.
#pragma once

#include "engine/core/Component.h"

namespace tessera {

class InitOnStart : public engine::Component {
 public:
  bool isAllTab = false;
  bool isCharacterPacks = false;
  int totalCount = -1;
  int packIndex = 0;

 protected:
  void Start() override;
};

}  // namespace tessera
