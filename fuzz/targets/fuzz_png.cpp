// PNG decoding: any bytes must give an image or an error, never a crash.
#include <array>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzSupport.h"
#include "engine/image/Image.h"

namespace {

uint32_t Crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1u) : c >> 1u;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFFu] ^ (c >> 8u);
  return c ^ 0xFFFFFFFFu;
}

// A mutated byte almost always breaks a chunk checksum, and the reader rightly stops there. This
// copy carries correct checksums so that the fuzzer also gets past them into the decoder.
bool FixChecksums(std::vector<uint8_t>& png) {
  size_t pos = 8;
  bool changed = false;
  while (png.size() >= pos + 12) {
    const uint32_t length = (uint32_t{png[pos]} << 24u) | (uint32_t{png[pos + 1]} << 16u) |
                            (uint32_t{png[pos + 2]} << 8u) | png[pos + 3];
    if (png.size() - pos - 12 < length) break;
    const uint32_t crc = Crc32(png.data() + pos + 4, length + 4);
    uint8_t* stored = png.data() + pos + 8 + length;
    const uint8_t want[4] = {static_cast<uint8_t>(crc >> 24u), static_cast<uint8_t>(crc >> 16u),
                             static_cast<uint8_t>(crc >> 8u), static_cast<uint8_t>(crc)};
    for (int i = 0; i < 4; ++i) {
      changed = changed || stored[i] != want[i];
      stored[i] = want[i];
    }
    pos += 12 + static_cast<size_t>(length);
  }
  return changed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  (void)engine::DecodePng(std::span<const uint8_t>(data, size));
  // The size check thumbnails go through before they are read whole.
  if (auto declared = engine::PngSize(std::span<const uint8_t>(data, size)))
    if (declared->first <= 0 || declared->second <= 0) std::abort();
  if (size > 8) {
    std::vector<uint8_t> fixed(data, data + size);
    if (FixChecksums(fixed)) (void)engine::DecodePng(fixed);
  }
  return 0;
}
