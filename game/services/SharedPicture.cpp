/*
 * Burns two centred lines of text into a picture's pixels on the CPU, the model's name above the
 * game's. CaptionSharedPicture scales sizes and positions to the picture's height and calls
 * DrawTextLine once per font it was given. DrawTextLine lays the line out, then blends each
 * glyph's pixels from the font atlas into the picture.
 */
#include "game/services/SharedPicture.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

namespace tessera {

void DrawTextLine(engine::Image& picture, engine::ui::Font& font, const std::string& text, float pixelSize, int top,
                  const engine::Color& colour) {
  if (picture.Empty() || picture.Channels() < 3 || text.empty()) return;
  engine::ui::TextLayoutSettings settings;
  settings.pixelSize = pixelSize;
  // The box is as wide as the picture, so the layout does the centring; its whole-pixel height
  // keeps the row sum below exact.
  settings.box = {static_cast<float>(picture.Width()), std::ceil(font.LineHeight(pixelSize))};
  settings.wrap = false;
  settings.horizontal = engine::ui::HorizontalAlign::Center;
  settings.vertical = engine::ui::VerticalAlign::Top;
  const engine::ui::TextLayout layout = font.Layout(text, settings);
  if (!layout.atlas || !layout.atlas->GetTexture()) return;
  const engine::Image& atlas = layout.atlas->GetTexture()->GetImage();
  if (atlas.Empty() || atlas.Channels() != 4) return;
  const int boxHeight = static_cast<int>(settings.box.y);
  const auto ink = engine::ToRGBA8(colour);
  for (const engine::ui::GlyphQuad& quad : layout.glyphs) {
    // Glyphs are baked at the layout's size: one atlas pixel per picture pixel. Both run y up.
    const int srcX = static_cast<int>(std::lround(quad.uv.min.x * static_cast<float>(atlas.Width())));
    const int srcY = static_cast<int>(std::lround(quad.uv.min.y * static_cast<float>(atlas.Height())));
    const int dstX = static_cast<int>(std::lround(quad.position.min.x));
    const int dstY = static_cast<int>(std::lround(quad.position.min.y));
    const int w = static_cast<int>(std::lround(quad.position.Width()));
    const int h = static_cast<int>(std::lround(quad.position.Height()));
    for (int dy = 0; dy < h; ++dy)
      for (int dx = 0; dx < w; ++dx) {
        const int sx = srcX + dx, sy = srcY + dy;
        const int x = dstX + dx;
        // Example: height 1080, top 864 and a box 100 high put the box's bottom at row 116 and its
        // top at row 215, which is 864 rows below the picture's top edge.
        const int row = picture.Height() - top - boxHeight + dstY + dy;  // images run y up
        if (sx < 0 || sy < 0 || sx >= atlas.Width() || sy >= atlas.Height()) continue;
        if (x < 0 || row < 0 || x >= picture.Width() || row >= picture.Height()) continue;
        // Only the atlas alpha counts, as coverage: 255 gives pure ink and 0 leaves the pixel
        // alone. A fourth picture channel is never changed.
        const int coverage = atlas.GetPixelBytes(sx, sy)[3];
        if (coverage == 0) continue;
        auto px = picture.GetPixelBytes(x, row);
        for (int c = 0; c < 3; ++c)
          px[static_cast<size_t>(c)] = static_cast<uint8_t>(
              (ink[static_cast<size_t>(c)] * coverage + px[static_cast<size_t>(c)] * (255 - coverage)) / 255);
        picture.SetPixelBytes(x, row, px);
      }
  }
}

void CaptionSharedPicture(engine::Image& picture, const std::string& modelName, const std::string& appName,
                          engine::ui::Font* bold, engine::ui::Font* regular, const SharedPictureStyle& style) {
  // At 1080 the title is 88 pixels with its top at 864, and the footer starts at 864 + 110 = 974.
  // At 540 these halve to 44, 432 and 487.
  const float scale = static_cast<float>(picture.Height()) / 1080.0f;
  const float title = style.titleSize * scale, footer = style.footerSize * scale;
  const int titleTop = static_cast<int>(static_cast<float>(picture.Height()) * 0.80f);
  if (bold) DrawTextLine(picture, *bold, modelName, title, titleTop, style.ink);
  if (regular)
    DrawTextLine(picture, *regular, appName, footer, titleTop + static_cast<int>(title * 1.25f), style.muted);
}

}  // namespace tessera
