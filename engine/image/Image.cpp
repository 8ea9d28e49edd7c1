/*
 * Keeps 8-bit RGB or RGBA pictures in memory, edits and resamples them, and converts them to and
 * from PNG. Rows are stored bottom first while PNG starts at the top, so EncodePng flips a copy
 * and DecodePng flips its result. LoadPng can test the declared size with PngSize before reading
 * the whole file; DecodePng then checks the chunks and buffer sizes before stb decodes anything.
 */
#include "engine/image/Image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/io/Files.h"

namespace engine {
namespace {

// With asserts off, any count other than 3 becomes 4, so the pixel loops still meet one of the two
// layouts they handle.
int ValidChannels(int channels) {
  assert((channels == 3 || channels == 4) && "Image channels must be 3 or 4");
  return channels == 3 ? 3 : 4;
}

// Rounds to the nearest whole number before limiting, so 254.6 gives 255 and -0.2 gives 0.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// ---- Resampling ----

struct Tap {
  // Position along one source axis. The weights of one destination pixel add up to about 1.
  int index;
  float weight;
};

// Per destination pixel, the source pixels it covers and how much of it each covers.
std::vector<std::vector<Tap>> BoxTaps(int src, int dst) {
  // For 5 source and 2 destination pixels the scale is 2.5: the first covers pixels 0, 1 and 2
  // with weights 0.4, 0.4 and 0.2, the second covers 2, 3 and 4 with 0.2, 0.4 and 0.4. dst must be
  // above zero, which Resize makes sure of.
  std::vector<std::vector<Tap>> taps(dst);
  const double scale = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    const double start = d * scale;
    const double end = (d + 1) * scale;
    const int first = static_cast<int>(std::floor(start));
    // ceil(end) - 1 leaves out the next pixel when end is a whole number. The limit of src - 1
    // guards against rounding in scale.
    const int last = std::min(src - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int s = first; s <= last; ++s) {
      const double w = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
      if (w > 0) taps[d].push_back({s, static_cast<float>(w / (end - start))});
    }
  }
  return taps;
}

// Pixel centres aligned, edges clamped.
std::vector<std::vector<Tap>> BilinearTaps(int src, int dst) {
  // Reads at most two source pixels per axis however far the image shrinks, so strong reductions
  // skip pixels that BoxTaps would average.
  std::vector<std::vector<Tap>> taps(dst);
  const double scale = static_cast<double>(src) / dst;
  for (int d = 0; d < dst; ++d) {
    // Going from 4 to 8 pixels, destination 0 lands at -0.25 and is clamped to 0, while
    // destination 1 lands at 0.25 and mixes pixels 0 and 1 with weights 0.75 and 0.25.
    const double centre = std::clamp((d + 0.5) * scale - 0.5, 0.0, static_cast<double>(src - 1));
    const int s0 = static_cast<int>(std::floor(centre));
    const int s1 = std::min(s0 + 1, src - 1);
    const auto f = static_cast<float>(centre - s0);
    taps[d].push_back({s0, 1.0f - f});
    // At the last source pixel s1 equals s0 and f is 0, so the single tap already has the full
    // weight.
    if (s1 != s0 && f > 0.0f) taps[d].push_back({s1, f});
  }
  return taps;
}

// ---- PNG structure ----

constexpr uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Each entry is the effect of one byte value on the checksum, worked out bit by bit with the
// reflected CRC-32 polynomial. This lets Crc32 take a whole byte per step.
struct CrcTable {
  uint32_t entries[256];
  constexpr CrcTable() : entries() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1u) : c >> 1u;
      entries[n] = c;
    }
  }
};
constexpr CrcTable CRC_TABLE;

// Starting from all ones and inverting at the end is part of the CRC that PNG uses; leaving out
// either would make every stored checksum mismatch.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = CRC_TABLE.entries[(c ^ data[i]) & 0xFFu] ^ (c >> 8u);
  return c ^ 0xFFFFFFFFu;
}

// Each byte is widened before shifting, because a byte promoted to int could shift into the sign
// bit.
uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24u) | (uint32_t{p[1]} << 16u) | (uint32_t{p[2]} << 8u) | p[3];
}

// stb trusts chunk lengths loosely and skips checksums: walking the chunks first turns truncated
// or bit-flipped files into clear errors instead of garbage pixels.
Result<void> CheckPngStructure(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof(PNG_SIGNATURE) ||
      std::memcmp(bytes.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) != 0) {
    return MakeError("not a PNG (bad signature)");
  }
  size_t pos = sizeof(PNG_SIGNATURE);
  bool first = true;
  while (pos < bytes.size()) {
    const std::string at = " at byte " + std::to_string(pos);
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 is the smallest
    // size. Comparing what remains, instead of adding to pos, cannot overflow.
    if (bytes.size() - pos < 12) return MakeError("truncated (partial chunk header" + at + ")");
    const uint32_t length = ReadBE32(bytes.data() + pos);
    const std::string type(reinterpret_cast<const char*>(bytes.data() + pos + 4), 4);
    for (const char ch : type) {
      if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))) {
        return MakeError("damaged (invalid chunk type" + at + ")");
      }
    }
    if (length > 0x7FFFFFFFu) return MakeError("damaged (chunk '" + type + "' length" + at + ")");
    if (bytes.size() - pos - 12 < length) {
      return MakeError("truncated (chunk '" + type + "'" + at + " needs " + std::to_string(length) +
                       " bytes)");
    }
    const uint32_t stored = ReadBE32(bytes.data() + pos + 8 + length);
    // The checksum covers type and data but not the length field. For a 13-byte IHDR at byte 8, 17
    // bytes from byte 12 are summed and compared with the value at byte 29.
    if (Crc32(bytes.data() + pos + 4, length + 4) != stored) {
      return MakeError("damaged (checksum of chunk '" + type + "'" + at + ")");
    }
    if (first && type != "IHDR") return MakeError("damaged (first chunk is not IHDR)");
    first = false;
    // The walk ends here, so bytes after IEND are not examined.
    if (type == "IEND") return {};
    pos += 12 + static_cast<size_t>(length);
  }
  return MakeError("truncated (no IEND chunk)");
}

// Appends to the vector passed as context, so the result does not depend on how many pieces the
// encoder delivers.
void WriteToVector(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// Negative sides count as zero and give an image without pixels. The product is computed in size_t
// to keep large sizes from overflowing int.
Image::Image(int width, int height, int channels)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      channels_(ValidChannels(channels)),
      pixels_(static_cast<size_t>(width_) * height_ * channels_, 0) {}

Image::Image(int width, int height, int channels, std::vector<uint8_t> pixels)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      channels_(ValidChannels(channels)),
      pixels_(std::move(pixels)) {
  const size_t expected = static_cast<size_t>(width_) * height_ * channels_;
  assert(pixels_.size() == expected && "Image pixel buffer does not match its size");
  pixels_.resize(expected, 0);  // never index past the buffer, even if the assert is off
}

std::array<uint8_t, 4> Image::GetPixelBytes(int x, int y) const {
  // Must come before the clamps, whose upper bound would be -1 for a side of zero. Reads outside a
  // non-empty image return the nearest edge pixel.
  if (Empty()) return {0, 0, 0, 0};
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = pixels_.data() + Offset(x, y);
  return {p[0], p[1], p[2], channels_ == 4 ? p[3] : uint8_t{255}};
}

void Image::SetPixelBytes(int x, int y, const std::array<uint8_t, 4>& rgba) {
  // Unlike reads, writes outside the image are dropped, so drawing past the border does not smear
  // the edge pixels.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = pixels_.data() + Offset(x, y);
  // With three channels the loop ends before alpha, which is discarded.
  for (int c = 0; c < channels_; ++c) p[c] = rgba[c];
}

Color Image::GetPixel(int x, int y) const {
  const auto b = GetPixelBytes(x, y);
  return FromRGBA8(b[0], b[1], b[2], b[3]);
}

void Image::SetPixel(int x, int y, const Color& c) {
  SetPixelBytes(x, y, ToRGBA8(c));
}

void Image::Fill(const Color& c) {
  const auto b = ToRGBA8(c);
  // Steps one pixel at a time; the constructors keep the buffer a whole number of pixels long, so
  // the inner loop stays within it.
  for (size_t i = 0; i < pixels_.size(); i += channels_) {
    for (int k = 0; k < channels_; ++k) pixels_[i + k] = b[k];
  }
}

Image Image::Crop(int x, int y, int width, int height) const {
  // Computed in 64 bits so that huge rectangles cannot overflow.
  const auto x0 = std::clamp<int64_t>(x, 0, width_);
  const auto y0 = std::clamp<int64_t>(y, 0, height_);
  const auto x1 = std::clamp<int64_t>(int64_t{x} + std::max(width, 0), 0, width_);
  const auto y1 = std::clamp<int64_t>(int64_t{y} + std::max(height, 0), 0, height_);
  // The result may be smaller than asked for: on an image 10 wide, x = -3 and width = 5 give x0 =
  // 0 and x1 = 2, so two columns remain. A rectangle wholly outside gives an empty image.
  Image out(static_cast<int>(std::max<int64_t>(x1 - x0, 0)),
            static_cast<int>(std::max<int64_t>(y1 - y0, 0)), channels_);
  // A crop with no columns has no buffer to copy into (memcpy to null is undefined).
  if (out.Empty()) return out;
  for (int row = 0; row < out.height_; ++row) {
    const uint8_t* src = pixels_.data() + Offset(static_cast<int>(x0), static_cast<int>(y0) + row);
    std::memcpy(out.pixels_.data() + out.Offset(0, row), src, out.RowBytes());
  }
  return out;
}

Image Image::Resize(int width, int height, ResizeFilter filter) const {
  Image out(width, height, channels_);
  if (out.Empty() || Empty()) return out;
  // Weights for columns and rows are worked out once and multiplied per pixel pair, as both
  // filters are separable.
  const auto tapsX =
      filter == ResizeFilter::Box ? BoxTaps(width_, out.width_) : BilinearTaps(width_, out.width_);
  const auto tapsY = filter == ResizeFilter::Box ? BoxTaps(height_, out.height_)
                                                 : BilinearTaps(height_, out.height_);
  const bool alpha = channels_ == 4;
  for (int y = 0; y < out.height_; ++y) {
    for (int x = 0; x < out.width_; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (const Tap& ty : tapsY[y]) {
        for (const Tap& tx : tapsX[x]) {
          const uint8_t* p = pixels_.data() + Offset(tx.index, ty.index);
          const float w = tx.weight * ty.weight;
          // Colour is weighted by alpha so that the hidden colour of transparent pixels does not
          // bleed into their neighbours.
          const float wa = alpha ? w * (p[3] / 255.0f) : w;
          acc[0] += wa * p[0];
          acc[1] += wa * p[1];
          acc[2] += wa * p[2];
          acc[3] += wa;
        }
      }
      uint8_t* q = out.pixels_.data() + out.Offset(x, y);
      // Dividing by the summed alpha undoes that weighting. Half opaque red and half transparent
      // green sum to red 127.5 and alpha 0.5, giving red 255, green 0 and alpha 128. With no alpha
      // at all the result is transparent black, without a division by zero.
      const float norm = acc[3] > 0.0f ? 1.0f / acc[3] : 0.0f;
      for (int c = 0; c < 3; ++c) q[c] = ToByte(acc[c] * norm);
      if (alpha) q[3] = ToByte(acc[3] * 255.0f);
    }
  }
  return out;
}

void Image::FlipVertical() {
  const size_t row = RowBytes();
  std::vector<uint8_t> tmp(row);
  // Swaps rows from both ends towards the middle; with an odd height the middle row stays where it
  // is.
  for (int top = height_ - 1, bottom = 0; bottom < top; --top, ++bottom) {
    uint8_t* a = pixels_.data() + Offset(0, bottom);
    uint8_t* b = pixels_.data() + Offset(0, top);
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
}

// Going from 4 to 3 channels drops alpha without blending the colours against anything; going from
// 3 to 4 makes every pixel opaque.
Image Image::ConvertTo(int channels) const {
  channels = ValidChannels(channels);
  if (channels == channels_) return *this;
  Image out(width_, height_, channels);
  const size_t count = static_cast<size_t>(width_) * height_;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels_.data() + i * channels_;
    uint8_t* q = out.pixels_.data() + i * channels;
    q[0] = p[0];
    q[1] = p[1];
    q[2] = p[2];
    if (channels == 4) q[3] = 255;
  }
  return out;
}

Result<std::vector<uint8_t>> EncodePng(const Image& image) {
  if (image.Empty()) return MakeError("cannot encode an empty image as PNG");
  // The encoder takes its sizes as int, so larger buffers are refused before the copy is made.
  if (image.Pixels().size() > static_cast<size_t>(INT_MAX)) {
    return MakeError("cannot encode a " + std::to_string(image.Width()) + "x" +
                     std::to_string(image.Height()) + " image as PNG: too large");
  }
  // PNG wants the top row first.
  Image topDown = image;
  topDown.FlipVertical();
  std::vector<uint8_t> out;
  const int ok =
      stbi_write_png_to_func(WriteToVector, &out, image.Width(), image.Height(), image.Channels(),
                             topDown.Pixels().data(), static_cast<int>(image.RowBytes()));
  if (ok == 0) return MakeError("PNG encoder failed");
  return out;
}

Result<Image> DecodePng(std::span<const uint8_t> bytes) {
  const auto fail = [](const std::string& why) { return MakeError("PNG data " + why); };
  // Checked first because stb takes the length as an int, and the cast below must keep the value.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return fail("too large");
  if (Result<void> structure = CheckPngStructure(bytes); !structure) {
    return fail(structure.ErrorMessage());
  }
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int sourceChannels = 0;
  if (stbi_info_from_memory(bytes.data(), length, &width, &height, &sourceChannels) == 0) {
    return fail(std::string("unreadable header (") + stbi_failure_reason() + ")");
  }
  // stb sizes its buffers in int and lets the size of the unfiltered rows wrap: a 75-byte file
  // declaring 16777216 x 32 pixels asked malloc for ~2^64 bytes. Sizes stb could never decode are
  // refused here instead. stbi_info succeeding means bytes 16..28 are a well-formed IHDR.
  {
    const uint64_t depth = bytes[24];
    const uint8_t colorType = bytes[25];
    // RGB has three samples per pixel, grey with alpha two and RGBA four; grey and palette images
    // have one.
    const uint64_t samples = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    // Rounded up to whole bytes, plus one filter byte: 10 grey pixels at 1 bit take (10 + 7) / 8 +
    // 1 = 3 bytes a row.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * samples * depth + 7) / 8 + 1;
    const uint64_t rgbaBytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Both the unfiltered rows and the RGBA result must fit, since a 1-bit image is small as rows
    // yet takes four bytes per pixel once expanded.
    if (rowBytes * static_cast<uint64_t>(height) > INT_MAX || rgbaBytes > INT_MAX) {
      return fail("too large (" + std::to_string(width) + " x " + std::to_string(height) + ")");
    }
  }
  // Always ask for RGBA: stb reports grey or RGB for images whose tRNS chunk adds alpha.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &width, &height, &sourceChannels, 4);
  if (data == nullptr) return fail(std::string("damaged (") + stbi_failure_reason() + ")");
  const size_t count = static_cast<size_t>(width) * height;
  // The pixels are copied into our own vector because stb's buffer has to be released with
  // stbi_image_free.
  std::vector<uint8_t> pixels(data, data + count * 4);
  stbi_image_free(data);

  Image image(width, height, 4, std::move(pixels));
  image.FlipVertical();
  // A source reported with 2 or 4 channels stays RGBA even if fully opaque. For the others the
  // decoded alpha bytes decide: if all are 255, the image is reduced to RGB.
  const bool hasAlphaChannel = sourceChannels == 2 || sourceChannels == 4;
  if (!hasAlphaChannel) {
    const auto& p = image.Pixels();
    bool opaque = true;
    for (size_t i = 3; i < p.size() && opaque; i += 4) opaque = p[i] == 255;
    if (opaque) return image.ConvertTo(3);
  }
  return image;
}

Result<void> SavePng(const Image& image, const std::string& path) {
  Result<std::vector<uint8_t>> png = EncodePng(image);
  if (!png) return MakeError("cannot save '" + path + "': " + png.ErrorMessage());
  return files::WriteBytes(path, *png);
}

Result<std::pair<int, int>> PngSize(std::span<const uint8_t> head) {
  static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The first 24 bytes are enough: 8 of signature, 4 of length, the name IHDR at 12, the width at
  // 16 and the height at 20. No checksum is tested here.
  if (head.size() < 24 || !std::equal(SIGNATURE, SIGNATURE + 8, head.begin()) ||
      !std::equal(head.begin() + 12, head.begin() + 16, "IHDR"))
    return MakeError("PNG data has no picture header");
  const auto be32 = [&](size_t at) {
    return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
           uint32_t{head[at + 3]};
  };
  const uint32_t width = be32(16);
  const uint32_t height = be32(20);
  // The upper limit keeps the casts to int below from changing the value.
  if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
    return MakeError("PNG header declares " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
  return std::pair<int, int>{static_cast<int>(width), static_cast<int>(height)};
}

Result<Image> LoadPng(const std::string& path, int maxSide, files::ReadFault* fault) {
  size_t limit = files::DEFAULT_READ_LIMIT;
  // Reads only the header first, so that an oversized picture is refused without loading it. Zero
  // or a negative maxSide skips this and keeps the default read limit. For 1024 the limit becomes
  // 1024 * 8193 + 1048576 = 9438208 bytes.
  if (maxSide > 0) {
    auto head = files::ReadHead(path, 24, fault);
    if (!head) return MakeError(head.ErrorMessage());
    auto size = PngSize(*head);
    if (!size) return MakeError("'" + path + "': " + size.ErrorMessage());
    if (size->first > maxSide || size->second > maxSide)
      return MakeError("'" + path + "' is " + std::to_string(size->first) + " x " + std::to_string(size->second) +
                       " pixels, larger than the " + std::to_string(maxSide) + " x " + std::to_string(maxSide) +
                       " a picture of its kind can be");
    // 16-bit RGBA with a filter byte a row, stored without compression, plus room for chunks.
    limit = static_cast<size_t>(maxSide) * (static_cast<size_t>(maxSide) * 8 + 1) + (size_t{1} << 20);
  }
  Result<std::vector<uint8_t>> bytes = files::ReadBytes(path, limit, fault);
  if (!bytes) return MakeError(bytes.ErrorMessage());
  // fault is handed only to the file reads; a decoding error is reported through the message
  // alone.
  Result<Image> image = DecodePng(*bytes);
  if (!image) return MakeError("'" + path + "': " + image.ErrorMessage());
  return image;
}

}  // namespace engine
