// A picture in memory (8-bit RGB or RGBA) with pixel access, crop, resize, flip and channel
// conversion, and PNG encode/decode/load/save. Does not upload anything to the GPU.
//
// Rows run bottom to top: pixel (0, 0) is the bottom-left corner, as in texture coordinates and
// in GL read-back. PNG files store the top row first; the PNG functions flip accordingly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.h"
#include "engine/io/Files.h"
#include "engine/math/Color.h"

namespace engine {

enum class ResizeFilter {
  Box,       // averages the covered area; best for shrinking (thumbnails)
  Bilinear,  // blends the four nearest pixels; smooth for enlarging
};

class Image {
 public:
  Image() = default;
  // Zero-filled (transparent black). channels must be 3 or 4.
  Image(int width, int height, int channels = 4);
  // Takes `pixels` (width * height * channels bytes, bottom row first).
  Image(int width, int height, int channels, std::vector<uint8_t> pixels);

  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] int Channels() const { return channels_; }
  [[nodiscard]] bool Empty() const { return width_ == 0 || height_ == 0; }
  [[nodiscard]] size_t RowBytes() const { return static_cast<size_t>(width_) * channels_; }
  [[nodiscard]] const std::vector<uint8_t>& Pixels() const { return pixels_; }
  // Edit in place; the size must not change.
  [[nodiscard]] std::span<uint8_t> MutablePixels() { return pixels_; }

  // Reads clamp the coordinates to the edge (an empty image reads as clear); writes outside the
  // image are ignored. Bytes are RGBA; an RGB image reads with alpha 255 and drops alpha on write.
  [[nodiscard]] Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& c);
  [[nodiscard]] std::array<uint8_t, 4> GetPixelBytes(int x, int y) const;
  void SetPixelBytes(int x, int y, const std::array<uint8_t, 4>& rgba);
  void Fill(const Color& c);

  // The part of the rectangle (x, y from the bottom-left) that lies inside the image.
  [[nodiscard]] Image Crop(int x, int y, int width, int height) const;
  // Averages weigh colour by alpha, so transparent pixels do not darken their neighbours.
  [[nodiscard]] Image Resize(int width, int height,
                             ResizeFilter filter = ResizeFilter::Bilinear) const;
  void FlipVertical();
  // 4 -> 3 drops alpha (no blending), 3 -> 4 makes every pixel opaque.
  [[nodiscard]] Image ConvertTo(int channels) const;

  friend bool operator==(const Image&, const Image&) = default;

 private:
  [[nodiscard]] size_t Offset(int x, int y) const {
    return (static_cast<size_t>(y) * width_ + x) * channels_;
  }

  int width_ = 0;
  int height_ = 0;
  int channels_ = 4;
  std::vector<uint8_t> pixels_;
};

// An empty image is an error.
Result<std::vector<uint8_t>> EncodePng(const Image& image);
// Any PNG (grey, palette, 16-bit, with or without transparency) as RGB8, or RGBA8 when it has
// transparency. Damaged data (bad checksum, truncation, corrupt pixels) is an error.
Result<Image> DecodePng(std::span<const uint8_t> bytes);
// Written through a temporary file and a rename in the same folder: a crash leaves the old file.
Result<void> SavePng(const Image& image, const std::string& path);
// `maxSide` > 0 refuses a picture wider or taller than that from its header, before the rest is
// read or decoded; `fault` tells a missing or unreadable file from a damaged one (None).
Result<Image> LoadPng(const std::string& path, int maxSide = 0, files::ReadFault* fault = nullptr);
// The width and height a PNG's header declares (its first 24 bytes are enough).
Result<std::pair<int, int>> PngSize(std::span<const uint8_t> head);

}  // namespace engine
