/*
 * Reduces a weighted set of colours to a small palette. Add collects weights per 8-bit colour, and
 * BuildPalette clusters these colours with k-means in OkLab, where distances follow perceived
 * difference better than in sRGB. The cluster centres are converted back, rounded to 8 bits and
 * returned with the heaviest first. Nearest then maps any colour to a palette entry using the same
 * distance.
 */
#include "voxelizer/ColorQuantizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "voxelizer/TextureSampler.h"

namespace voxelizer {
namespace {

// The sRGB transfer curve and its inverse: a straight line near black and a power curve above it.
float ToLinear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }
float ToSrgb(float c) {
  // A cluster centre can lie outside the sRGB range, and a slightly negative channel must not get
  // through to the result.
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

// Packs the channels as 0xRRGGBB, so (214, 48, 49) becomes 0xD63031. Alpha is dropped, so colours
// that differ only in alpha share one entry.
uint32_t Key(const engine::Color& c) {
  const auto b = To8Bit(c);
  return (static_cast<uint32_t>(b[0]) << 16) | (static_cast<uint32_t>(b[1]) << 8) | b[2];
}

engine::Color FromKey(uint32_t key) {
  return engine::FromRGBA8(static_cast<uint8_t>(key >> 16), static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key));
}

// Squared distance is enough for comparing, and the seeding score uses it as it is.
float Distance2(const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 d = a - b;
  return glm::dot(d, d);
}

}  // namespace

glm::vec3 ToOkLab(const engine::Color& srgb) {
  const float r = ToLinear(srgb.r);
  const float g = ToLinear(srgb.g);
  const float b = ToLinear(srgb.b);
  const float l = std::cbrt(0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b);
  const float m = std::cbrt(0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b);
  const float s = std::cbrt(0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The inverse of ToOkLab: the cubes undo its cube roots. The result is opaque.
engine::Color FromOkLab(const glm::vec3& lab) {
  const float l = lab.x + 0.3963377774f * lab.y + 0.2158037573f * lab.z;
  const float m = lab.x - 0.1055613458f * lab.y - 0.0638541728f * lab.z;
  const float s = lab.x - 0.0894841775f * lab.y - 1.2914855480f * lab.z;
  const float l3 = l * l * l;
  const float m3 = m * m * m;
  const float s3 = s * s * s;
  return {ToSrgb(4.0767416621f * l3 - 3.3077115913f * m3 + 0.2309699292f * s3),
          ToSrgb(-1.2684380046f * l3 + 2.6097574011f * m3 - 0.3413193965f * s3),
          ToSrgb(-0.0041960863f * l3 - 0.7034186147f * m3 + 1.7076147010f * s3), 1.0f};
}

// Repeated colours add up in one entry. Weights must not be negative, since BuildPalette takes
// their square root.
void ColorQuantizer::Add(const engine::Color& color, double weight) { histogram_[Key(color)] += weight; }

// The palette can be shorter than maxColors: when there are fewer distinct colours, when a cluster
// ends up empty, or when two centres round to the same colour.
std::vector<engine::Color> ColorQuantizer::BuildPalette(int maxColors) const {
  std::vector<engine::Color> palette;
  if (maxColors <= 0 || histogram_.empty()) return palette;
  std::vector<glm::vec3> points;
  std::vector<double> weights;
  points.reserve(histogram_.size());
  for (const auto& [key, w] : histogram_) {
    points.push_back(ToOkLab(FromKey(key)));
    weights.push_back(w);
  }
  const size_t k = std::min(static_cast<size_t>(maxColors), points.size());

  // Seeds: the heaviest colour, then repeatedly the colour that is far from every seed and common
  // (weight × squared distance), so that small but distinct details (eyes, a stripe) get a seed.
  std::vector<glm::vec3> centers;
  std::vector<float> nearest(points.size(), std::numeric_limits<float>::infinity());
  size_t first = static_cast<size_t>(std::max_element(weights.begin(), weights.end()) - weights.begin());
  centers.push_back(points[first]);
  while (centers.size() < k) {
    double best = -1;
    size_t pick = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      // Only the newest seed needs comparing, as `nearest` already holds the minimum over the
      // earlier ones. A colour chosen as a seed drops to 0 here and is not picked again.
      nearest[i] = std::min(nearest[i], Distance2(points[i], centers.back()));
      // The square root softens the weight. A colour of weight 10000 at squared distance 0.01
      // scores 1, while one of weight 100 at 0.2 scores 2 and wins.
      const double score = std::sqrt(weights[i]) * nearest[i];
      if (score > best) {
        best = score;
        pick = i;
      }
    }
    if (best <= 0) break;  // every colour already sits on a seed
    centers.push_back(points[pick]);
  }

  std::vector<size_t> assignment(points.size(), 0);
  // Sized by the centres actually found, which can be fewer than k.
  std::vector<double> mass(centers.size());
  for (int iteration = 0; iteration < 40; ++iteration) {
    // The first round must always count as a change. With a single colour the assignment stays at
    // its initial 0, and stopping there would leave every mass at 0 and the palette empty.
    bool changed = iteration == 0;
    for (size_t i = 0; i < points.size(); ++i) {
      size_t bestIndex = 0;
      float bestDistance = std::numeric_limits<float>::infinity();
      for (size_t c = 0; c < centers.size(); ++c) {
        const float d = Distance2(points[i], centers[c]);
        if (d < bestDistance) {
          bestDistance = d;
          bestIndex = c;
        }
      }
      if (assignment[i] != bestIndex) changed = true;
      assignment[i] = bestIndex;
    }
    if (!changed) break;
    // Summed in double precision, so that many small contributions are not lost next to a large
    // total.
    std::vector<glm::dvec3> sum(centers.size(), glm::dvec3(0.0));
    std::fill(mass.begin(), mass.end(), 0.0);
    for (size_t i = 0; i < points.size(); ++i) {
      sum[assignment[i]] += glm::dvec3(points[i]) * weights[i];
      mass[assignment[i]] += weights[i];
    }
    for (size_t c = 0; c < centers.size(); ++c)
      if (mass[c] > 0) centers[c] = glm::vec3(sum[c] / mass[c]);
  }

  // Sorts indices and not the centres themselves, so that `mass` and `centers` keep matching.
  // Equal masses stay in seed order.
  std::vector<size_t> order(centers.size());
  for (size_t c = 0; c < order.size(); ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return mass[a] > mass[b]; });
  for (const size_t c : order) {
    // A cluster without weight kept its old centre and stands for no colour, so it is left out.
    if (mass[c] <= 0) continue;
    const engine::Color color = Quantize8Bit(FromOkLab(centers[c]));
    // Compared after rounding, because two close centres can become the same 8-bit colour. The
    // heavier one keeps its place.
    if (std::find(palette.begin(), palette.end(), color) == palette.end()) palette.push_back(color);
  }
  return palette;
}

// Returns an exact palette entry, or the colour itself if the palette is empty. On a tie the
// earlier entry wins, which in a palette from BuildPalette is the one with at least as much
// weight.
engine::Color ColorQuantizer::Nearest(const std::vector<engine::Color>& palette, const engine::Color& color) {
  if (palette.empty()) return color;
  const glm::vec3 lab = ToOkLab(color);
  size_t best = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < palette.size(); ++i) {
    const float d = Distance2(lab, ToOkLab(palette[i]));
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return palette[best];
}

}  // namespace voxelizer
