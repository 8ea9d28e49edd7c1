// Colour-blind symbols: the simulated colour-vision deficiencies, and that look-alike colours of
// every shipped model carry different shapes.
#include <gtest/gtest.h>

#include <set>

#include "engine/io/Paths.h"
#include "game/gallery/PackList.h"
#include "game/model/ModelLoader.h"
#include "game/ui/ColourSymbols.h"

namespace {

namespace cs = tessera::colour_symbols;
using engine::Color;
using tessera::ColourVision;

TEST(ColourSymbolsTest, SimulationMergesTheConfusionPairsAndKeepsGreys) {
  const Color red{0.8f, 0.1f, 0.1f, 1}, green{0.35f, 0.45f, 0.05f, 1};
  // Red against olive green: plain to normal sight, close under red-green deficiencies.
  EXPECT_GT(cs::DeltaE(red, green), 40.0f);
  // Compared with half the normal distance instead of a fixed number: the pair has to move much
  // closer together, not become identical.
  EXPECT_LT(cs::DeltaE(cs::Simulate(red, ColourVision::Deuteranopia), cs::Simulate(green, ColourVision::Deuteranopia)),
            cs::DeltaE(red, green) / 2);
  for (ColourVision v : {ColourVision::Protanopia, ColourVision::Deuteranopia, ColourVision::Tritanopia})
    for (float grey : {0.0f, 0.5f, 1.0f}) {
      const Color g{grey, grey, grey, 1};
      // Greys may drift by a small rounding-sized difference, but the simulation must not tint
      // them.
      EXPECT_LT(cs::DeltaE(cs::Simulate(g, v), g), 1.5f) << grey;
    }
  // Black to white spans the whole lightness scale from 0 to 100, which pins down the unit that
  // the other limits in these tests are given in.
  EXPECT_NEAR(cs::DeltaE(Color{0, 0, 0, 1}, Color{1, 1, 1, 1}), 100.0f, 0.5f);
}

TEST(ColourSymbolsTest, ShapesAreDistinctAndLookAlikesNeverShareOne) {
  const auto& shapes = cs::Shapes();
  // A set drops duplicates, so equal sizes mean that no shape is listed twice.
  EXPECT_EQ(std::set<std::string>(shapes.begin(), shapes.end()).size(), shapes.size());
  // Four near-identical reds and a blue.
  const std::vector<Color> colours{{0.8f, 0.1f, 0.1f, 1}, {0.78f, 0.12f, 0.1f, 1}, {0.1f, 0.2f, 0.9f, 1},
                                   {0.81f, 0.1f, 0.12f, 1}, {0.79f, 0.11f, 0.11f, 1}};
  const auto symbols = cs::Assign(colours);
  ASSERT_EQ(symbols.size(), colours.size());
  // Symbols come back in the order of the colours. The blue at index 2 is left out because it
  // resembles none of the reds and may share a shape with one; the four reds need four different
  // symbols.
  EXPECT_EQ(std::set<int>({symbols[0], symbols[1], symbols[3], symbols[4]}).size(), 4u);
}

TEST(ColourSymbolsTest, EveryShippedModelGivesItsLookAlikeColoursDifferentSymbols) {
  const std::string assets = engine::paths::AssetsPath();
  const auto packs = tessera::LoadPackList(assets);
  ASSERT_FALSE(packs.empty());
  // Counts the pairs that were really compared, so that the test cannot pass by finding none.
  int lookAlikes = 0;
  for (const auto& pack : packs)
    for (const auto& model : pack.charactersInPack) {
      const std::string where = pack.resourcesPath + model.modelName;
      auto asset = tessera::ModelLoader::LoadAsset(where);
      ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
      std::vector<Color> colours;
      for (const auto& group : asset->groups) colours.push_back(group.originalColor);
      // Assigned per model, from its groups' original colours, so two different models may use the
      // same symbol for similar colours.
      const auto symbols = cs::Assign(colours);
      // Starting j at i + 1 visits each pair once: three colours give (0,1), (0,2) and (1,2).
      // Pairs at or above the limit may share a symbol.
      for (size_t i = 0; i < colours.size(); ++i)
        for (size_t j = i + 1; j < colours.size(); ++j)
          if (cs::WorstDeltaE(colours[i], colours[j]) < cs::LOOK_ALIKE_DELTA_E) {
            ++lookAlikes;
            // The message counts colours from 1, while the indices start at 0.
            EXPECT_NE(symbols[i], symbols[j]) << where << ": colours " << i + 1 << " and " << j + 1;
          }
    }
  // The shipped palettes do hold such pairs: the check is not empty.
  EXPECT_GT(lookAlikes, 0);
}

}  // namespace
