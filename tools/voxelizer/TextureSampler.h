// Texel look-ups for the voxelizer: the texel under a texture coordinate (wrapping, nearest texel)
// and the 8-bit form of a colour. Does not filter or blend: one texel gives one colour.
#pragma once

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/image/Image.h"
#include "engine/math/Color.h"

namespace voxelizer {

// Column floor(u × width) and row floor(v × height), both wrapped into the image, so that
// coordinates outside 0..1 repeat the texture (for 0 <= u < 1 this is trunc(u × width)). Row 0 is
// the bottom row, as v = 0 is the bottom of a texture.
[[nodiscard]] glm::ivec2 TexelOf(const glm::vec2& uv, int width, int height);
// The texel as a colour; white for an empty image.
[[nodiscard]] engine::Color SampleTexel(const engine::Image& image, const glm::vec2& uv);

// round(clamp(c, 0, 1) × 255) per channel, ties to even.
[[nodiscard]] std::array<uint8_t, 4> To8Bit(const engine::Color& c);
// The colour as the game keeps it: 8 bits per channel, expressed again as floats (x / 255).
[[nodiscard]] engine::Color Quantize8Bit(const engine::Color& c);

}  // namespace voxelizer
