// ui::Image: a coloured rectangle, optionally textured by a sprite, with rounded corners, aspect
// preservation and a fill amount for progress bars and radial timers. Does not load pictures.
#pragma once

#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

namespace engine::ui {

enum class FillMethod : uint8_t { None, Horizontal, Vertical, Radial };
// Where a linear fill starts: Left/Bottom are 0, Right/Top are 1.
enum class FillOrigin : uint8_t { Start, End };

class Image : public Graphic {
 public:
  [[nodiscard]] const Sprite& GetSprite() const { return sprite_; }
  void SetSprite(Sprite sprite) { sprite_ = std::move(sprite); }

  float cornerRadius = 0;       // canvas units; clamped to half the shorter side when drawn
  bool preserveAspect = false;  // fit the sprite's shape inside the rectangle, centred
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1;  // 0..1
  FillOrigin fillOrigin = FillOrigin::Start;
  bool fillClockwise = true;  // radial fills, starting at the top

  void Populate(UiDrawList& out, const GraphicPlacement& placement) override;

 private:
  Sprite sprite_;
};

}  // namespace engine::ui
