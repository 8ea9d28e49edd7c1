// Fonts and text: UTF-8 decoding, measuring Latin and Cyrillic with kerning, wrapping at a width,
// best fit, and glyph quads that point at the right atlas pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "UiFixture.h"
#include "engine/image/Image.h"
#include "engine/render/Texture.h"
#include "engine/ui/Font.h"

using namespace engine;
using namespace engine::ui;

namespace {

const char* const REGULAR = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::shared_ptr<Font> LoadRegular() {
  auto font = Font::Load(REGULAR);
  EXPECT_TRUE(font.Ok()) << font.ErrorMessage();
  return font.Ok() ? font.Value() : nullptr;
}

// Total coverage inside a glyph quad's texture rectangle: the same glyph gives the same sum.
long CoverageIn(const engine::Image& image, const Rect& uv) {
  const glm::vec2 size(image.Width(), image.Height());
  const glm::ivec2 lo(glm::round(uv.min * size)), hi(glm::round(uv.max * size));
  long sum = 0;
  for (int y = lo.y; y < hi.y; ++y)
    for (int x = lo.x; x < hi.x; ++x) sum += image.GetPixelBytes(x, y)[3];
  return sum;
}

class TextTest : public testing_support::UiFixture {};

}  // namespace

TEST(Utf8Test, DecodesAndReplacesMalformedBytes) {
  struct Case {
    const char* bytes;
    std::u32string want;
  } cases[] = {
      {"Az", U"Az"},
      {"\xD0\x9F\xD1\x80\xD0\xB8", U"При"},
      {"\xF0\x9F\x8E\xA8", U"\U0001F3A8"},
      {"a\xFF"
       "b",
       U"a\uFFFDb"},
      {"\xD0", U"\uFFFD"},                                // truncated
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.want) << c.bytes;
}

TEST(FontTest, BadFilesAreErrorsThatNameTheFile) {
  auto missing = Font::Load("/nonexistent/font.ttf");
  ASSERT_FALSE(missing.Ok());
  EXPECT_NE(missing.ErrorMessage().find("/nonexistent/font.ttf"), std::string::npos);
  auto garbage = Font::FromBytes(std::vector<uint8_t>(64, 0xAB), "garbage.ttf");
  ASSERT_FALSE(garbage.Ok());
  EXPECT_NE(garbage.ErrorMessage().find("garbage.ttf"), std::string::npos);
}

TEST(FontTest, MeasuresLatinAndCyrillicWithKerning) {
  auto font = LoadRegular();
  ASSERT_TRUE(font);
  for (char32_t c : {U'A', U'z', U'Ж', U'я', U'Ё'}) EXPECT_TRUE(font->HasGlyph(c));
  const float px = 32;
  for (const char* word : {"Paint", "Раскраска"}) {
    const std::u32string cps = DecodeUtf8(word);
    float sum = 0;
    for (size_t i = 0; i < cps.size(); ++i)
      sum += font->Advance(cps[i], px) + (i ? font->Kerning(cps[i - 1], cps[i], px) : 0.0f);
    const glm::vec2 size = font->Measure(word, px);
    EXPECT_NEAR(size.x, sum, 1e-3f) << word;
    EXPECT_GT(size.x, 2 * px) << word;
    EXPECT_NEAR(size.y, font->LineHeight(px), 1e-4f) << word;
  }
  // Kerning pulls "AV" together.
  EXPECT_LT(font->Kerning(U'A', U'V', px), 0.0f);
  EXPECT_LT(font->Measure("AV", px).x, font->Advance(U'A', px) + font->Advance(U'V', px));
  // Sizes scale the metrics; new lines add lines.
  EXPECT_NEAR(font->Measure("Paint", 64).x, 2 * font->Measure("Paint", 32).x, 0.5f);
  EXPECT_NEAR(font->Measure("a\nb\n", px).y, 3 * font->LineHeight(px), 1e-3f);
}

TEST(FontTest, WrapsAtTheWidthBetweenWordsAndInsideOverlongWords) {
  auto font = LoadRegular();
  ASSERT_TRUE(font);
  TextLayoutSettings s;
  s.pixelSize = 20;
  s.box = {120, 400};
  const auto layout = font->Layout("Hold and drag to paint the cubes", s);
  ASSERT_GT(layout.lines.size(), 2u);
  for (const auto& line : layout.lines) EXPECT_LE(line.width, 120.0f);
  EXPECT_FALSE(layout.breaksWord);
  EXPECT_EQ(layout.glyphs.size(), 26u) << "spaces draw nothing, no letter is lost";
  // Lines go down the box, one line height apart.
  for (size_t i = 1; i < layout.lines.size(); ++i)
    EXPECT_NEAR(layout.lines[i - 1].baseline - layout.lines[i].baseline, font->LineHeight(20),
                1.0f);

  const auto longWord = font->Layout("Достопримечательность", s);
  EXPECT_GT(longWord.lines.size(), 1u);
  for (const auto& line : longWord.lines) EXPECT_LE(line.width, 120.0f);
  EXPECT_EQ(longWord.glyphs.size(), DecodeUtf8("Достопримечательность").size());
  EXPECT_TRUE(longWord.breaksWord);
  EXPECT_TRUE(longWord.lines.front().breaksWord);
  EXPECT_FALSE(longWord.lines.back().breaksWord);
  bool cut = false;
  (void)font->Measure("Достопримечательность", 20, 120, 1, &cut);
  EXPECT_TRUE(cut);
  (void)font->Measure("Hold and drag to paint the cubes", 20, 120, 1, &cut);
  EXPECT_FALSE(cut);

  s.wrap = false;
  EXPECT_EQ(font->Layout("Hold and drag to paint the cubes", s).lines.size(), 1u);
}

TEST(FontTest, AlignsInsideTheBoxAndTruncates) {
  auto font = LoadRegular();
  ASSERT_TRUE(font);
  TextLayoutSettings s;
  s.pixelSize = 24;
  s.box = {300, 100};
  s.horizontal = HorizontalAlign::Right;
  s.vertical = VerticalAlign::Bottom;
  const auto right = font->Layout("x", s);
  ASSERT_EQ(right.glyphs.size(), 1u);
  EXPECT_NEAR(right.glyphs[0].position.max.x, 300, 3.0f);
  EXPECT_NEAR(right.lines[0].baseline, font->Descent(24), 1.0f);

  s.vertical = VerticalAlign::Top;
  s.truncate = true;
  s.box = {300, font->LineHeight(24) * 2.5f};
  EXPECT_EQ(font->Layout("1\n2\n3\n4", s).lines.size(), 2u);
}

TEST(FontTest, GlyphQuadsStillPointAtTheirPixelsAfterTheAtlasGrows) {
  auto font = LoadRegular();
  ASSERT_TRUE(font);
  TextLayoutSettings s;
  s.pixelSize = 90;
  s.box = {100000, 100000};
  const std::string first = "ag";
  const auto before = font->Layout(first, s);
  const FontAtlas& atlas = font->Atlas(90);
  const uint32_t version = atlas.LayoutVersion();
  const engine::Image pixelsBefore = atlas.GetTexture()->GetImage();
  std::string many;
  for (char c = 'A'; c <= 'Z'; ++c) many += c;
  many += "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя0123456789";
  (void)font->Layout(many, s);
  ASSERT_NE(atlas.LayoutVersion(), version) << "enough glyphs to grow the atlas";
  const auto after = font->Layout(first, s);
  ASSERT_EQ(after.glyphs.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const long want = CoverageIn(pixelsBefore, before.glyphs[i].uv);
    EXPECT_GT(want, 1000);
    EXPECT_EQ(CoverageIn(atlas.GetTexture()->GetImage(), after.glyphs[i].uv), want);
  }
  // The old layout's coordinates are stale, which is why layouts carry the atlas version.
  EXPECT_NE(before.atlasLayoutVersion, after.atlasLayoutVersion);
}

TEST_F(TextTest, LabelDrawsItsGlyphsFromTheAtlasAndFitsBest) {
  SetWindow(1080, 1920);  // scale 1.5: glyphs are baked at 1.5 x the font size
  auto* label = MakeRect("label", nullptr, {0.5f, 0.5f}, {200, 40})->AddComponent<Text>();
  label->SetText("GRAB YOUR REWARD!");
  label->fontSize = 30;
  label->horizontalAlign = HorizontalAlign::Center;
  label->SetColor(Color::Red());
  const auto& list = ui().BuildDrawList();
  ASSERT_EQ(list.items.size(), 1u);
  const UiDrawItem& item = list.items[0];
  EXPECT_EQ(item.kind, UiDrawKind::Text);
  EXPECT_EQ(item.color, Color::Red());
  ASSERT_NE(item.texture, nullptr);
  EXPECT_EQ(label->CurrentLayout().pixelSize, 45);
  EXPECT_EQ(item.vertexCount, 4u * label->CurrentLayout().glyphs.size());
  EXPECT_GT(label->CurrentLayout().lines.size(), 1u) << "too long for 200 units: wrapped";
  for (uint32_t v = item.firstVertex; v < item.firstVertex + item.vertexCount; ++v) {
    EXPECT_GE(list.vertices[v].uv.x, 0.0f);
    EXPECT_LE(list.vertices[v].uv.y, 1.0f);
  }

  label->bestFit = true;
  label->wrap = false;
  label->minSize = 8;
  label->maxSize = 60;
  (void)ui().BuildDrawList();
  const float used = label->UsedFontSize();
  EXPECT_LT(used, 30.0f);
  EXPECT_GE(used, 8.0f);
  auto* font = ui().Fonts().Get(false);
  ASSERT_NE(font, nullptr);
  EXPECT_LE(font->Measure(label->GetText(), used * 1.5f).x, 200 * 1.5f + 0.5f);
  EXPECT_GT(font->Measure(label->GetText(), (used + 1) * 1.5f).x, 200 * 1.5f);
}

TEST_F(TextTest, BestFitShrinksAWrappingLabelRatherThanCutAWord) {
  // A pill too narrow for one long word at the largest size: the word must shrink, not split.
  auto* label = MakeRect("label", nullptr, {0.5f, 0.5f}, {116, 64})->AddComponent<Text>();
  label->SetText("\xC3\x9C" "berspringen");
  label->bold = true;
  label->bestFit = true;
  label->maxSize = 30;
  label->minSize = 10;
  const TextLayout& layout = label->CurrentLayout();
  EXPECT_EQ(layout.lines.size(), 1u);
  EXPECT_FALSE(layout.breaksWord);
  EXPECT_LE(layout.size.x, 116.5f);
  EXPECT_LT(label->UsedFontSize(), 30.0f);

  // Two words may still go on two lines at a larger size.
  label->SetText("Weiter malen");
  const TextLayout& two = label->CurrentLayout();
  EXPECT_FALSE(two.breaksWord);
  EXPECT_LE(two.size.y, 64.5f);
}

TEST_F(TextTest, BoldLabelsUseTheBoldFace) {
  auto* label = MakeRect("label", nullptr, {0.5f, 0.5f}, {300, 60})->AddComponent<Text>();
  label->SetText("12");
  const FontAtlas* regular = label->CurrentLayout().atlas;
  const float regularWidth = label->CurrentLayout().size.x;
  label->bold = true;
  const FontAtlas* bold = label->CurrentLayout().atlas;
  ASSERT_NE(regular, nullptr);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(regular, bold);
  EXPECT_GT(label->CurrentLayout().size.x, regularWidth);
}
