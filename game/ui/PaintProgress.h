// PaintProgress: the painting screen's overall progress, a thin bar and a percentage of the
// model's cubes painted. Reads the colour groups of the model on screen every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tessera {

class PaintProgress : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> bar;  // horizontal fill
  engine::Ref<engine::ui::Text> label;

  int painted = 0;
  int total = 0;
  // Whole percent, rounded down so that 100 means every cube is painted.
  [[nodiscard]] int Percent() const { return total > 0 ? static_cast<int>(100LL * painted / total) : 0; }

  void Refresh();

 protected:
  void Update() override { Refresh(); }
};

}  // namespace tessera
