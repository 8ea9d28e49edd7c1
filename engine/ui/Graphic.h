// Graphic: the common part of drawn UI elements (Image, Text): colour, whether it catches
// pointers (raycastTarget), and how it adds itself to the frame's draw list. Does not lay out.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

// Where a graphic lands on screen this frame, as the UI system computed it.
struct GraphicPlacement {
  Rect local;                   // its rectangle in its own space (canvas units)
  glm::vec2 axisX{1.0f, 0.0f};  // screen pixels per local unit along x ...
  glm::vec2 axisY{0.0f, 1.0f};  // ... and along y (rotation and scale included)
  glm::vec2 origin{0.0f};       // screen position of the local origin (the pivot)
  float canvasScale = 1;        // pixels per canvas unit, without the objects' own scale
  Color tint = Color::White();  // button tint and group alpha, multiplied into the colour
  bool clipped = false;
  Rect clipRect;

  [[nodiscard]] glm::vec2 ToScreen(glm::vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
};

class Graphic : public Component {
 public:
  [[nodiscard]] const Color& GetColor() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  // False: pointers pass through (labels over buttons, decorations).
  bool raycastTarget = true;
  // Changes by the clock (a countdown), not because anyone is at the screen: drawn when it
  // changes, but not taken for activity that keeps ambient motion going.
  bool ticking = false;

  // Appends this graphic's items. Called by the UI system while it walks the canvas.
  virtual void Populate(UiDrawList& out, const GraphicPlacement& placement) = 0;

  // The tint a Button puts on its target graphic (white when none does).
  [[nodiscard]] const Color& ButtonTint() const { return buttonTint_; }

 protected:
  void Awake() override;
  void OnDestroy() override;
  // Appends one quad (4 vertices) covering `local` with the given uv rectangle.
  static void PushQuad(UiDrawList& out, const GraphicPlacement& placement, const Rect& local,
                       const Rect& uv, const Rect& itemLocal);

 private:
  friend class Button;
  Color color_ = Color::White();
  Color buttonTint_ = Color::White();
};

}  // namespace engine::ui
