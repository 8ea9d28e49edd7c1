/*
 * Turns UTF-8 text into positioned glyph quads: it decodes code points, breaks them into lines
 * using the font's metrics, and rasterises glyphs with stb_truetype into one atlas per pixel size.
 * Measure and Layout share BreakLines, so they wrap alike at the same size, but only Layout bakes
 * glyphs. Atlases are keyed by glyph index, so code points that map to the same glyph share one
 * bitmap. Each atlas belongs to its Font, so a TextLayout's atlas pointer must not outlive that
 * font.
 */
#include "engine/ui/Font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"

namespace engine::ui {

namespace {

constexpr int ATLAS_WIDTH = 512;
constexpr int ATLAS_START_HEIGHT = 256;
constexpr int ATLAS_MAX_HEIGHT = 4096;
constexpr int GLYPH_PADDING = 1;
constexpr int MIN_PIXEL_SIZE = 1;
constexpr int MAX_PIXEL_SIZE = 512;

// Newline and carriage return are left out because BreakLines handles them itself: the first ends
// a line, the second is skipped.
bool IsSpace(char32_t c) {
  return c == U' ' || c == U'\t' || c == 0x00A0 || c == 0x3000;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // length stays 0 for a stray continuation byte or a lead byte of 0xF8 and above, which fails
    // the check below. min is the smallest value that needs this many bytes, used to catch
    // overlong forms.
    int length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2;
      cp = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
      cp = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
      cp = b & 0x07;
      min = 0x10000;
    }
    // The length is checked before any continuation byte is read, so a sequence cut off by the end
    // of the text is rejected without reading past it.
    bool ok = length > 0 && i + static_cast<size_t>(length) <= n;
    for (int k = 1; ok && k < length; ++k) {
      const unsigned char c = s[i + static_cast<size_t>(k)];
      if ((c & 0xC0) != 0x80) ok = false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC,
      // the euro sign.
      cp = (cp << 6) | (c & 0x3F);
    }
    // C0 80 decodes to 0, below its min of 0x80, so it is rejected; the 80 is then bad on its own,
    // giving two replacement characters.
    if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(REPLACEMENT_CHARACTER);
      ++i;  // resynchronise at the next byte
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(length);
  }
  return out;
}

// Divides by the texture's present size, so the result holds only until the atlas grows: a pixel
// row at 128 is 0.5 in a 256-high atlas and 0.25 once it has doubled.
Rect FontAtlas::UvOf(const BakedGlyph& g) const {
  const glm::vec2 size(static_cast<float>(texture_->Width()),
                       static_cast<float>(texture_->Height()));
  return {g.pixels.min / size, g.pixels.max / size};
}

struct Font::Impl {
  std::string name;
  // info keeps a pointer into this buffer instead of a copy, so the bytes must not be changed or
  // reallocated while the font lives.
  std::vector<uint8_t> bytes;
  stbtt_fontinfo info{};
  float unitsPerEm = 1;
  int ascent = 0, descent = 0, lineGap = 0;
  int fallbackGlyph = 0;
  // Code point to glyph index, stored after the fallback has been applied. Const methods such as
  // Measure fill it, so they do write to the font.
  mutable std::unordered_map<char32_t, int> glyphOf;
  std::unordered_map<int, std::unique_ptr<FontAtlas>> atlases;

  int Glyph(char32_t cp) const {
    auto it = glyphOf.find(cp);
    if (it != glyphOf.end()) return it->second;
    int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    if (g == 0 && cp != REPLACEMENT_CHARACTER) g = fallbackGlyph;
    glyphOf.emplace(cp, g);
    return g;
  }
  float Scale(float pixelSize) const { return pixelSize / unitsPerEm; }
  float Advance(int glyph, float pixelSize) const {
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    return static_cast<float>(advance) * Scale(pixelSize);
  }
  float Kern(int left, int right, float pixelSize) const {
    return static_cast<float>(stbtt_GetGlyphKernAdvance(&info, left, right)) * Scale(pixelSize);
  }
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
Font::~Font() = default;

Result<std::shared_ptr<Font>> Font::Load(const std::string& path) {
  // Through the common reader: it neither blocks on a FIFO nor reads a huge file whole.
  auto bytes = files::ReadBytes(path, size_t{64} << 20);
  if (!bytes) return MakeError("Font: " + bytes.ErrorMessage());
  return FromBytes(std::move(*bytes), path);
}

Result<std::shared_ptr<Font>> Font::FromBytes(std::vector<uint8_t> bytes, std::string name) {
  // stb_truetype trusts the tables it reads; check the header before handing the bytes over.
  if (bytes.size() < 12) return MakeError("Font '" + name + "': too short to be a TrueType font");
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), 0);
  if (offset < 0 || static_cast<size_t>(offset) >= bytes.size())
    return MakeError("Font '" + name + "': not a TrueType or OpenType font");
  // The constructor is private, which rules out std::make_shared here.
  std::shared_ptr<Font> font(new Font());
  Impl& impl = *font->impl_;
  impl.name = std::move(name);
  // The bytes must reach their final home before stbtt_InitFont, which records the address it is
  // given.
  impl.bytes = std::move(bytes);
  if (!stbtt_InitFont(&impl.info, impl.bytes.data(), offset))
    return MakeError("Font '" + impl.name + "': damaged or unsupported font tables");
  // The scale for a one-pixel em is 1 / unitsPerEm, so its inverse recovers the units. With 2048
  // units, Scale(32) is 1/64 and an advance of 1024 units becomes 16 pixels.
  impl.unitsPerEm = 1.0f / stbtt_ScaleForMappingEmToPixels(&impl.info, 1.0f);
  stbtt_GetFontVMetrics(&impl.info, &impl.ascent, &impl.descent, &impl.lineGap);
  impl.fallbackGlyph = stbtt_FindGlyphIndex(&impl.info, static_cast<int>(REPLACEMENT_CHARACTER));
  // If the font lacks '?' too, the index stays 0, the font's own missing-glyph shape.
  if (impl.fallbackGlyph == 0) impl.fallbackGlyph = stbtt_FindGlyphIndex(&impl.info, '?');
  return font;
}

const std::string& Font::Name() const {
  return impl_->name;
}

// Asks stb_truetype directly, because Impl::Glyph may return the fallback and so hide that the
// glyph is missing.
bool Font::HasGlyph(char32_t codepoint) const {
  return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

float Font::Ascent(float pixelSize) const {
  return static_cast<float>(impl_->ascent) * impl_->Scale(pixelSize);
}
float Font::Descent(float pixelSize) const {
  return static_cast<float>(-impl_->descent) * impl_->Scale(pixelSize);
}
// stb_truetype gives descent as a negative number for depth below the baseline, so subtracting it
// adds that depth to the ascent.
float Font::LineHeight(float pixelSize) const {
  return static_cast<float>(impl_->ascent - impl_->descent + impl_->lineGap) *
         impl_->Scale(pixelSize);
}
float Font::Advance(char32_t codepoint, float pixelSize) const {
  return impl_->Advance(impl_->Glyph(codepoint), pixelSize);
}
float Font::Kerning(char32_t left, char32_t right, float pixelSize) const {
  return impl_->Kern(impl_->Glyph(left), impl_->Glyph(right), pixelSize);
}

// Greedy wrapping in one pass per line, restarting just after each break. With 10-pixel letters,
// 5-pixel spaces, no kerning and a wrap width of 40, "aa bbb" reaches 35 after the first b; the
// next would make 45, so the line ends at the space with width 20 and "bbb" starts the next. Empty
// text still yields one empty line.
std::vector<Font::Line> Font::BreakLines(const std::u32string& text, float pixelSize,
                                         float wrapWidth) const {
  std::vector<Line> lines;
  const size_t n = text.size();
  const bool wrapping = wrapWidth > 0;
  size_t i = 0;
  while (true) {
    const size_t begin = i;
    float width = 0;     // pen position after text[begin, j)
    float inkWidth = 0;  // the same without trailing spaces
    size_t inkEnd = begin;
    int previous = -1;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    size_t j = begin;
    bool broke = false;
    for (; j < n; ++j) {
      const char32_t c = text[j];
      if (c == U'\n') break;
      if (c == U'\r') continue;
      const int glyph = impl_->Glyph(c);
      const float step = impl_->Advance(glyph, pixelSize) +
                         (previous >= 0 ? impl_->Kern(previous, glyph, pixelSize) : 0.0f);
      // Spaces never trigger a break, so trailing ones may hang past the width. Requiring ink on
      // the line puts at least one visible character on each, so a box narrower than a single
      // glyph cannot loop forever.
      if (wrapping && !IsSpace(c) && inkEnd > begin && width + step > wrapWidth) {
        // Break at the last space of the line, or inside a word too long for a line.
        size_t end = j;
        float lineWidth = inkWidth;
        size_t next = j;
        const bool cut = lastSpace == SIZE_MAX;
        if (!cut) {
          end = lastSpace;
          lineWidth = widthAtSpace;
          next = lastSpace + 1;
        }
        while (end > begin && IsSpace(text[end - 1])) --end;
        while (next < n && IsSpace(text[next])) ++next;
        lines.push_back({begin, end, lineWidth, cut});
        i = next;
        broke = true;
        break;
      }
      if (IsSpace(c)) {
        // Leading spaces are not break points; breaking there would produce a line with nothing on
        // it. In a run of spaces the last is remembered, while the width stays that of the ink
        // before the run.
        if (inkEnd > begin) {
          lastSpace = j;
          widthAtSpace = inkWidth;
        }
      }
      width += step;
      if (!IsSpace(c)) {
        inkEnd = j + 1;
        inkWidth = width;
      }
      previous = glyph;
    }
    if (broke) continue;
    // Reached at a newline or the end of the text. inkEnd leaves out trailing spaces, and
    // breaksWord keeps its default of false.
    lines.push_back({begin, inkEnd, inkWidth});
    if (j >= n) break;
    i = j + 1;  // past the newline; a text ending in a newline ends with an empty line
  }
  return lines;
}

// Uses pixelSize as given, whereas Layout rounds and clamps it, so pass a whole size within
// Layout's range if the two must agree. Empty text measures zero wide and one line high.
glm::vec2 Font::Measure(std::string_view utf8, float pixelSize, float wrapWidth,
                        float lineSpacing, bool* breaksWord) const {
  const std::u32string text = DecodeUtf8(utf8);
  const auto lines = BreakLines(text, pixelSize, wrapWidth);
  float width = 0;
  if (breaksWord) *breaksWord = false;
  for (const auto& l : lines) {
    width = std::max(width, l.width);
    if (breaksWord && l.breaksWord) *breaksWord = true;
  }
  return {width, static_cast<float>(lines.size()) * LineHeight(pixelSize) * lineSpacing};
}

FontAtlas& Font::Atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
  // Atlases are held by pointer, so references handed out earlier stay valid when this map
  // rehashes.
  auto& slot = impl_->atlases[pixelSize];
  if (!slot) {
    slot = std::make_unique<FontAtlas>();
    slot->pixelSize_ = pixelSize;
    Image image(ATLAS_WIDTH, ATLAS_START_HEIGHT, 4);
    // White everywhere, coverage in alpha: the renderer multiplies by the text colour.
    auto px = image.MutablePixels();
    for (size_t k = 0; k < px.size(); k += 4) px[k] = px[k + 1] = px[k + 2] = 255;
    slot->texture_ = std::make_shared<Texture>(
        std::move(image), impl_->name + " " + std::to_string(pixelSize) + "px");
  }
  return *slot;
}

// Returns the cached glyph or rasterises it into the atlas. A glyph without a bitmap, such as a
// space, is cached with an empty rectangle, so it still advances the pen but yields no quad. The
// returned reference survives later insertions, as unordered_map does not move its elements.
const BakedGlyph& Font::Bake(FontAtlas& atlas, uint32_t glyph) {
  auto found = atlas.glyphs_.find(glyph);
  if (found != atlas.glyphs_.end()) return found->second;
  const float px = static_cast<float>(atlas.pixelSize_);
  const float scale = impl_->Scale(px);
  BakedGlyph baked;
  baked.advance = impl_->Advance(static_cast<int>(glyph), px);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&impl_->info, static_cast<int>(glyph), scale, scale, &x0, &y0, &x1, &y1);
  const int w = std::max(0, x1 - x0);
  const int h = std::max(0, y1 - y0);
  // stb_truetype's box has y pointing down, so its bottom edge y1 is negated: a descender reaching
  // 3 pixels below the baseline has y1 = 3 and an offset of -3.
  baked.offset = {static_cast<float>(x0), static_cast<float>(-y1)};
  if (w > 0 && h > 0 && !atlas.full_) {
    Texture& texture = *atlas.texture_;
    // Shelf packing; the atlas grows upward, which keeps earlier glyphs' pixel positions.
    if (atlas.shelfX_ + w + GLYPH_PADDING > texture.Width()) {
      // The next shelf starts above the tallest glyph of this one, so shelfHeight_ has to be added
      // before it is reset.
      atlas.shelfY_ += atlas.shelfHeight_ + GLYPH_PADDING;
      atlas.shelfX_ = 0;
      atlas.shelfHeight_ = 0;
    }
    while (atlas.shelfY_ + h + GLYPH_PADDING > texture.Height() &&
           texture.Height() < ATLAS_MAX_HEIGHT) {
      const Image& old = texture.GetImage();
      Image grown(old.Width(), old.Height() * 2, 4);
      auto dst = grown.MutablePixels();
      for (size_t k = 0; k < dst.size(); k += 4) dst[k] = dst[k + 1] = dst[k + 2] = 255;
      // The width is unchanged, so the old rows copy straight to the start of the buffer, which is
      // the bottom of the image. old refers to the texture's own image and must be read before
      // SetImage replaces it.
      std::copy(old.Pixels().begin(), old.Pixels().end(), dst.begin());
      texture.SetImage(std::move(grown));
      ++atlas.layoutVersion_;
    }
    if (w + GLYPH_PADDING > texture.Width() ||
        atlas.shelfY_ + h + GLYPH_PADDING > texture.Height()) {
      // Stays set for the life of the atlas: glyphs already baked still draw, later ones are
      // cached with an empty rectangle, and the warning appears once per atlas.
      atlas.full_ = true;
      LogWarning("Font '", impl_->name, "': the ", atlas.pixelSize_,
                 "px glyph atlas is full; further glyphs are not drawn");
    } else {
      std::vector<unsigned char> bitmap(static_cast<size_t>(w) * static_cast<size_t>(h));
      stbtt_MakeGlyphBitmap(&impl_->info, bitmap.data(), w, h, w, scale, scale,
                            static_cast<int>(glyph));
      const int ax = atlas.shelfX_ + GLYPH_PADDING;
      const int ay = atlas.shelfY_ + GLYPH_PADDING;
      Image& image = texture.EditImage();
      auto pixels = image.MutablePixels();
      for (int row = 0; row < h; ++row) {
        // Bitmap rows run top down, image rows bottom up.
        const int y = ay + (h - 1 - row);
        // Only the fourth byte of each pixel, alpha, is written; the colour bytes keep the white
        // they were filled with.
        for (int col = 0; col < w; ++col)
          pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.Width()) +
                  static_cast<size_t>(ax + col)) *
                     4 +
                 3] =
              bitmap[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
      }
      texture.Apply();
      baked.pixels = {{static_cast<float>(ax), static_cast<float>(ay)},
                      {static_cast<float>(ax + w), static_cast<float>(ay + h)}};
      atlas.shelfX_ += w + GLYPH_PADDING;
      atlas.shelfHeight_ = std::max(atlas.shelfHeight_, h + GLYPH_PADDING);
    }
  }
  return atlas.glyphs_.emplace(glyph, baked).first->second;
}

// Positions are built line by line from the top of the box down, baking glyphs on the way. Lines
// dropped by truncation are neither baked nor counted in the size or in breaksWord.
TextLayout Font::Layout(std::string_view utf8, const TextLayoutSettings& settings) {
  TextLayout out;
  const int pixelSize =
      std::clamp(static_cast<int>(std::lround(settings.pixelSize)), MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
  const float px = static_cast<float>(pixelSize);
  FontAtlas& atlas = Atlas(pixelSize);
  out.pixelSize = pixelSize;
  out.atlas = &atlas;

  const std::u32string text = DecodeUtf8(utf8);
  const auto lines = BreakLines(text, px, settings.wrap ? settings.box.x : 0.0f);
  const float lineHeight = LineHeight(px) * settings.lineSpacing;
  const float ascent = Ascent(px);
  size_t shown = lines.size();
  const float fullHeight = static_cast<float>(lines.size()) * lineHeight;
  if (settings.truncate) {
    // Keep the lines that fit entirely (within half a pixel).
    const auto fit =
        static_cast<size_t>(std::floor((settings.box.y + 0.5f) / std::max(lineHeight, 1e-3f)));
    // With 25-pixel lines, a box 99.6 high gives 100.1 / 25, so four lines are kept despite the
    // small shortfall.
    shown = std::min(shown, fit);
  }
  const float height = settings.truncate ? static_cast<float>(shown) * lineHeight : fullHeight;
  float top = settings.box.y;
  // A 40-pixel block in a 100-pixel box gets top 70 and so spans 70 down to 30.
  if (settings.vertical == VerticalAlign::Middle) top = (settings.box.y + height) * 0.5f;
  if (settings.vertical == VerticalAlign::Bottom) top = height;

  for (size_t k = 0; k < shown; ++k) {
    const Line& line = lines[k];
    TextLine tl;
    tl.firstGlyph = static_cast<uint32_t>(out.glyphs.size());
    tl.width = line.width;
    tl.breaksWord = line.breaksWord;
    out.breaksWord = out.breaksWord || line.breaksWord;
    // Whole-pixel baselines keep the bitmaps aligned with the pixel grid. Each is computed from
    // top, not from the previous line, so rounding errors do not add up.
    tl.baseline = std::round(top - ascent - static_cast<float>(k) * lineHeight);
    float x = 0;
    if (settings.horizontal == HorizontalAlign::Center) x = (settings.box.x - line.width) * 0.5f;
    if (settings.horizontal == HorizontalAlign::Right) x = settings.box.x - line.width;
    x = std::round(x);
    int previous = -1;
    for (size_t c = line.begin; c < line.end; ++c) {
      if (text[c] == U'\r') continue;
      const int glyph = impl_->Glyph(text[c]);
      if (previous >= 0) x += impl_->Kern(previous, glyph, px);
      const BakedGlyph& g = Bake(atlas, static_cast<uint32_t>(glyph));
      if (!g.pixels.Empty()) {
        GlyphQuad q;
        // Only the drawn position is rounded; the pen x keeps its fraction, so spacing errors do
        // not build up along the line.
        const glm::vec2 origin(std::round(x) + g.offset.x, tl.baseline + g.offset.y);
        q.position = {origin, origin + g.pixels.Size()};
        q.uv = g.pixels;  // texture pixels for now: the atlas may still grow
        out.glyphs.push_back(q);
      }
      x += g.advance;
      previous = glyph;
    }
    tl.glyphCount = static_cast<uint32_t>(out.glyphs.size()) - tl.firstGlyph;
    out.lines.push_back(tl);
    out.size.x = std::max(out.size.x, line.width);
  }
  out.size.y = height;
  // Against the atlas's final size.
  const glm::vec2 atlasSize(static_cast<float>(atlas.texture_->Width()),
                            static_cast<float>(atlas.texture_->Height()));
  // Must come after all baking: growth midway would leave earlier quads divided by a smaller
  // height than later ones. The version recorded next lets a holder of the layout notice later
  // growth.
  for (auto& q : out.glyphs) q.uv = {q.uv.min / atlasSize, q.uv.max / atlasSize};
  out.atlasLayoutVersion = atlas.LayoutVersion();
  return out;
}

// --- FontLibrary ----------------------------------------------------------------------------

Font* FontLibrary::Get(bool bold) {
  const int k = bold ? 1 : 0;
  if (faces_[k] || tried_[k]) return faces_[k].get();
  // Set before loading, so a failed search is not repeated and its error is logged once.
  tried_[k] = true;
  const std::string file = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
  const std::string candidates[] = {paths::AssetsPath() + "/fonts/" + file,
                                    "/usr/share/fonts/truetype/dejavu/" + file};
  std::string errors;
  for (const auto& path : candidates) {
    auto loaded = Font::Load(path);
    if (loaded) {
      faces_[k] = std::move(loaded.Value());
      return faces_[k].get();
    }
    errors += "\n  " + loaded.ErrorMessage();
  }
  LogError("No ", bold ? "bold" : "regular", " UI font found; text will not be drawn:", errors);
  return nullptr;
}

// Marks the face as tried, so Get returns exactly this font, even a null one, without searching
// the disk. The replaced font is freed if nobody else shares it, which invalidates raw pointers
// from Get.
void FontLibrary::Set(bool bold, std::shared_ptr<Font> font) {
  faces_[bold ? 1 : 0] = std::move(font);
  tried_[bold ? 1 : 0] = true;
}

}  // namespace engine::ui
