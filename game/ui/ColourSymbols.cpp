/*
 * Measures how alike two colours look, with and without a simulated deficiency, and hands out
 * shape indices accordingly. Simulate works on linear RGB and converts back to sRGB; DeltaE takes
 * sRGB and compares in Lab. WorstDeltaE combines the two, and Assign uses it to compare each
 * colour with those before it. Nothing here keeps state beyond the constant shape list.
 */
#include "game/ui/ColourSymbols.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessera::colour_symbols {
namespace {

using Matrix = std::array<std::array<float, 3>, 3>;

// Machado et al. 2009, severity 1.0, on linear RGB.
constexpr Matrix PROTANOPIA{{{0.152286f, 1.052583f, -0.204868f},
                             {0.114503f, 0.786281f, 0.099216f},
                             {-0.003882f, -0.048116f, 1.051998f}}};
constexpr Matrix DEUTERANOPIA{{{0.367322f, 0.860646f, -0.227968f},
                               {0.280085f, 0.672501f, 0.047413f},
                               {-0.011820f, 0.042940f, 0.968881f}}};
constexpr Matrix TRITANOPIA{{{1.255528f, -0.076749f, -0.178779f},
                             {-0.078411f, 0.930809f, 0.147602f},
                             {0.004733f, 0.691367f, 0.303900f}}};

float ToLinear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
// The clamp matters after a simulation, whose matrices can leave the 0 to 1 range: pure green
// under protanopia gives a linear red of 1.052583, which becomes 1.
float ToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// White comes out near L 100, a 0, b 0, since each of X, Y and Z is scaled to 1 for it.
std::array<float, 3> Lab(const engine::Color& c) {
  const float r = ToLinear(c.r), g = ToLinear(c.g), b = ToLinear(c.b);
  // sRGB to XYZ (D65), relative to the white point.
  const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 0.95047f;
  const float y = 0.2126f * r + 0.7152f * g + 0.0722f * b;
  const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 1.08883f;
  // The straight piece replaces the cube root near black, where the root is too steep; both give
  // about 0.207 at the threshold, so there is no jump.
  auto f = [](float t) { return t > 0.008856f ? std::cbrt(t) : 7.787f * t + 16.0f / 116.0f; };
  const float fx = f(x), fy = f(y), fz = f(z);
  return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

}  // namespace

// The order matters: Assign returns positions in this list.
const std::vector<std::string>& Shapes() {
  // ● ▲ ■ ◆ ★ ✚ ♥ ♣ ♠ ✖ ▼ ◐
  static const std::vector<std::string> shapes{
      "\xE2\x97\x8F", "\xE2\x96\xB2", "\xE2\x96\xA0", "\xE2\x97\x86", "\xE2\x98\x85", "\xE2\x9C\x9A",
      "\xE2\x99\xA5", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x9C\x96", "\xE2\x96\xBC", "\xE2\x97\x90"};
  return shapes;
}

engine::Color Simulate(const engine::Color& c, ColourVision vision) {
  const Matrix& m = vision == ColourVision::Protanopia     ? PROTANOPIA
                    : vision == ColourVision::Deuteranopia ? DEUTERANOPIA
                                                           : TRITANOPIA;
  const float in[3] = {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b)};
  float out[3];
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2];
  // Alpha passes through unchanged and plays no part in DeltaE.
  return {ToSrgb(out[0]), ToSrgb(out[1]), ToSrgb(out[2]), c.a};
}

float DeltaE(const engine::Color& a, const engine::Color& b) {
  const auto la = Lab(a), lb = Lab(b);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

float WorstDeltaE(const engine::Color& a, const engine::Color& b) {
  // Starts from the unsimulated difference, so two colours that are already close to normal sight
  // count as look-alikes too.
  float worst = DeltaE(a, b);
  for (ColourVision v : {ColourVision::Protanopia, ColourVision::Deuteranopia, ColourVision::Tritanopia})
    worst = std::min(worst, DeltaE(Simulate(a, v), Simulate(b, v)));
  return worst;
}

std::vector<int> Assign(const std::vector<engine::Color>& colours) {
  const int shapes = static_cast<int>(Shapes().size());
  std::vector<int> out(colours.size(), 0);
  for (size_t i = 0; i < colours.size(); ++i) {
    // Rebuilt for every colour: only shapes held by its own look-alikes are barred, so clearly
    // different colours may share one.
    std::vector<bool> taken(static_cast<size_t>(shapes), false);
    for (size_t j = 0; j < i; ++j)
      if (WorstDeltaE(colours[i], colours[j]) < LOOK_ALIKE_DELTA_E) taken[static_cast<size_t>(out[j])] = true;
    // With 12 shapes, colour 12 first tries shape 0. If look-alike colour 0 holds that, the search
    // takes shape 1, or the next one free among its look-alikes.
    int pick = static_cast<int>(i % static_cast<size_t>(shapes));
    if (taken[static_cast<size_t>(pick)]) {
      // When look-alikes hold every shape, the search finds nothing and the i % shapes choice
      // stands.
      for (int k = 0; k < shapes; ++k)
        if (!taken[static_cast<size_t>(k)]) {
          pick = k;
          break;
        }
    }
    out[i] = pick;
  }
  return out;
}

}  // namespace tessera::colour_symbols
