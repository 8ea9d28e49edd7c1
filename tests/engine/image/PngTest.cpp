// PNG encode/decode of every colour type, damaged files, and saving through a rename.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
using Bytes = std::array<uint8_t, 4>;

// Bitwise CRC-32 as PNG chunks use it: the register starts as all ones, takes each byte lowest bit
// first, and is inverted at the end. It is computed here so that the fixtures do not lean on the
// code under test.
uint32_t Crc(const std::vector<uint8_t>& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1u) : c >> 1u;
  }
  return c ^ 0xFFFFFFFFu;
}

// PNG stores its integers with the highest byte first, so 0x01020304 is appended as 1, 2, 3, 4.
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(v >> s));
}

// The length counts the data alone, but the checksum covers type and data together, which is why
// both are joined in body first. The type must have at least four characters.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  PutBE32(png, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBE32(png, Crc(body));
}

// A PNG written independently of the code under test: uncompressed zlib, filter 0, rows given
// top first as the file stores them.
std::vector<uint8_t> HandMadePng(
    int w, int h, uint8_t colorType, uint8_t depth, const std::vector<std::vector<uint8_t>>& rows,
    const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {}) {
  std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<uint8_t> ihdr;
  PutBE32(ihdr, w);
  PutBE32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  // Palette and transparency chunks have to stand between the header and the pixel data, as the
  // decoder needs them to interpret the pixels.
  for (const auto& [type, data] : extra) Chunk(png, type, data);
  std::vector<uint8_t> raw;
  for (const auto& row : rows) {
    // Every row is preceded by its filter byte; 0 means the bytes are stored as they are.
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> z = {0x78, 0x01, 0x01};  // one final stored block
  // A stored block gives its length in 16 bits, low byte first, followed by the complement. The
  // rows with their filter bytes must therefore stay below 65536 bytes. Two rows of two grey
  // pixels make 6 bytes, written as 06 00 F9 FF.
  const auto len = static_cast<uint16_t>(raw.size());
  z.insert(z.end(), {uint8_t(len & 0xFF), uint8_t(len >> 8), uint8_t(~len & 0xFF),
                     uint8_t((~len >> 8) & 0xFF)});
  z.insert(z.end(), raw.begin(), raw.end());
  // Adler-32 of the uncompressed bytes, which ends a zlib stream. Unlike the block length above,
  // it is stored with the highest byte first.
  uint32_t a = 1, b = 0;
  for (const uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBE32(z, (b << 16) | a);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  return png;
}

// Each channel follows its own formula, so a flipped, shifted or channel-swapped result does not
// compare equal. Sizes used in these tests reach 9 x 6, where x * 30 and y * 50 peak at 240 and
// 250 and do not wrap.
Image Pattern(int w, int h, int channels) {
  Image img(w, h, channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      img.SetPixelBytes(x, y, {uint8_t(x * 30), uint8_t(y * 50), uint8_t(x ^ y), uint8_t(255 - x)});
  }
  return img;
}

}  // namespace

TEST(PngTest, EncodeDecodeRoundTripKeepsPixelsAndOrientation) {
  for (const int channels : {3, 4}) {
    const Image img = Pattern(7, 5, channels);
    const auto png = EncodePng(img);
    ASSERT_TRUE(png) << png.ErrorMessage();
    const auto back = DecodePng(*png);
    ASSERT_TRUE(back) << back.ErrorMessage();
    EXPECT_EQ(back->Channels(), channels);
    EXPECT_TRUE(*back == img) << channels;
  }
  EXPECT_FALSE(EncodePng(Image()));
}

TEST(PngTest, DecodesEveryColourTypeToRgbOrRgba) {
  struct Case {
    const char* what;
    std::vector<uint8_t> png;
    int channels;
    Bytes topLeft;
    Bytes bottomRight;
  };
  // Any source of transparency, be it an alpha channel or a tRNS chunk, makes the result four
  // channels. 16-bit samples come out as their high byte, 0xABCD as 0xAB. With a palette, tRNS
  // lists one alpha per entry, so index 1 is green with alpha 0. For RGB it names one colour in
  // 16-bit samples, and the pixel 4, 5, 6 that matches it turns transparent.
  const Case cases[] = {
      {"grey",
       HandMadePng(2, 2, 0, 8, {{10, 20}, {30, 40}}),
       3,
       {10, 10, 10, 255},
       {40, 40, 40, 255}},
      {"grey + alpha",
       HandMadePng(1, 2, 4, 8, {{10, 128}, {30, 255}}),
       4,
       {10, 10, 10, 128},
       {30, 30, 30, 255}},
      {"rgb 16-bit",
       HandMadePng(1, 2, 2, 16, {{0xAB, 0xCD, 0x12, 0x34, 0xFF, 0xFF}, {0, 0, 0, 0, 0, 0}}),
       3,
       {0xAB, 0x12, 0xFF, 255},
       {0, 0, 0, 255}},
      {"palette",
       HandMadePng(2, 1, 3, 8, {{1, 0}}, {{"PLTE", {255, 0, 0, 0, 255, 0}}}),
       3,
       {0, 255, 0, 255},
       {255, 0, 0, 255}},
      {"palette + tRNS",
       HandMadePng(2, 1, 3, 8, {{1, 0}}, {{"PLTE", {255, 0, 0, 0, 255, 0}}, {"tRNS", {255, 0}}}),
       4,
       {0, 255, 0, 0},
       {255, 0, 0, 255}},
      {"rgb + colour key",
       HandMadePng(2, 1, 2, 8, {{1, 2, 3, 4, 5, 6}}, {{"tRNS", {0, 4, 0, 5, 0, 6}}}),
       4,
       {1, 2, 3, 255},
       {4, 5, 6, 0}},
  };
  for (const Case& k : cases) {
    const auto img = DecodePng(k.png);
    ASSERT_TRUE(img) << k.what << ": " << img.ErrorMessage();
    EXPECT_EQ(img->Channels(), k.channels) << k.what;
    // The file's first row is the top of the picture: y = height - 1 here.
    EXPECT_EQ(img->GetPixelBytes(0, img->Height() - 1), k.topLeft) << k.what;
    EXPECT_EQ(img->GetPixelBytes(img->Width() - 1, 0), k.bottomRight) << k.what;
  }
}

TEST(PngTest, TruncatedOrCorruptedDataIsAnErrorNeverACrash) {
  const auto png = EncodePng(Pattern(9, 6, 4));
  ASSERT_TRUE(png);
  const std::vector<uint8_t>& good = *png;
  // Covers every proper prefix, from no bytes at all to a file that lacks only its last byte.
  for (size_t n = 0; n < good.size(); ++n) {
    ASSERT_FALSE(DecodePng(std::span(good.data(), n))) << "truncated to " << n;
  }
  for (size_t i = 0; i < good.size(); ++i) {
    // Flips the lowest and then the highest bit of each byte in turn, including those of the
    // signature, the chunk lengths and the stored checksums.
    for (const uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}}) {
      std::vector<uint8_t> bad = good;
      bad[i] ^= mask;
      ASSERT_FALSE(DecodePng(bad)) << "byte " << i << " mask " << int(mask);
    }
  }
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
  const auto notPng = DecodePng(jpeg);
  ASSERT_FALSE(notPng);
  EXPECT_NE(notPng.ErrorMessage().find("not a PNG"), std::string::npos) << notPng.ErrorMessage();
}

TEST(PngTest, SaveAndLoadThroughTheFileSystem) {
  const testing_support::TempDir dir;
  const std::string path = dir.File("thumb.png");
  ASSERT_TRUE(SavePng(Pattern(4, 4, 3), path));
  // Differs from the first picture in size and channel count, so a leftover of the old file could
  // not pass for it.
  const Image second = Pattern(3, 2, 4);
  ASSERT_TRUE(SavePng(second, path));  // replaces the first
  const auto loaded = LoadPng(path);
  ASSERT_TRUE(loaded) << loaded.ErrorMessage();
  EXPECT_TRUE(*loaded == second);
  EXPECT_EQ(files::List(dir.Path()), std::vector<std::string>{"thumb.png"});  // no temporary left
}

TEST(PngTest, LoadErrorsNameTheFileAndTheFault) {
  const testing_support::TempDir dir;
  const auto missing = LoadPng(dir.File("missing.png"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.ErrorMessage().find("missing.png"), std::string::npos);

  auto bytes = *EncodePng(Pattern(4, 4, 3));
  // The stored checksum is not updated to match, so the message is expected to name the checksum
  // as well as the file.
  bytes[bytes.size() / 2] ^= 0x10;
  const std::string path = dir.File("damaged.png");
  ASSERT_TRUE(files::WriteBytes(path, bytes));
  const auto damaged = LoadPng(path);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.ErrorMessage().find("damaged.png"), std::string::npos)
      << damaged.ErrorMessage();
  EXPECT_NE(damaged.ErrorMessage().find("checksum"), std::string::npos) << damaged.ErrorMessage();

  // An empty image cannot be encoded, and the error must still carry the path the caller gave.
  const auto unsaved = SavePng(Image(), dir.File("empty.png"));
  ASSERT_FALSE(unsaved);
  EXPECT_NE(unsaved.ErrorMessage().find("empty.png"), std::string::npos);
}
