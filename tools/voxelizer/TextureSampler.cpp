/*
 * Finds the texel under a texture coordinate and rounds colours to bytes. SampleTexel goes through
 * TexelOf and Quantize8Bit through To8Bit, so each pair follows one rule.
 */
#include "voxelizer/TextureSampler.h"

#include <cmath>

namespace voxelizer {
namespace {

int Wrap(double t, int size) {
  const auto i = static_cast<int64_t>(std::floor(t * size));
  // C++ keeps the dividend's sign in %, so a negative index needs one more size: t = -0.25 with
  // size 4 floors to -1, -1 % 4 is -1, and the result is 3.
  const int64_t m = i % size;
  return static_cast<int>(m < 0 ? m + size : m);
}

uint8_t Channel(float v) {
  const float clamped = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  // nearbyint follows the current rounding mode, which is to-nearest-even by default.
  return static_cast<uint8_t>(std::nearbyint(clamped * 255.0f));
}

}  // namespace

glm::ivec2 TexelOf(const glm::vec2& uv, int width, int height) {
  if (width <= 0 || height <= 0) return {0, 0};
  if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) return {0, 0};
  return {Wrap(uv.x, width), Wrap(uv.y, height)};
}

engine::Color SampleTexel(const engine::Image& image, const glm::vec2& uv) {
  if (image.Empty()) return engine::Color::White();
  const glm::ivec2 t = TexelOf(uv, image.Width(), image.Height());
  const auto px = image.GetPixelBytes(t.x, t.y);
  return engine::FromRGBA8(px[0], px[1], px[2], px[3]);
}

std::array<uint8_t, 4> To8Bit(const engine::Color& c) {
  return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
}

engine::Color Quantize8Bit(const engine::Color& c) {
  const auto b = To8Bit(c);
  return {b[0] / 255.0f, b[1] / 255.0f, b[2] / 255.0f, b[3] / 255.0f};
}

}  // namespace voxelizer
