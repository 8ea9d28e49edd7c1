/*
 * Hands out texture version numbers and builds render targets with a usable size and depth format.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

#include "engine/base/Log.h"

namespace engine {

uint64_t NextTextureVersion() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

namespace {
// Rounds up to a supported depth, so 8 gives 16 and 17 gives 24; larger requests are capped, so 32
// gives 24.
int ValidDepthBits(int bits) {
  if (bits <= 0) return 0;
  return bits <= 16 ? 16 : 24;
}
}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      depthBits_(ValidDepthBits(depthBits)),
      version_(NextTextureVersion()) {
  if (width < 1 || height < 1)
    LogWarning("RenderTexture: size ", width, "x", height, " raised to ", width_, "x", height_);
}

}  // namespace engine
