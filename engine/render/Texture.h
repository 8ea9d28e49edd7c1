// Texture (pixels a material samples) and RenderTexture (a camera's off-screen target), versioned
// so renderers know when to upload. Does not talk to the GPU: backends keep their own copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "engine/image/Image.h"

namespace engine {

enum class FilterMode : uint8_t { Point, Bilinear };
enum class WrapMode : uint8_t { Clamp, Repeat };

// A rectangle of pixels, (x, y) its bottom-left corner, as in screen and Image coordinates.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Versions come from one counter for all textures, so (address, version) never repeats even when
// a texture is freed and another is made at the same address.
uint64_t NextTextureVersion();

class Texture {
 public:
  Texture() : version_(NextTextureVersion()) {}
  explicit Texture(Image image, std::string name = {})
      : name_(std::move(name)), image_(std::move(image)), version_(NextTextureVersion()) {}

  [[nodiscard]] const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  [[nodiscard]] int Width() const { return image_.Width(); }
  [[nodiscard]] int Height() const { return image_.Height(); }
  [[nodiscard]] const Image& GetImage() const { return image_; }
  void SetImage(Image image) {
    image_ = std::move(image);
    Apply();
  }
  // Edit the pixels in place, then call Apply() so that renderers upload them again.
  [[nodiscard]] Image& EditImage() { return image_; }
  void Apply() { version_ = NextTextureVersion(); }

  [[nodiscard]] FilterMode Filter() const { return filter_; }
  void SetFilter(FilterMode filter) {
    filter_ = filter;
    Apply();
  }
  [[nodiscard]] WrapMode Wrap() const { return wrap_; }
  void SetWrap(WrapMode wrap) {
    wrap_ = wrap;
    Apply();
  }
  [[nodiscard]] bool Mipmaps() const { return mipmaps_; }
  void SetMipmaps(bool mipmaps) {
    mipmaps_ = mipmaps;
    Apply();
  }

  [[nodiscard]] uint64_t Version() const { return version_; }

 private:
  std::string name_;
  Image image_;
  FilterMode filter_ = FilterMode::Bilinear;
  WrapMode wrap_ = WrapMode::Clamp;
  bool mipmaps_ = false;
  uint64_t version_;
};

using TexturePtr = std::shared_ptr<Texture>;

// An off-screen target. The backend draws into its own surface; the CPU copy `GetImage()` holds
// the pixels as of the last read-back (see IRenderBackend::ReadPixels).
class RenderTexture {
 public:
  // Sizes below one pixel become one (with a warning): a target must have pixels to draw into.
  // depthBits is 0 (no depth buffer), 16 or 24.
  RenderTexture(int width, int height, int depthBits = 24);

  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] int DepthBits() const { return depthBits_; }
  [[nodiscard]] bool HasDepth() const { return depthBits_ > 0; }
  [[nodiscard]] PixelRect FullRect() const { return {0, 0, width_, height_}; }

  [[nodiscard]] const Image& GetImage() const { return image_; }
  // For backends: replaces the CPU copy after a read-back or a CPU render.
  void SetImage(Image image) {
    image_ = std::move(image);
    MarkChanged();
  }
  // Bumped by every draw into the target and every change of the CPU copy.
  [[nodiscard]] uint64_t Version() const { return version_; }
  void MarkChanged() { version_ = NextTextureVersion(); }

 private:
  int width_;
  int height_;
  int depthBits_;
  Image image_;
  uint64_t version_;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine
