// Inputs the PNG fuzz target (fuzz/) found: each must be refused with a clear error. The found
// file is kept with correct chunk checksums (the target also tries each input that way).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/Files.h"

namespace {

std::vector<uint8_t> Fixture(const std::string& name) {
  // Beside this file; CMake passes sources by absolute path.
  const std::string path = (std::filesystem::path(TESSERA_TESTS_SOURCE_DIR) / "engine" / "image" / "fuzz" / name).string();
  auto bytes = engine::files::ReadBytes(path);
  EXPECT_TRUE(bytes) << path;
  return bytes ? *bytes : std::vector<uint8_t>{};
}

// Header fields only: the refusal must come before any pixel data is looked at.
std::vector<uint8_t> HeaderOnlyPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t type) {
  std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
  const auto put32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) png.push_back(static_cast<uint8_t>(v >> s));
  };
  const auto chunk = [&](const char* name, std::vector<uint8_t> data) {
    put32(static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), name, name + 4);
    png.insert(png.end(), data.begin(), data.end());
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = start; i < png.size(); ++i) {
      c ^= png[i];
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1u) : c >> 1u;
    }
    put32(c ^ 0xFFFFFFFFu);
  };
  std::vector<uint8_t> ihdr;
  for (const uint32_t v : {width, height})
    for (int s = 24; s >= 0; s -= 8) ihdr.push_back(static_cast<uint8_t>(v >> s));
  ihdr.insert(ihdr.end(), {depth, type, 0, 0, 0});
  chunk("IHDR", ihdr);
  chunk("IDAT", {0x78, 0x9c, 0x63, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01});
  chunk("IEND", {});
  return png;
}

}  // namespace

// The decoder computed the size of the unfiltered rows in 32 bits; these wrapped it and made it
// ask for an allocation of about 2^64 bytes (an abort under the address sanitiser).
TEST(PngFuzzRegression, DimensionsTooLargeToDecodeAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"found: 16777216 x 32, 16-bit grey+alpha", Fixture("huge-row-size.png")},
      // Within stb's own header limit, which does not count 16-bit samples twice.
      {"16384 x 16384, 16-bit RGBA", HeaderOnlyPng(16384, 16384, 16, 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = engine::DecodePng(c.bytes);
    ASSERT_FALSE(image);
    EXPECT_NE(image.ErrorMessage().find("too large"), std::string::npos) << image.ErrorMessage();
  }
}
