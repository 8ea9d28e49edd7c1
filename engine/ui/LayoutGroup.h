// LayoutGroup: arranges the active children of its object in a row, a column or a grid of equal
// cells, and can size its own rectangle to fit them (scroll view content). Does not scroll.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

enum class LayoutAxis : uint8_t {
  Horizontal,  // one row, from the left
  Vertical,    // one column, from the top
  Grid,        // rows of `columns` cells (as many as fit when 0), from the top left
};

struct LayoutPadding {
  float left = 0, right = 0, top = 0, bottom = 0;
};

class LayoutGroup : public Component {
 public:
  LayoutAxis axis = LayoutAxis::Horizontal;
  glm::vec2 cellSize{100.0f, 100.0f};  // canvas units
  glm::vec2 spacing{0.0f};
  LayoutPadding padding;
  int columns = 0;  // grid only
  // Grow or shrink this object's rectangle along the layout (width for a row, height otherwise)
  // to hold every child.
  bool fitContent = true;

  // Places the children now; the UI system does this before every layout walk. With a parent
  // rectangle (the parent's own space), the fit is exact for stretched anchors too.
  void Arrange();
  void Arrange(const Rect& parentRect);

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace engine::ui
