// Number pictures and the shared materials: one readable picture per colour index, made on
// demand, never replacing a material renderers already use.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/model/NumberMaterials.h"

using namespace tessera;

namespace {

// Dark pixels (the digits) in the image.
int InkPixels(const engine::Image& image) {
  int n = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x) n += image.GetPixel(x, y).r < 0.5f;
  return n;
}

}  // namespace

TEST(NumberMaterialsTest, EachIndexShowsItsOwnNumberCentredOnALightSquare) {
  std::vector<engine::Image> images;
  for (int i : {0, 1, 6, 9, 10, 41, 99, 122}) {
    engine::Image image = NumberMaterials::MakeNumberImage(i);
    ASSERT_EQ(image.Width(), NumberMaterials::TEXTURE_SIZE);
    const int ink = InkPixels(image);
    EXPECT_GT(ink, 40) << "index " << i;
    EXPECT_LT(ink, image.Width() * image.Height() / 3) << "mostly light, index " << i;
    // Centred: the box around the ink sits in the middle of the picture.
    int x0 = image.Width(), x1 = -1, y0 = image.Height(), y1 = -1;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (image.GetPixel(x, y).r < 0.5f) {
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    EXPECT_NEAR(x0, image.Width() - 1 - x1, 2) << i;
    EXPECT_NEAR(y0, image.Height() - 1 - y1, 2) << i;
    EXPECT_GT(image.GetPixel(3, 3).r, 0.7f) << "light corners";
    for (const auto& other : images) EXPECT_FALSE(other == image) << i;
    images.push_back(std::move(image));
  }
}

TEST(NumberMaterialsTest, EnsureAddsWhatIsMissingAndKeepsWhatIsThere) {
  std::vector<engine::MaterialPtr> list{NumberMaterials::MakeNumberMaterial(0), nullptr};
  const auto first = list[0];
  NumberMaterials::Ensure(list, 4);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0], first);
  for (const auto& m : list) {
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Kind(), engine::MaterialKind::Numbered);
    EXPECT_TRUE(m->MainTexture());
  }
  NumberMaterials::Ensure(list, 2);
  EXPECT_EQ(list.size(), 4u) << "never shrinks";
  EXPECT_EQ(NumberMaterials::MakeColorMaterial()->GetDepthBias(), engine::PAINTED_DEPTH_BIAS);
}

TEST(NumberMaterialsTest, EveryShapeDrawsItsOwnPictureBesideSmallerDigits) {
  std::vector<engine::Image> pictures{NumberMaterials::MakeNumberImage(4)};
  for (int shape = 0; shape < NumberMaterials::SHAPE_COUNT; ++shape) {
    engine::Image image = NumberMaterials::MakeNumberImage(4, NumberMaterials::TEXTURE_SIZE, shape);
    // The shape takes the left of the face: ink there, where the plain number has none.
    int leftInk = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width() * 2 / 5; ++x) leftInk += image.GetPixel(x, y).r < 0.5f;
    EXPECT_GT(leftInk, 30) << "shape " << shape;
    for (const auto& other : pictures) EXPECT_FALSE(other == image) << "shape " << shape;
    pictures.push_back(std::move(image));
  }
  // The selected colour's stripes change the picture, not its ink.
  const engine::Image hatched =
      NumberMaterials::MakeNumberImage(4, NumberMaterials::TEXTURE_SIZE, 0, true);
  EXPECT_FALSE(hatched == pictures[1]);
  EXPECT_NEAR(InkPixels(hatched), InkPixels(pictures[1]), InkPixels(pictures[1]) / 10);
  // A two-digit number keeps its shape too.
  EXPECT_FALSE(NumberMaterials::MakeNumberImage(11, NumberMaterials::TEXTURE_SIZE, 3) ==
               NumberMaterials::MakeNumberImage(11));
  EXPECT_EQ(NumberMaterials::MakeNumberImage(4, NumberMaterials::TEXTURE_SIZE,
                                             NumberMaterials::SHAPE_COUNT),
            NumberMaterials::MakeNumberImage(4))
      << "no such shape: the plain number";
  // Room for the shape comes from the digits; the reading zoom follows the mode.
  for (int i : {0, 9, 99})
    EXPECT_LT(NumberMaterials::DigitHeight(i, true), NumberMaterials::DigitHeight(i, false)) << i;
  NumberMaterials::withShapes = true;
  EXPECT_EQ(NumberMaterials::DigitHeight(9), NumberMaterials::DigitHeight(9, true));
  NumberMaterials::ResetStatics();
  EXPECT_EQ(NumberMaterials::DigitHeight(9), NumberMaterials::DigitHeight(9, false));
}

TEST(NumberMaterialsTest, ShowShapeRedrawsTheMaterialsPictureInPlaceOnlyWhenItChanges) {
  const auto material = NumberMaterials::MakeNumberMaterial(2);
  const auto texture = material->MainTexture();
  const engine::Image plain = texture->GetImage();
  ASSERT_TRUE(NumberMaterials::ShowShape(*material, 2, 5));
  EXPECT_EQ(material->MainTexture(), texture) << "renderers keep their material and texture";
  EXPECT_EQ(texture->GetImage(),
            NumberMaterials::MakeNumberImage(2, NumberMaterials::TEXTURE_SIZE, 5));
  const uint64_t version = texture->Version();
  NumberMaterials::ShowShape(*material, 2, 5);
  EXPECT_EQ(texture->Version(), version) << "no upload when nothing changed";
  NumberMaterials::ShowShape(*material, 2, -1);
  EXPECT_EQ(texture->GetImage(), plain);
  EXPECT_TRUE(texture->Mipmaps());
}
