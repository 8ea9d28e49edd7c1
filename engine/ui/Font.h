// Font: a TrueType face with per-size glyph atlases, measuring and laying out UTF-8 text (kerning,
// line breaks) into glyph quads; FontLibrary finds the UI faces. Does not shape scripts or draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class Texture;
}

namespace engine::ui {

inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Malformed sequences (stray continuation bytes, overlong forms, surrogates, values past
// U+10FFFF, truncation) become U+FFFD, one per bad byte, so bad input never stops the text.
[[nodiscard]] std::u32string DecodeUtf8(std::string_view text);

struct BakedGlyph {
  Rect pixels;             // where the bitmap lies in the atlas (texture pixels, y up)
  glm::vec2 offset{0.0f};  // its lower left corner from the pen position on the baseline
  float advance = 0;       // pixels
};

// The glyphs of one font at one pixel size, in one texture (white, coverage in alpha) that grows
// as glyphs are added. The texture's version changes with every change of its pixels.
class FontAtlas {
 public:
  [[nodiscard]] int PixelSize() const { return pixelSize_; }
  [[nodiscard]] const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  [[nodiscard]] size_t GlyphCount() const { return glyphs_.size(); }
  // Bumped when the atlas grows (texture coordinates of earlier layouts go stale).
  [[nodiscard]] uint32_t LayoutVersion() const { return layoutVersion_; }
  [[nodiscard]] Rect UvOf(const BakedGlyph& g) const;

 private:
  friend class Font;
  int pixelSize_ = 0;
  std::shared_ptr<Texture> texture_;
  std::unordered_map<uint32_t, BakedGlyph> glyphs_;  // by glyph index
  int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
  uint32_t layoutVersion_ = 0;
  bool full_ = false;
};

struct GlyphQuad {
  Rect position;  // pixels from the lower left corner of the layout box, y up
  Rect uv;
};

struct TextLine {
  uint32_t firstGlyph = 0;
  uint32_t glyphCount = 0;
  float width = 0;     // pixels, trailing spaces excluded
  float baseline = 0;  // pixels from the bottom of the box
  bool breaksWord = false;  // the line ends inside a word too long for the box's width
};

struct TextLayoutSettings {
  float pixelSize = 32;
  glm::vec2 box{0.0f};  // the rectangle the text is aligned in (pixels); its width wraps lines
  bool wrap = true;
  bool truncate = false;  // drop the lines that do not fit the box's height
  float lineSpacing = 1;
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
};

struct TextLayout {
  std::vector<GlyphQuad> glyphs;
  std::vector<TextLine> lines;
  glm::vec2 size{0.0f};  // widest line, and the height of all lines (pixels)
  bool breaksWord = false;  // some shown line ends inside a word
  int pixelSize = 0;
  const FontAtlas* atlas = nullptr;
  uint32_t atlasLayoutVersion = 0;
};

class Font {
 public:
  static Result<std::shared_ptr<Font>> Load(const std::string& path);
  static Result<std::shared_ptr<Font>> FromBytes(std::vector<uint8_t> bytes, std::string name);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  [[nodiscard]] const std::string& Name() const;
  [[nodiscard]] bool HasGlyph(char32_t codepoint) const;

  // Metrics in pixels for a font size in pixels (the size of the em square).
  [[nodiscard]] float Ascent(float pixelSize) const;
  [[nodiscard]] float Descent(float pixelSize) const;  // below the baseline, as a positive number
  [[nodiscard]] float LineHeight(float pixelSize) const;
  [[nodiscard]] float Advance(char32_t codepoint, float pixelSize) const;
  [[nodiscard]] float Kerning(char32_t left, char32_t right, float pixelSize) const;

  // Width of the widest line and height of all lines, wrapping at wrapWidth when it is above 0.
  // `breaksWord`, when given, tells whether wrapping had to cut a word in two.
  [[nodiscard]] glm::vec2 Measure(std::string_view utf8, float pixelSize, float wrapWidth = 0,
                                  float lineSpacing = 1, bool* breaksWord = nullptr) const;
  // Lays out and bakes the glyphs the text needs (pixel size rounded to whole pixels).
  [[nodiscard]] TextLayout Layout(std::string_view utf8, const TextLayoutSettings& settings);
  [[nodiscard]] FontAtlas& Atlas(int pixelSize);

 private:
  Font();
  struct Impl;
  struct Line {
    size_t begin, end;  // code point range, trailing spaces excluded
    float width;
    bool breaksWord = false;
  };
  [[nodiscard]] std::vector<Line> BreakLines(const std::u32string& text, float pixelSize,
                                             float wrapWidth) const;
  const BakedGlyph& Bake(FontAtlas& atlas, uint32_t glyph);
  std::unique_ptr<Impl> impl_;
};

// The faces Text uses: DejaVu Sans regular and bold, from the assets folder's fonts/ or the
// system's fonts, loaded on first use. A missing font is logged once; text then draws nothing.
class FontLibrary {
 public:
  [[nodiscard]] Font* Get(bool bold);
  void Set(bool bold, std::shared_ptr<Font> font);

 private:
  std::shared_ptr<Font> faces_[2];
  bool tried_[2] = {false, false};
};

}  // namespace engine::ui
