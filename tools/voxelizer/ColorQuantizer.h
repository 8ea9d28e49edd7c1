// ColorQuantizer: a small palette for many colours — weighted k-means in the OKLab perceptual
// space, so that a photographic texture still gives a playable set of well-separated colours —
// and the mapping of any colour to its nearest palette entry. Deterministic: the same histogram
// gives the same palette. Does not look at alpha: palette colours are opaque.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"

namespace voxelizer {

// sRGB-encoded colour (as textures store it) to OKLab and back.
[[nodiscard]] glm::vec3 ToOkLab(const engine::Color& srgb);
[[nodiscard]] engine::Color FromOkLab(const glm::vec3& lab);

class ColorQuantizer {
 public:
  // Counts one more occurrence of a colour (weight 1 per surface sample).
  void Add(const engine::Color& color, double weight = 1.0);
  [[nodiscard]] size_t DistinctColors() const { return histogram_.size(); }

  // At most maxColors opaque 8-bit colours (fewer when fewer distinct colours were added),
  // heaviest first.
  [[nodiscard]] std::vector<engine::Color> BuildPalette(int maxColors) const;

  // The nearest palette colour in OKLab; the colour itself for an empty palette.
  [[nodiscard]] static engine::Color Nearest(const std::vector<engine::Color>& palette, const engine::Color& color);

 private:
  std::map<uint32_t, double> histogram_;  // key: 0xRRGGBB of the opaque 8-bit colour
};

}  // namespace voxelizer
