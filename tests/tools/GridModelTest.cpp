// A voxel grid, or a scan's cubes on its grid, made into a model asset directly (GridModel)
// against the same built cube by cube in the scene by the scanning tool: the assets must match to
// the byte, and the direct build must keep the player's limits, its progress and its cancel.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include <glm/gtc/matrix_transform.hpp>

#include "support/VoxWriter.h"
#include "tools/VoxelizerFixture.h"
#include "voxelizer/GridModel.h"
#include "voxelizer/VoxReader.h"

namespace voxelizer_tests {
namespace {

// A small deterministic sequence, so that the fixtures are irregular but the same every run.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

engine::Color Shade(uint32_t i) {
  static constexpr uint8_t RGB[6][3] = {{220, 40, 40},  {40, 200, 60}, {50, 80, 230},
                                        {230, 210, 40}, {225, 45, 45}, {150, 60, 200}};
  const auto* c = RGB[i % 6];
  return engine::FromRGBA8(c[0], c[1], c[2], 255);
}

voxelizer::VoxGrid SolidBlockWithHiddenCore() {
  // Red under green, a yellow voxel in the middle that nobody can see (its colour goes too).
  testing_support::VoxWriter w;
  auto& m = w.AddModel({4, 4, 4});
  testing_support::VoxWriter::Fill(m, {0, 0, 0}, {3, 3, 1}, 1);
  testing_support::VoxWriter::Fill(m, {0, 0, 2}, {3, 3, 3}, 2);
  for (auto& v : m.voxels)
    if (v.x == 1 && v.y == 1 && v.z == 1) v.colorIndex = 3;
  w.SetColor(1, 0xff0000ffu);
  w.SetColor(2, 0xff00ff00u);
  w.SetColor(3, 0xff00ffffu);
  return *voxelizer::ParseVox(w.Bytes(), "block.vox");
}

voxelizer::VoxGrid HollowBoxWithWellAndLooseVoxel() {
  // A 10-cube shell with a sealed cavity holding one loose voxel, a deep one-cube well from the
  // top (its floor is out of every view), a tunnel through one wall and cells given twice.
  voxelizer::VoxGrid g;
  Lcg r{7};
  for (int z = 0; z < 10; ++z)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const bool shell = x == 0 || y == 0 || z == 0 || x == 9 || y == 9 || z == 9;
        const bool thick = x <= 1 || y <= 1 || z <= 1 || x >= 8 || y >= 8 || z >= 8;
        const bool well = x == 4 && z == 4 && y >= 2;
        const bool tunnel = y == 5 && z == 5 && x <= 1;
        if ((shell || thick) && !well && !tunnel)
          g.cells.push_back({{x, y, z}, Shade(r.Next() % 5)});
      }
  g.cells.push_back({{5, 5, 5}, Shade(5)});
  g.cells.push_back({{0, 0, 0}, Shade(2)});
  g.cells.push_back({{9, 9, 9}, Shade(3)});
  return g;
}

voxelizer::VoxGrid ScatteredPieces() {
  // Sparse voxels of two colours touching along edges and corners: blocks meet and merge.
  voxelizer::VoxGrid g;
  Lcg r{11};
  for (int z = 0; z < 9; ++z)
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 9; ++x)
        if (r.Next() % 3 == 0) g.cells.push_back({{x, y, z}, Shade(r.Next() % 2 == 0 ? 0 : 2)});
  return g;
}

voxelizer::VoxGrid Ball(int across, uint32_t colours) {
  voxelizer::VoxGrid g;
  Lcg r{3};
  const float c = (static_cast<float>(across) - 1) * 0.5f;
  for (int z = 0; z < across; ++z)
    for (int y = 0; y < across; ++y)
      for (int x = 0; x < across; ++x) {
        const glm::vec3 d = glm::vec3(x, y, z) - c;
        if (glm::dot(d, d) <= c * c)
          g.cells.push_back({{x - 5, y + 3, z}, Shade(r.Next() % colours)});
      }
  return g;
}

// A red shell sealing a green box (every surface hit makes a cube, so the green one is made and
// then dropped, and the blue colour after it is renumbered) and a blue box beside.
voxelizer::SourceMesh SealedCoreBesideABox() {
  SourceBuilder s;
  const int red = s.AddColor(220, 20, 20);
  const int green = s.AddColor(20, 220, 20);
  const int blue = s.AddColor(20, 20, 220);
  s.Box({-0.5f, -0.5f, -0.5f}, {0.0f, 0.5f, 0.5f}, red);
  s.Box({-0.3125f, -0.0625f, -0.0625f}, {-0.1875f, 0.0625f, 0.0625f}, green);
  s.Box({0.25f, -0.5f, -0.125f}, {0.5f, -0.25f, 0.125f}, blue);
  return s.Build();
}

// A cup turned about a tilted axis, so that its surfaces are staircases met from several sides:
// a floor and four walls of two colours round a hollow open at the top, with a narrow well in the
// floor whose bottom no view reaches, and a handle touching a wall only along an edge.
voxelizer::SourceMesh TurnedCupWithWellAndHandle() {
  SourceBuilder s;
  const int wall = s.AddColor(200, 180, 40);
  const int floor = s.AddColor(40, 160, 200);
  const int handle = s.AddColor(190, 50, 150);
  s.Box({-0.4f, 0.1f, -0.4f}, {0.4f, 0.25f, 0.4f}, floor);
  s.Box({-0.4f, 0.25f, -0.4f}, {-0.3f, 0.9f, 0.4f}, wall);
  s.Box({0.3f, 0.25f, -0.4f}, {0.4f, 0.9f, 0.4f}, wall);
  s.Box({-0.3f, 0.25f, -0.4f}, {0.3f, 0.9f, -0.3f}, floor);
  s.Box({-0.3f, 0.25f, 0.3f}, {0.3f, 0.9f, 0.4f}, wall);
  s.Box({-0.05f, 0.0f, -0.05f}, {0.05f, 0.1f, 0.05f}, handle);  // the well's plug below the floor
  s.Box({0.4f, 0.5f, -0.1f}, {0.55f, 0.7f, 0.1f}, handle);
  s.Box({0.55f, 0.7f, -0.1f}, {0.65f, 0.8f, 0.1f}, handle);  // meets the handle along an edge
  voxelizer::SourceMesh source = s.Build();
  const glm::mat3 turn =
      glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(27.0f), glm::vec3(0.4f, 1, 0.25f)));
  std::vector<glm::vec3> positions = source.mesh->Positions();
  for (glm::vec3& p : positions) p = turn * (p - glm::vec3(0, 0.5f, 0)) + glm::vec3(0, 0.5f, 0);
  source.mesh->SetPositions(positions);
  return source;
}

class GridModelTest : public VoxelizerFixture {
 protected:
  tessera::ModelAsset ThroughTheScene(const voxelizer::VoxGrid& grid,
                                      const voxelizer::VoxelizerOptions& options) {
    const auto setup = voxelizer::BuildVoxelizer(scene(), grid, options);
    auto run = voxelizer::RunVoxelizer(*engine, setup);
    EXPECT_TRUE(run.Ok()) << (run.Ok() ? "" : run.ErrorMessage());
    auto asset = setup.tool->PrepareSave();
    EXPECT_TRUE(asset.Ok()) << (asset.Ok() ? "" : asset.ErrorMessage());
    Discard(setup.tool);
    return asset.Ok() ? *asset : tessera::ModelAsset{};
  }
};

TEST_F(GridModelTest, TheDirectBuildGivesTheSceneBuildsAssetToTheByte) {
  const struct {
    const char* name;
    voxelizer::VoxGrid grid;
    int maxColors;
    float setupDelay;
  } cases[] = {
      {"solid block", SolidBlockWithHiddenCore(), 0, -1},
      {"hollow box", HollowBoxWithWellAndLooseVoxel(), 3, -1},
      {"hollow box, all colours", HollowBoxWithWellAndLooseVoxel(), 0, 0.05f},
      {"scattered", ScatteredPieces(), 0, -1},
      {"ball", Ball(18, 4), 2, -1},
  };
  for (const auto& c : cases) {
    voxelizer::VoxelizerOptions options;
    options.modelName = c.name;
    options.maxColors = c.maxColors;
    options.setupDelay = c.setupDelay;
    const tessera::ModelAsset scene = ThroughTheScene(c.grid, options);
    voxelizer::GridModelOptions direct;
    direct.modelName = c.name;
    direct.maxColors = c.maxColors;
    direct.setupDelay = c.setupDelay;
    auto asset = voxelizer::BuildGridModel(c.grid, direct);
    ASSERT_TRUE(asset.Ok()) << c.name << ": " << asset.ErrorMessage();
    ASSERT_FALSE(scene.groups.empty()) << c.name;
    // Field by field first, for a message that says where they part.
    ASSERT_EQ(asset->groups.size(), scene.groups.size()) << c.name;
    for (size_t g = 0; g < scene.groups.size(); ++g) {
      const tessera::GroupAsset& a = asset->groups[g];
      const tessera::GroupAsset& b = scene.groups[g];
      ASSERT_EQ(a.cubes.size(), b.cubes.size()) << c.name << " group " << g;
      for (size_t i = 0; i < b.cubes.size(); ++i)
        ASSERT_EQ(a.cubes[i], b.cubes[i]) << c.name << " group " << g << " cube " << i;
      EXPECT_EQ(a.blocks, b.blocks) << c.name << " group " << g;
      EXPECT_EQ(a, b) << c.name << " group " << g;
    }
    EXPECT_EQ(asset->groundPlate, scene.groundPlate) << c.name;
    EXPECT_TRUE(*asset == scene) << c.name;
    auto bytes = asset->Encode();
    auto expected = scene.Encode();
    ASSERT_TRUE(bytes.Ok() && expected.Ok()) << c.name;
    EXPECT_TRUE(*bytes == *expected) << c.name;
  }
}

TEST_F(GridModelTest, AScanBuiltStraightFromItsGridGivesTheSceneBuildsAssetToTheByte) {
  const struct {
    const char* name;
    voxelizer::SourceMesh source;
    float voxelSize;
    bool normalMesh;
    int maxColors;
    float setupDelay;
  } cases[] = {
      {"sealed core", SealedCoreBesideABox(), 0.125f, true, 0, -1},
      {"turned cup", TurnedCupWithWellAndHandle(), 0.04f, false, 0, 0.1f},
      {"turned cup, two colours", TurnedCupWithWellAndHandle(), 0.05f, false, 2, -1},
  };
  for (const auto& c : cases) {
    voxelizer::VoxelizerOptions options;
    options.modelName = c.name;
    options.modelVoxelSize = c.voxelSize;
    options.isNormalMesh = c.normalMesh;
    options.maxColors = c.maxColors;
    options.setupDelay = c.setupDelay;
    options.snapToGrid = true;
    options.dropHidden = true;
    options.buildInScene = true;
    auto* inScene = Run(c.source, options);
    ASSERT_EQ(inScene->BuiltAsset(), nullptr) << c.name;
    auto scene = inScene->PrepareSave();
    ASSERT_TRUE(scene.Ok()) << c.name << ": " << scene.ErrorMessage();
    const size_t sceneCubes = inScene->CubeCount();
    Discard(inScene);

    options.buildInScene = false;
    auto* direct = Run(c.source, options);
    ASSERT_NE(direct->BuiltAsset(), nullptr) << c.name;
    EXPECT_EQ(direct->parent->ChildCount(), 0u) << c.name << ": no scene object a cube";
    EXPECT_EQ(direct->CubeCount(), sceneCubes) << c.name;
    auto asset = direct->PrepareSave();
    ASSERT_TRUE(asset.Ok()) << c.name << ": " << asset.ErrorMessage();
    Discard(direct);

    ASSERT_EQ(asset->groups.size(), scene->groups.size()) << c.name;
    ASSERT_GE(scene->groups.size(), 2u) << c.name;
    for (size_t g = 0; g < scene->groups.size(); ++g) {
      const tessera::GroupAsset& a = asset->groups[g];
      const tessera::GroupAsset& b = scene->groups[g];
      ASSERT_EQ(a.cubes.size(), b.cubes.size()) << c.name << " group " << g;
      for (size_t i = 0; i < b.cubes.size(); ++i)
        ASSERT_EQ(a.cubes[i], b.cubes[i]) << c.name << " group " << g << " cube " << i;
      EXPECT_EQ(a.blocks, b.blocks) << c.name << " group " << g;
      EXPECT_EQ(a, b) << c.name << " group " << g;
    }
    EXPECT_EQ(asset->groundPlate, scene->groundPlate) << c.name;
    auto bytes = asset->Encode();
    auto expected = scene->Encode();
    ASSERT_TRUE(bytes.Ok() && expected.Ok()) << c.name;
    EXPECT_TRUE(*bytes == *expected) << c.name;
  }
}

TEST_F(GridModelTest, LimitsCountTheCubesLeftAndProgressAndCancelWork) {
  // A ball of about 11 000 voxels keeps only its skin: a limit on cubes counts what is seen.
  const voxelizer::VoxGrid ball = Ball(28, 3);
  voxelizer::GridModelOptions options;
  options.maxColors = 3;
  float last = -1;
  bool steady = true;
  options.onProgress = [&](std::string_view phase, float fraction) {
    steady = steady && phase == "cubes" && fraction >= last;
    last = fraction;
  };
  auto asset = voxelizer::BuildGridModel(ball, options);
  ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
  EXPECT_TRUE(steady);
  EXPECT_EQ(last, 1.0f);
  const size_t seen = asset->CubeCount();
  EXPECT_LT(seen, ball.cells.size() / 2);

  voxelizer::GridModelFault fault = voxelizer::GridModelFault::None;
  options.onProgress = nullptr;
  options.maxCubes = seen - 1;
  auto refused = voxelizer::BuildGridModel(ball, options, &fault);
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(fault, voxelizer::GridModelFault::TooBig);
  EXPECT_NE(refused.ErrorMessage().find("allowed"), std::string::npos) << refused.ErrorMessage();
  options.maxCubes = seen;
  EXPECT_TRUE(voxelizer::BuildGridModel(ball, options).Ok());

  options.maxBytes = voxelizer::GridModelBytes(ball) / 2;
  EXPECT_FALSE(voxelizer::BuildGridModel(ball, options, &fault).Ok());
  EXPECT_EQ(fault, voxelizer::GridModelFault::TooBig);
  options.maxBytes = 0;

  std::atomic<bool> cancel{false};
  options.cancel = &cancel;
  options.onProgress = [&](std::string_view, float fraction) {
    if (fraction > 0.5f) cancel = true;
  };
  auto cancelled = voxelizer::BuildGridModel(ball, options, &fault);
  ASSERT_FALSE(cancelled.Ok());
  EXPECT_EQ(fault, voxelizer::GridModelFault::Cancelled);
  EXPECT_NE(cancelled.ErrorMessage().find("cancelled"), std::string::npos);

  EXPECT_FALSE(voxelizer::BuildGridModel({}, {}, &fault).Ok());
  EXPECT_EQ(fault, voxelizer::GridModelFault::Empty);
}

}  // namespace
}  // namespace voxelizer_tests
