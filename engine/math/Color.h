// Linear RGBA colour with components in 0..1, HSV conversion, 8-bit and hex forms.
// Does not manage colour spaces: values are used as given (no sRGB conversion).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/Result.h"

namespace engine {

struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 1;

  friend bool operator==(const Color&, const Color&) = default;

  [[nodiscard]] static constexpr Color White() { return {1, 1, 1, 1}; }
  [[nodiscard]] static constexpr Color Black() { return {0, 0, 0, 1}; }
  [[nodiscard]] static constexpr Color Clear() { return {0, 0, 0, 0}; }
  [[nodiscard]] static constexpr Color Red() { return {1, 0, 0, 1}; }
  [[nodiscard]] static constexpr Color Green() { return {0, 1, 0, 1}; }
  [[nodiscard]] static constexpr Color Blue() { return {0, 0, 1, 1}; }
  [[nodiscard]] static constexpr Color Yellow() { return {1, 1, 0, 1}; }
  [[nodiscard]] static constexpr Color Cyan() { return {0, 1, 1, 1}; }
  [[nodiscard]] static constexpr Color Magenta() { return {1, 0, 1, 1}; }
  [[nodiscard]] static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// Component-wise product (tinting) and scaling of all four components.
[[nodiscard]] constexpr Color operator*(const Color& x, const Color& y) {
  return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
[[nodiscard]] constexpr Color operator*(const Color& c, float s) {
  return {c.r * s, c.g * s, c.b * s, c.a * s};
}

// Every component within 1e-4 (well under one 8-bit step).
[[nodiscard]] bool ApproxEqual(const Color& x, const Color& y);

// All four components, t clamped to [0, 1].
[[nodiscard]] Color Lerp(const Color& x, const Color& y, float t);

struct HSV {
  float h = 0;  // hue 0..1 (0 and 1 are both red)
  float s = 0;
  float v = 0;
};

// h wraps around (1.25 is 0.25); s and v are clamped to [0, 1]. Alpha is 1.
[[nodiscard]] Color HSVToRGB(float h, float s, float v);
// Hue in [0, 1); a grey has hue 0 and saturation 0. Alpha is ignored.
[[nodiscard]] HSV RGBToHSV(const Color& c);

// Components clamped to [0, 1] and rounded to the nearest byte.
[[nodiscard]] std::array<uint8_t, 4> ToRGBA8(const Color& c);
[[nodiscard]] Color FromRGBA8(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// "#RRGGBB" or "#RRGGBBAA", either case; anything else is an error naming the text.
Result<Color> ParseHexColor(std::string_view text);
// "#RRGGBBAA", or "#RRGGBB" when withAlpha is false.
[[nodiscard]] std::string ToHexString(const Color& c, bool withAlpha = true);

}  // namespace engine
