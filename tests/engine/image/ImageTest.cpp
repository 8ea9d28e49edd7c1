// Pictures: pixel access, crop, resize, flip, conversion.
#include <gtest/gtest.h>

#include "engine/image/Image.h"

using namespace engine;

namespace {
using Bytes = std::array<uint8_t, 4>;

// Red holds x, green holds y: every pixel says where it came from.
Image Coordinates(int w, int h) {
  // Three channels store no alpha, so the 255 written below is dropped and reads supply it again.
  // The casts keep coordinates exact only up to 255.
  Image img(w, h, 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) img.SetPixelBytes(x, y, {uint8_t(x), uint8_t(y), 0, 255});
  }
  return img;
}
}  // namespace

TEST(ImageTest, PixelAccessInRgbAndRgba) {
  Image rgba(3, 2, 4);
  EXPECT_EQ(rgba.Pixels().size(), 24u);
  EXPECT_EQ(rgba.GetPixelBytes(1, 1), (Bytes{0, 0, 0, 0}));
  rgba.SetPixel(2, 1, Color{1, 0.5f, 0, 0.25f});
  // Channels round to the nearest byte: 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 = 63.75
  // becomes 64.
  EXPECT_EQ(rgba.GetPixelBytes(2, 1), (Bytes{255, 128, 0, 64}));
  EXPECT_EQ(rgba.Pixels()[(1 * 3 + 2) * 4], 255);  // row-major, bottom row first

  Image rgb(2, 2, 3);
  rgb.SetPixelBytes(0, 0, {10, 20, 30, 40});
  EXPECT_EQ(rgb.GetPixelBytes(0, 0), (Bytes{10, 20, 30, 255}));  // no alpha: opaque
  rgb.Fill(Color::Red());
  EXPECT_EQ(rgb.GetPixel(1, 1), Color::Red());
}

TEST(ImageTest, OutOfRangeReadsClampAndWritesAreIgnored) {
  Image img = Coordinates(3, 2);
  const std::vector<uint8_t> before = img.Pixels();
  img.SetPixelBytes(-1, 0, {99, 99, 99, 99});
  img.SetPixelBytes(3, 0, {99, 99, 99, 99});
  img.SetPixelBytes(0, 2, {99, 99, 99, 99});
  EXPECT_EQ(img.Pixels(), before);
  // Each coordinate clamps by itself: x = -5 becomes 0 and y = 9 becomes 1, the last row of a 3 x
  // 2 image.
  EXPECT_EQ(img.GetPixelBytes(-5, 9), (Bytes{0, 1, 0, 255}));
  EXPECT_EQ(Image().GetPixel(0, 0), Color::Clear());
}

TEST(ImageTest, CropKeepsThePartInsideTheImage) {
  const Image img = Coordinates(4, 3);
  const Image inner = img.Crop(1, 1, 2, 1);
  ASSERT_EQ(inner.Width(), 2);
  ASSERT_EQ(inner.Height(), 1);
  EXPECT_EQ(inner.GetPixelBytes(0, 0), (Bytes{1, 1, 0, 255}));
  EXPECT_EQ(inner.GetPixelBytes(1, 0), (Bytes{2, 1, 0, 255}));
  // Columns 2 to 11 are cut to 2 and 3, and rows -1 to 1 to 0 and 1. The result's origin is
  // therefore source pixel (2, 0), not the requested corner.
  const Image clipped = img.Crop(2, -1, 10, 3);
  ASSERT_EQ(clipped.Width(), 2);
  ASSERT_EQ(clipped.Height(), 2);
  EXPECT_EQ(clipped.GetPixelBytes(0, 0), (Bytes{2, 0, 0, 255}));
  EXPECT_TRUE(img.Crop(5, 0, 2, 2).Empty());
  // The largest int as a size must be clipped to 4 x 3 and give back the whole image.
  EXPECT_TRUE(img.Crop(0, 0, 2147483647, 2147483647) == img);
}

TEST(ImageTest, BoxResizeAveragesCoveredPixels) {
  Image img(4, 2, 3);
  for (int x = 0; x < 4; ++x) {
    img.SetPixelBytes(x, 0, {uint8_t(x * 40), 0, 0, 255});
    img.SetPixelBytes(x, 1, {uint8_t(x * 40 + 20), 0, 0, 255});
  }
  const Image half = img.Resize(2, 1, ResizeFilter::Box);
  EXPECT_EQ(half.GetPixelBytes(0, 0)[0], 30);   // (0 + 40 + 20 + 60) / 4
  EXPECT_EQ(half.GetPixelBytes(1, 0)[0], 110);  // (80 + 120 + 100 + 140) / 4
  // Each output pixel spans 1.5 source pixels, so the middle one is shared half and half between
  // the two.
  const Image third = Coordinates(3, 1).Resize(2, 1, ResizeFilter::Box);  // uneven cover
  EXPECT_EQ(third.GetPixelBytes(0, 0)[0], 0);  // 2/3 of x=0, 1/3 of x=1: 0.33
  EXPECT_EQ(third.GetPixelBytes(1, 0)[0], 2);  // 1/3 of x=1, 2/3 of x=2: 1.67
}

TEST(ImageTest, ResizeWeighsColourByAlpha) {
  Image img(2, 1, 4);
  img.SetPixelBytes(0, 0, {255, 0, 0, 0});    // invisible red
  img.SetPixelBytes(1, 0, {0, 0, 255, 255});  // opaque blue
  for (const ResizeFilter f : {ResizeFilter::Box, ResizeFilter::Bilinear}) {
    // Red has weight 0 and blue 255, so the colour stays pure blue; a plain average would bleed
    // the invisible red into it. Alpha itself is averaged evenly: (0 + 255) / 2 = 127.5, rounded
    // to 128.
    EXPECT_EQ(img.Resize(1, 1, f).GetPixelBytes(0, 0), (Bytes{0, 0, 255, 128}))
        << static_cast<int>(f);
  }
}

TEST(ImageTest, BilinearResizeInterpolatesBetweenPixelCentres) {
  Image img(2, 1, 3);
  img.SetPixelBytes(1, 0, {255, 255, 255, 255});
  const Image wide = img.Resize(4, 3, ResizeFilter::Bilinear);
  // Output centres map to (x + 0.5) * 2 / 4 - 0.5, which is -0.25, 0.25, 0.75 and 1.25. The outer
  // two clamp to the end pixels; the inner two give 63.75 and 191.25. The single source row serves
  // all three output rows.
  const uint8_t expected[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(wide.GetPixelBytes(x, y)[0], expected[x]) << x << "," << y;
  }
  EXPECT_TRUE(img.Resize(0, 5).Empty());
}

TEST(ImageTest, FlipAndConvert) {
  Image img = Coordinates(2, 3);
  img.FlipVertical();
  // Row 0 now holds what was row 2, while the middle row of three stays in place.
  EXPECT_EQ(img.GetPixelBytes(1, 0), (Bytes{1, 2, 0, 255}));
  EXPECT_EQ(img.GetPixelBytes(1, 1), (Bytes{1, 1, 0, 255}));

  Image rgba(1, 1, 4);
  rgba.SetPixelBytes(0, 0, {1, 2, 3, 4});
  const Image rgb = rgba.ConvertTo(3);
  EXPECT_EQ(rgb.Channels(), 3);
  EXPECT_EQ(rgb.Pixels(), (std::vector<uint8_t>{1, 2, 3}));
  // The alpha of 4 was lost in the step to three channels, so the way back fills in opaque.
  EXPECT_EQ(rgb.ConvertTo(4).GetPixelBytes(0, 0), (Bytes{1, 2, 3, 255}));
}
