/*
 * Turns an image's settings into at most one draw item and one quad. The rectangle is first fitted
 * to the sprite, then cut by a linear fill, and only then measured in pixels, so size and corner
 * radius describe what is left. Each early return comes before anything is appended, so vertices
 * and items stay in step.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace engine::ui {

void Image::Populate(UiDrawList& out, const GraphicPlacement& placement) {
  Rect local = placement.local;
  Rect uv = sprite_ ? sprite_.UvRect() : Rect{{0, 0}, {1, 1}};
  if (preserveAspect && sprite_ && sprite_.Region().Height() > 0 && !local.Empty()) {
    const float aspect = sprite_.Region().Width() / sprite_.Region().Height();
    const glm::vec2 size = local.Size();
    glm::vec2 fit = size;
    // A 200x100 sprite has aspect 2; in a 100x100 rectangle 1 > 2 fails, so the height shrinks to
    // 50.
    if (size.x / size.y > aspect)
      fit.x = size.y * aspect;
    else
      fit.y = size.x / aspect;
    const glm::vec2 c = local.Center();
    local = {c - fit * 0.5f, c + fit * 0.5f};
  }

  UiDrawItem item;
  item.fill = UiFill::None;
  const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
  if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
    if (amount <= 0) return;
    const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
    const float length = local.max[axis] - local.min[axis];
    const float uvLength = uv.max[axis] - uv.min[axis];
    // Rectangle and uv lose the same share, so the picture is uncovered rather than squeezed: 0.25
    // of 200 units leaves 50 units and a quarter of the uv span.
    if (fillOrigin == FillOrigin::Start) {
      local.max[axis] = local.min[axis] + length * amount;
      uv.max[axis] = uv.min[axis] + uvLength * amount;
    } else {
      local.min[axis] = local.max[axis] - length * amount;
      uv.min[axis] = uv.max[axis] - uvLength * amount;
    }
  } else if (fillMethod == FillMethod::Radial) {
    if (amount <= 0) return;
    // A full radial fill keeps UiFill::None and draws as a plain image.
    if (amount < 1) {
      item.fill = UiFill::Radial;
      item.fillAmount = amount;
      item.fillClockwise = fillClockwise;
    }
  }

  const glm::vec2 pixels(glm::length(placement.axisX), glm::length(placement.axisY));
  item.kind = UiDrawKind::Image;
  item.texture = sprite_ ? sprite_.GetTexture().get() : nullptr;
  item.color = GetColor() * ButtonTint() * placement.tint;
  // Wholly clear (a list's drag catcher): hit-tested all the same, but drawing it would cost a
  // software rasteriser every pixel it covers for nothing.
  if (item.color.a <= 0) return;
  item.size = local.Size() * pixels;
  const float radiusPixels = cornerRadius * std::min(pixels.x, pixels.y);
  item.cornerRadius = std::clamp(radiusPixels, 0.0f, std::min(item.size.x, item.size.y) * 0.5f);
  item.clipped = placement.clipped;
  item.clipRect = placement.clipRect;
  // Must be read before PushQuad appends the four vertices it points to.
  item.firstVertex = static_cast<uint32_t>(out.vertices.size());
  item.vertexCount = 4;
  item.source = Owner();
  PushQuad(out, placement, local, uv, local);
  out.items.push_back(item);
}

}  // namespace engine::ui
