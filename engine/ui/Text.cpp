/*
 * Lays out a label's text and turns the glyphs into quads for the draw list. Populate and
 * CurrentLayout both go through LayoutFor, which caches one layout and works in pixels, while
 * sizes and rectangles elsewhere are in canvas units. The canvas scale converts between the two.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

Font* Text::ResolveFont() {
  if (font) return font.get();
  return GetEngine().Get<UiSystem>().Fonts().Get(bold);
}

glm::vec2 Text::PreferredSize() {
  Font* f = ResolveFont();
  if (!f) return glm::vec2(0.0f);
  // The width of 0 asks for no wrapping, and leaving out the canvas scale keeps the result in
  // canvas units.
  return f->Measure(text_, static_cast<float>(fontSize), 0.0f, lineSpacing);
}

const TextLayout& Text::CurrentLayout() {
  auto& ui = GetEngine().Get<UiSystem>();
  const float scale = ui.CanvasScaleOf(Owner());
  return LayoutFor(ui.LocalRectOf(Owner()).Size() * scale, scale);
}

const TextLayout& Text::LayoutFor(glm::vec2 boxPixels, float canvasScale) {
  Font* f = ResolveFont();
  const Key key{f,        fontSize,    minSize,         maxSize,       bestFit,   wrap,
                truncate, lineSpacing, horizontalAlign, verticalAlign, boxPixels, canvasScale};
  // A grown atlas moves every texture coordinate: lay out again then too.
  const bool atlasMoved =
      layout_.atlas && layout_.atlasLayoutVersion != layout_.atlas->LayoutVersion();
  if (laidOut_ && key == key_ && text_ == laidOutText_ && !atlasMoved) return layout_;

  // The cache is refilled even with no font or no text, so an empty label is not retried on each
  // call.
  layout_ = TextLayout{};
  laidOut_ = true;
  usedSize_ = static_cast<float>(fontSize);
  if (f && !text_.empty()) {
    int size = fontSize;
    if (bestFit) {
      // Binary search on whole sizes: measuring needs no glyph bitmaps, only metrics.
      const int lo0 = std::max(1, std::min(minSize, maxSize));
      // The range stays valid for odd settings: a minSize above maxSize is lowered to it, and
      // nothing goes below 1.
      const int hi0 = std::max(lo0, maxSize);
      // A size that fits only by cutting a word in two does not fit: a smaller one keeps words whole.
      auto fits = [&](int s) {
        bool cut = false;
        const glm::vec2 m = f->Measure(text_, static_cast<float>(s) * canvasScale,
                                       wrap ? boxPixels.x : 0.0f, lineSpacing, &cut);
        // Half a pixel of slack absorbs rounding in the measured size.
        return !cut && m.x <= boxPixels.x + 0.5f && m.y <= boxPixels.y + 0.5f;
      };
      // With sizes 10 to 40 and 23 the largest that fits, the search tries 25, 17, 21, 23 and 24,
      // and ends with best at 23. If nothing fits, best stays at the lower end.
      int lo = lo0, hi = hi0, best = lo0;
      while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
          best = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      size = best;
    }
    usedSize_ = static_cast<float>(size);
    TextLayoutSettings settings;
    // A size of 32 at canvas scale 1.5 is laid out at 48 pixels, so glyphs are made at the size
    // they appear on screen.
    settings.pixelSize = static_cast<float>(size) * canvasScale;
    settings.box = boxPixels;
    settings.wrap = wrap;
    settings.truncate = truncate;
    settings.lineSpacing = lineSpacing;
    settings.horizontal = horizontalAlign;
    settings.vertical = verticalAlign;
    layout_ = f->Layout(text_, settings);
  }
  key_ = key;
  laidOutText_ = text_;
  return layout_;
}

void Text::Populate(UiDrawList& out, const GraphicPlacement& placement) {
  const glm::vec2 box = placement.local.Size() * placement.canvasScale;
  const TextLayout& layout = LayoutFor(box, placement.canvasScale);
  if (layout.glyphs.empty() || !layout.atlas) return;

  // Snap the box to whole pixels when the label is upright and unscaled, so glyphs stay crisp.
  glm::vec2 shift(0.0f);
  const bool upright = placement.axisX.y == 0 && placement.axisY.x == 0 &&
                       std::fabs(placement.axisX.x - placement.canvasScale) < 1e-4f &&
                       std::fabs(placement.axisY.y - placement.canvasScale) < 1e-4f;
  if (upright) {
    const glm::vec2 corner = placement.ToScreen(placement.local.min);
    // The corner is in pixels but the shift is applied in canvas units: at scale 2 a corner at
    // 10.4 needs -0.4 pixels, so -0.2 units.
    shift = (glm::round(corner) - corner) / placement.canvasScale;
  }

  UiDrawItem item;
  item.kind = UiDrawKind::Text;
  item.texture = layout.atlas->GetTexture().get();
  item.color = GetColor() * ButtonTint() * placement.tint;
  item.size = box;
  item.clipped = placement.clipped;
  item.clipRect = placement.clipRect;
  item.firstVertex = static_cast<uint32_t>(out.vertices.size());
  item.source = Owner();
  const float inv = 1.0f / placement.canvasScale;
  for (const auto& g : layout.glyphs) {
    // Glyph positions come out of the layout in pixels, so they are scaled back to canvas units
    // before the placement maps them to the screen.
    const Rect local{placement.local.min + shift + g.position.min * inv,
                     placement.local.min + shift + g.position.max * inv};
    PushQuad(out, placement, local, g.uv, placement.local);
  }
  item.vertexCount = static_cast<uint32_t>(out.vertices.size()) - item.firstVertex;
  out.items.push_back(item);
}

}  // namespace engine::ui
