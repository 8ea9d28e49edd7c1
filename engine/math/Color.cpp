/*
 * Converts colours between float RGBA, HSV, 8-bit and hex text, and compares and blends them. Hex
 * output goes through ToRGBA8 and so through ToByte, where floats are clamped and rounded; hex
 * input goes the other way, through HexDigit into bytes and then FromRGBA8. The functions share no
 * state, and malformed text comes back as an error result.
 */
#include "engine/math/Color.h"

#include <cmath>

#include "engine/math/Vector.h"

namespace engine {
namespace {

uint8_t ToByte(float v) {
  // NaN is replaced first because Clamp01's comparisons would let it through, and clamping before
  // the cast keeps the rounded value within 0 to 255. For example 0.5 gives 127.5, which rounds to
  // 128.
  return static_cast<uint8_t>(std::lround(Clamp01(std::isnan(v) ? 0.0f : v) * 255.0f));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ApproxEqual(const Color& x, const Color& y) {
  constexpr float TOLERANCE = 1e-4f;
  return std::fabs(x.r - y.r) < TOLERANCE && std::fabs(x.g - y.g) < TOLERANCE &&
         std::fabs(x.b - y.b) < TOLERANCE && std::fabs(x.a - y.a) < TOLERANCE;
}

Color Lerp(const Color& x, const Color& y, float t) {
  t = Clamp01(t);
  return {LerpUnclamped(x.r, y.r, t), LerpUnclamped(x.g, y.g, t), LerpUnclamped(x.b, y.b, t),
          LerpUnclamped(x.a, y.a, t)};
}

Color HSVToRGB(float h, float s, float v) {
  s = Clamp01(s);
  v = Clamp01(v);
  h = h - std::floor(h);
  if (!(h >= 0.0f && h < 1.0f)) h = 0.0f;  // NaN, or a tiny negative rounding up to 1
  // The hue circle has six sectors, f being the position inside one. With h 1.25 and s and v 1, h
  // wraps to 0.25, scaled is 1.5, sector 1 and f 0.5, giving (0.5, 1, 0).
  const float scaled = h * 6.0f;
  const int sector = static_cast<int>(scaled) % 6;
  const float f = scaled - static_cast<float>(static_cast<int>(scaled));
  const float p = v * (1.0f - s);
  const float q = v * (1.0f - s * f);
  const float t = v * (1.0f - s * (1.0f - f));
  switch (sector) {
    case 0:
      return {v, t, p, 1};
    case 1:
      return {q, v, p, 1};
    case 2:
      return {p, v, t, 1};
    case 3:
      return {p, q, v, 1};
    case 4:
      return {t, p, v, 1};
    default:
      return {v, p, q, 1};
  }
}

HSV RGBToHSV(const Color& c) {
  const float maxC = std::fmax(c.r, std::fmax(c.g, c.b));
  const float minC = std::fmin(c.r, std::fmin(c.g, c.b));
  const float delta = maxC - minC;
  HSV out;
  out.v = maxC;
  // Greys and black leave here with hue and saturation 0, before either division could have a zero
  // divisor.
  if (delta <= 0.0f || maxC <= 0.0f) return out;
  out.s = delta / maxC;
  float h;
  if (maxC == c.r) {
    h = (c.g - c.b) / delta;
  } else if (maxC == c.g) {
    h = 2.0f + (c.b - c.r) / delta;
  } else {
    h = 4.0f + (c.r - c.g) / delta;
  }
  h /= 6.0f;
  // Hues between magenta and red come out negative: (1, 0, 0.5) gives -0.5 / 6, which wraps to
  // about 0.917.
  if (h < 0.0f) h += 1.0f;
  if (h >= 1.0f) h = 0.0f;
  out.h = h;
  return out;
}

std::array<uint8_t, 4> ToRGBA8(const Color& c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color FromRGBA8(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  constexpr float INV = 1.0f / 255.0f;
  return {r * INV, g * INV, b * INV, a * INV};
}

Result<Color> ParseHexColor(std::string_view text) {
  const auto fail = [&](const char* why) {
    return MakeError("invalid colour '" + std::string(text) + "': " + why);
  };
  if (text.empty() || text.front() != '#') return fail("expected '#' followed by hex digits");
  const std::string_view digits = text.substr(1);
  if (digits.size() != 6 && digits.size() != 8) return fail("expected 6 or 8 hex digits");
  // Alpha starts at 255, so six digits give an opaque colour.
  uint8_t bytes[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int hi = HexDigit(digits[i]);
    const int lo = HexDigit(digits[i + 1]);
    if (hi < 0 || lo < 0) return fail("not a hex digit");
    bytes[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return FromRGBA8(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string ToHexString(const Color& c, bool withAlpha) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const auto bytes = ToRGBA8(c);
  std::string out = "#";
  for (size_t i = 0; i < (withAlpha ? 4u : 3u); ++i) {
    out += HEX[bytes[i] >> 4];
    out += HEX[bytes[i] & 15];
  }
  return out;
}

}  // namespace engine
