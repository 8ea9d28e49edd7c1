// Voxel-editor files made into cubes directly, and the voxelizer refusing what a player's file or
// a careless command line would otherwise turn into a runaway run or a lost source.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "engine/io/Files.h"
#include "support/TempDir.h"
#include "support/VoxWriter.h"
#include "tools/VoxelizerFixture.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxReader.h"

namespace voxelizer_tests {
namespace {

using testing_support::VoxWriter;

// Feeds the .vox reader files built in memory and checks the cells or the error text, then runs
// the voxelizer on parsed grids and on simple boxes to check cube counts, colour groups, the size
// estimate and cancelling. The last tests write small PLY and OBJ files into a temporary folder
// for the importer and the command line's output checks. Refusals are recognised by fragments of
// their messages, so rewording a message in the voxelizer can break a test here. Bytes() turns
// literal text into the byte vector that ParseVox takes.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(VoxReaderTest, ReadsVoxelsWithTheirPaletteColoursAndTheFileUpAxisBecomesY) {
  VoxWriter w;
  auto& m = w.AddModel({2, 3, 4});
  m.voxels = {{0, 0, 0, 1}, {1, 2, 3, 2}};
  w.SetColor(1, 0xff0000ffu);  // red
  w.SetColor(2, 0xffff0000u);  // blue
  auto grid = voxelizer::ParseVox(w.Bytes(), "a.vox");
  ASSERT_TRUE(grid.Ok()) << grid.ErrorMessage();
  ASSERT_EQ(grid->cells.size(), 2u);
  // Centred on the model's middle (size / 2), the file's z is our y and its y our z.
  EXPECT_EQ(grid->cells[0].cell, glm::ivec3(-1, -2, -1));
  // The size {2, 3, 4} halves to {1, 1, 2} in whole numbers, so the file's voxel (1, 2, 3) becomes
  // (1 - 1, 3 - 2, 2 - 1) = (0, 1, 1).
  EXPECT_EQ(grid->cells[1].cell, glm::ivec3(0, 1, 1));
  EXPECT_EQ(grid->cells[0].color, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(grid->cells[1].color, engine::Color(0, 0, 1, 1));
}

TEST(VoxReaderTest, SeveralModelsAreMergedByTheirTranslationsOrTheFirstIsTaken) {
  VoxWriter w;
  w.AddModel({2, 2, 2}).voxels = {{0, 0, 0, 1}};
  w.AddModel({2, 2, 2}).voxels = {{0, 0, 0, 2}};
  w.models[1].translation = {10, 0, 5};
  // The translation set above is not in these bytes, as sceneGraph is still false; the reader has
  // nothing to place the second model by.
  auto first = voxelizer::ParseVox(w.Bytes(), "two.vox");
  ASSERT_TRUE(first.Ok()) << first.ErrorMessage();
  // The count covers the models in the file, not the ones used: two are found, but only the first
  // gives its cell.
  EXPECT_EQ(first->models, 2u);
  EXPECT_EQ(first->cells.size(), 1u);

  w.sceneGraph = true;
  auto merged = voxelizer::ParseVox(w.Bytes(), "two.vox");
  ASSERT_TRUE(merged.Ok()) << merged.ErrorMessage();
  ASSERT_EQ(merged->cells.size(), 2u);
  EXPECT_EQ(merged->merged, 2u);
  // Taking the difference cancels the centring, which is the same for two models of equal size.
  // What remains is the translation {10, 0, 5} with y and z swapped.
  EXPECT_EQ(merged->cells[1].cell - merged->cells[0].cell, glm::ivec3(10, 5, 0));
}

TEST(VoxReaderTest, BadFilesAreRefusedNamingTheFileAndTheFault) {
  VoxWriter good;
  VoxWriter::Fill(good.AddModel({4, 4, 4}), {0, 0, 0}, {3, 3, 3}, 1);
  const std::vector<uint8_t> whole = good.Bytes();

  // The patched bytes read as 0x0fffffff, about 268 million voxels where the chunk holds 64. The
  // top byte is 0f so that the count stays positive as a signed number; the reader has to compare
  // it with the chunk's size before relying on it.
  std::vector<uint8_t> lyingCount = whole;  // XYZI claims far more voxels than it holds
  // Header 8 + MAIN 12 + SIZE 24 + XYZI header 12: the voxel count.
  lyingCount[56] = 0xff, lyingCount[57] = 0xff, lyingCount[58] = 0xff, lyingCount[59] = 0x0f;

  VoxWriter tooBig;
  // This model has no voxels either, so its size must be judged before the missing voxels for the
  // expected fault to be named.
  tooBig.AddModel({4096, 1, 1});
  VoxWriter outside;
  outside.AddModel({2, 2, 2}).voxels = {{5, 0, 0, 1}};
  VoxWriter empty;
  // Its XYZI chunk is still written, with a count of 0, which sets this case apart from a file
  // without models.
  empty.AddModel({2, 2, 2});
  VoxWriter loop;
  loop.AddModel({2, 2, 2}).voxels = {{0, 0, 0, 1}};
  {
    // A transform that is its own child.
    std::vector<uint8_t> c;
    // In order: node id 0, no attributes, child id 0, the reserved -1, layer 0 and no frames. It
    // is the only node in the file, since sceneGraph stays false.
    for (int32_t v : {0, 0, 0, -1, 0, 0}) VoxWriter::I32(c, v);
    VoxWriter::Chunk(loop.extraChunks, "nTRN", c);
  }

  // The whole file has 8 + 12 + 24 + 12 + 4 + 64 * 4 = 316 bytes, so the truncated case ends at
  // byte 158, inside the voxel data. The last case passes the length 20 because its literal
  // contains zero bytes, at which a plain conversion would stop.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* fault;
  } cases[] = {
      {"garbage", Bytes("this is not a voxel file at all"), "not a .vox file"},
      {"truncated", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)), "truncated"},
      {"lying count", lyingCount, "more than its chunk holds"},
      {"too big", tooBig.Bytes(), "outside 1..2048"},
      {"voxel outside", outside.Bytes(), "outside its model"},
      {"no voxels", empty.Bytes(), "no voxels"},
      {"scene graph loop", loop.Bytes(), "loops"},
      {"no models", Bytes(std::string("VOX \x96\0\0\0MAIN\0\0\0\0\0\0\0\0", 20)), "no model"},
  };
  for (const auto& c : cases) {
    auto grid = voxelizer::ParseVox(c.bytes, "bad.vox");
    ASSERT_FALSE(grid.Ok()) << c.name;
    EXPECT_NE(grid.ErrorMessage().find("'bad.vox'"), std::string::npos) << c.name << ": " << grid.ErrorMessage();
    EXPECT_NE(grid.ErrorMessage().find(c.fault), std::string::npos) << c.name << ": " << grid.ErrorMessage();
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class VoxBuildTest : public VoxelizerFixture {};

TEST_F(VoxBuildTest, ASolidBlockKeepsOnlyItsVisibleCubesInColourGroupsAndBlocks) {
  // 4 x 4 x 4, lower half red, upper half green, with a yellow voxel hidden in the middle.
  VoxWriter w;
  auto& m = w.AddModel({4, 4, 4});
  VoxWriter::Fill(m, {0, 0, 0}, {3, 3, 1}, 1);
  VoxWriter::Fill(m, {0, 0, 2}, {3, 3, 3}, 2);
  // Recolours the voxel in place, because a further Fill() would append a second voxel for the
  // same cell.
  for (auto& v : m.voxels)
    if (v.x == 1 && v.y == 1 && v.z == 1) v.colorIndex = 3;
  w.SetColor(1, 0xff0000ffu);
  w.SetColor(2, 0xff00ff00u);
  w.SetColor(3, 0xff00ffffu);
  auto grid = voxelizer::ParseVox(w.Bytes(), "block.vox");
  ASSERT_TRUE(grid.Ok()) << grid.ErrorMessage();

  const auto setup = voxelizer::BuildVoxelizer(scene(), *grid, {});
  auto run = voxelizer::RunVoxelizer(*engine, setup);
  ASSERT_TRUE(run.Ok()) << run.ErrorMessage();
  EXPECT_EQ(run->cubes, 64u - 8u);  // the 2 x 2 x 2 core cannot be seen
  EXPECT_EQ(run->groups, 2u);       // the hidden yellow went with its cube
  // Each colour keeps 32 - 4 = 28 cubes that hang together, so each group is a single block.
  EXPECT_EQ(run->blocks, 2u);
  auto asset = setup.tool->PrepareSave();
  ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
  EXPECT_EQ(asset->groups[0].originalColor, engine::Color(1, 0, 0, 1));
  // The model stands on the ground and fits the unit box like a scanned one.
  for (const auto* cube : Cubes(*setup.tool)) {
    const glm::vec3 p = cube->GetTransform().Position();
    EXPECT_GE(p.y, 0.0f);
    EXPECT_LE(std::abs(p.x), 0.5f);
  }
}

TEST_F(VoxBuildTest, ColoursAreReducedToTheCountAsked) {
  VoxWriter w;
  auto& m = w.AddModel({3, 1, 1});
  m.voxels = {{0, 0, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 3}};
  w.SetColor(1, 0xff0000ffu);
  w.SetColor(2, 0xff0000f0u);  // almost the same red
  w.SetColor(3, 0xffff0000u);
  auto grid = voxelizer::ParseVox(w.Bytes(), "three.vox");
  ASSERT_TRUE(grid.Ok());
  voxelizer::VoxelizerOptions options;
  options.maxColors = 2;
  auto run = voxelizer::RunVoxelizer(*engine, voxelizer::BuildVoxelizer(scene(), *grid, options));
  ASSERT_TRUE(run.Ok()) << run.ErrorMessage();
  EXPECT_EQ(run->groups, 2u);
  // Reducing colours merges groups but must not lose cubes: the two reds, 0xff and 0xf0, share a
  // group and blue keeps its own.
  EXPECT_EQ(run->cubes, 3u);
}

class RunGuardTest : public VoxelizerFixture {};

TEST_F(RunGuardTest, ARunThatCannotFitIsRefusedBeforeAnyWork) {
  SourceBuilder b;
  const int c = b.AddColor(200, 50, 50);
  b.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, c);
  const auto source = b.Build();
  voxelizer::VoxelizerOptions options;
  options.snapToGrid = true;
  options.resolution = 2048;
  // Only the estimate is computed for this resolution; no tool is set up and no cube is made.
  auto refused = voxelizer::CheckRunFits(voxelizer::EstimateRun(source, options));
  ASSERT_FALSE(refused.Ok());
  EXPECT_NE(refused.ErrorMessage().find("cubes"), std::string::npos) << refused.ErrorMessage();
  options.resolution = 32;
  const auto fine = voxelizer::EstimateRun(source, options);
  EXPECT_TRUE(voxelizer::CheckRunFits(fine).Ok());
  // The estimate is the cube's shell, near what the run makes.
  auto run = voxelizer::RunVoxelizer(*engine, Setup(source, options));
  ASSERT_TRUE(run.Ok());
  // The estimate and the run use the same source and options, so they can be compared; the
  // tolerance is a fifth of the estimate.
  EXPECT_NEAR(fine.cubes, static_cast<double>(run->cubes), fine.cubes * 0.2);
}

TEST_F(RunGuardTest, ACancelledRunStopsAndSaysSo) {
  SourceBuilder b;
  b.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, b.AddColor(10, 200, 10));
  voxelizer::VoxelizerOptions options;
  options.resolution = 64;
  const auto setup = Setup(b.Build(), options);
  // The tool gets the flag's address and the callback captures it by reference, so it has to
  // outlive the run.
  std::atomic<bool> cancel{false};
  setup.tool->cancel = &cancel;
  setup.tool->onProgress = [&](std::string_view phase, float) {
    // Cancelling from the progress callback stops a run that has surely begun, at the same phase
    // each time and without a second thread. Were no phase called "right" reported, the run would
    // complete and the assertion below would fail.
    if (phase == "right") cancel = true;
  };
  auto run = voxelizer::RunVoxelizer(*engine, setup);
  ASSERT_FALSE(run.Ok());
  EXPECT_NE(run.ErrorMessage().find("cancelled"), std::string::npos) << run.ErrorMessage();
  EXPECT_FALSE(setup.tool->IsFinished());
}

TEST(PlyHeaderTest, AHeaderClaimingMoreElementsThanTheFileHoldsIsRefused) {
  testing_support::TempDir dir;
  const std::string header =
      "ply\nformat ascii 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\nproperty float z\n"
      "element face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const std::string lying = dir.File("lying.ply");
  // The body has three vertices and one face, against the billion vertices the header declares.
  ASSERT_TRUE(engine::files::WriteText(lying, header + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n").Ok());
  auto refused = voxelizer::ImportModel(lying);
  ASSERT_FALSE(refused.Ok());
  EXPECT_NE(refused.ErrorMessage().find("lying.ply"), std::string::npos);
  EXPECT_NE(refused.ErrorMessage().find("claims more elements"), std::string::npos) << refused.ErrorMessage();

  std::string honest = header;
  // Only the count changes, and the body written below is the same, so the import that now
  // succeeds shows that the false count alone caused the refusal.
  honest.replace(honest.find("1000000000"), 10, "3");
  ASSERT_TRUE(engine::files::WriteText(dir.File("honest.ply"), honest + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n").Ok());
  EXPECT_TRUE(voxelizer::CheckDeclaredSizes(dir.File("honest.ply")).Ok());
  auto read = voxelizer::ImportModel(dir.File("honest.ply"));
  EXPECT_TRUE(read.Ok()) << read.ErrorMessage();
}

TEST(CommandLineGuardTest, OutputsNeverReplaceTheSourceAndOptionsNeedTheirValues) {
  testing_support::TempDir dir;
  const std::string src = dir.File("v.obj");
  ASSERT_TRUE(engine::files::WriteText(src, "v 0 0 0\n").Ok());
  // The second case spells the source's path with "/./", which a plain comparison of strings would
  // miss. The texture is an input as well, so a picture written over it is reported like one
  // written over the model.
  const struct {
    std::vector<std::string> args;
    const char* fault;  // empty: accepted
  } cases[] = {
      {{src, "-o", src}, "would replace the source"},
      {{src, "-o", dir.Path() + "/./v.obj"}, "would replace the source"},
      {{src, "-o", dir.File("m.tmodel"), "--picture", src}, "would replace the source"},
      {{src, "-o", dir.File("m.tmodel"), "--picture", dir.File("m.tmodel")}, "are the same file"},
      {{src, "-o", dir.File("m.tmodel"), "--texture", dir.File("t.png"), "--picture", dir.File("t.png")},
       "would replace the source"},
      {{src, "-o", dir.File("m.tmodel"), "--picture", dir.File("m.png")}, ""},
  };
  for (const auto& c : cases) {
    // Parsing accepts every one of these lines; the clash between paths is found only by
    // CheckOutputPaths().
    auto cl = voxelizer::ParseCommandLine(c.args);
    ASSERT_TRUE(cl.Ok()) << cl.ErrorMessage();
    auto checked = voxelizer::CheckOutputPaths(*cl);
    if (std::string(c.fault).empty()) {
      EXPECT_TRUE(checked.Ok()) << checked.ErrorMessage();
    } else {
      ASSERT_FALSE(checked.Ok()) << c.args.back();
      EXPECT_NE(checked.ErrorMessage().find(c.fault), std::string::npos) << checked.ErrorMessage();
    }
  }
  // The option after -o must not be swallowed as its value, or the output would be a file called
  // "--quiet".
  auto missing = voxelizer::ParseCommandLine({src, "-o", "--quiet"});
  ASSERT_FALSE(missing.Ok());
  EXPECT_NE(missing.ErrorMessage().find("-o needs a value"), std::string::npos);
  // A negative number is a value, not an option.
  EXPECT_TRUE(voxelizer::ParseCommandLine({src, "-o", dir.File("m.tmodel"), "--rotate", "-90"}).Ok());
}

}  // namespace
}  // namespace voxelizer_tests
