// Colour arithmetic, HSV, 8-bit and hex forms.
#include <gtest/gtest.h>

#include "engine/math/Color.h"

using namespace engine;

// Checks colours as floats, as hue, saturation and value, as four bytes and as hex text, going
// back and forth between the forms where that loses nothing. Inputs out of range are part of the
// cases, since the conversions clamp or wrap them rather than fail; only malformed hex text is an
// error.
TEST(ColorTest, DefaultsAndConstants) {
  EXPECT_EQ(Color{}, (Color{0, 0, 0, 1}));
  EXPECT_EQ((Color{1, 0.5f, 0}).a, 1.0f);
  EXPECT_EQ(Color::Clear().a, 0.0f);
  EXPECT_NE(Color::White(), Color::Black());
}

TEST(ColorTest, LerpClampsAndBlendsAlpha) {
  EXPECT_EQ(Lerp(Color::Black(), Color::White(), 2.0f), Color::White());
  // Alpha is blended like the other channels: halfway from 0 to 1 gives 0.5.
  EXPECT_TRUE(ApproxEqual(Lerp(Color::Clear(), Color::Red(), 0.5f), Color{0.5f, 0, 0, 0.5f}));
}

TEST(ColorTest, HsvToRgbCoversTheHueCircleAndWraps) {
  struct Case {
    float h, s, v;
    Color rgb;
  };
  // Hue wraps and the rest clamps: 1.25 becomes 0.25, midway between yellow at 1/6 and green at
  // 1/3, so red is 0.5. Saturation 2 counts as 1 and value -1 as 0, which gives black.
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},
      {1.0f / 6, 1, 1, {1, 1, 0, 1}},
      {1.0f / 3, 1, 1, {0, 1, 0, 1}},
      {2.0f / 3, 1, 1, {0, 0, 1, 1}},
      {1, 1, 1, {1, 0, 0, 1}},
      {1.25f, 1, 1, {0.5f, 1, 0, 1}},
      {-0.25f, 1, 1, {0.5f, 0, 1, 1}},
      {0.4f, 0, 0.3f, {0.3f, 0.3f, 0.3f, 1}},
      {0.5f, 0.5f, 0.8f, {0.4f, 0.8f, 0.8f, 1}},
      {0.5f, 2, -1, {0, 0, 0, 1}},
  };
  for (const Case& k : cases) {
    const Color got = HSVToRGB(k.h, k.s, k.v);
    EXPECT_TRUE(ApproxEqual(got, k.rgb))
        << k.h << "," << k.s << "," << k.v << " gave " << got.r << "," << got.g << "," << got.b;
  }
}

TEST(ColorTest, RgbToHsvInvertsHsvToRgb) {
  // Hue 1 is left out because it is the same red as 0, and saturation 0 because a grey keeps no
  // hue to read back.
  for (const float h : {0.0f, 0.1f, 0.45f, 0.7f, 0.99f}) {
    for (const float s : {0.2f, 1.0f}) {
      const HSV hsv = RGBToHSV(HSVToRGB(h, s, 0.6f));
      EXPECT_NEAR(hsv.h, h, 1e-4f);
      EXPECT_NEAR(hsv.s, s, 1e-4f);
      EXPECT_NEAR(hsv.v, 0.6f, 1e-4f);
    }
  }
  const HSV grey = RGBToHSV({0.5f, 0.5f, 0.5f, 1});
  EXPECT_EQ(grey.h, 0.0f);
  EXPECT_EQ(grey.s, 0.0f);
}

TEST(ColorTest, EightBitRoundsAndClamps) {
  // 0.5 * 255 is 127.5, which rounds up to 128; cutting it off would give 127.
  EXPECT_EQ(ToRGBA8({0.5f, -1, 2, 1}), (std::array<uint8_t, 4>{128, 0, 255, 255}));
  for (int b = 0; b < 256; ++b) {
    const auto v = static_cast<uint8_t>(b);
    ASSERT_EQ(ToRGBA8(FromRGBA8(v, v, v, v)), (std::array<uint8_t, 4>{v, v, v, v}));
  }
}

TEST(ColorTest, ParsesHexWithOrWithoutAlpha) {
  const Result<Color> rgb = ParseHexColor("#FF8000");
  ASSERT_TRUE(rgb) << rgb.ErrorMessage();
  // Without alpha digits the colour is opaque, hence the 255.
  EXPECT_EQ(ToRGBA8(*rgb), (std::array<uint8_t, 4>{255, 128, 0, 255}));
  const Result<Color> rgba = ParseHexColor("#0a0B0c80");
  ASSERT_TRUE(rgba) << rgba.ErrorMessage();
  EXPECT_EQ(ToRGBA8(*rgba), (std::array<uint8_t, 4>{10, 11, 12, 128}));
  // Lower-case digits are accepted, but the text is written in upper case.
  EXPECT_EQ(ToHexString(*rgba), "#0A0B0C80");
  EXPECT_EQ(ToHexString(*rgb, false), "#FF8000");
}

TEST(ColorTest, RejectsMalformedHexNamingTheText) {
  // Exactly six or eight digits after the "#" are accepted, so 5, 7 and a trailing space all fail.
  for (const char* text : {"", "#", "FF8000", "#FF800", "#FF80001", "#GG8000", "#FF8000 ", "red"}) {
    const Result<Color> c = ParseHexColor(text);
    ASSERT_FALSE(c) << text;
    EXPECT_NE(c.ErrorMessage().find("'" + std::string(text) + "'"), std::string::npos)
        << c.ErrorMessage();
  }
}
