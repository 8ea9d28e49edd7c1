// The voxelizer's parts on their own (texel look-up, the position index, the importer) and the
// shipped content that the pipeline made from real models.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <set>

#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/math/Vector.h"
#include "engine/physics/MeshCollider.h"
#include "game/gallery/PackList.h"
#include "game/model/CubeTemplate.h"
#include "game/model/ModelLoader.h"
#include "support/EngineFixture.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/CubePositionIndex.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/TextureSampler.h"

namespace voxelizer_tests {
namespace {

// Expected texels for a texture 4 wide and 2 high: the whole part of each coordinate is dropped,
// the rest is scaled by the size and rounded down. So 1.3 becomes 0.3 * 4 = 1.2, column 1, and
// -0.1 wraps to 0.9 * 4 = 3.6, column 3. Exactly 1.0 lands on texel 0, not on the last one.
TEST(TextureSamplerTest, CoordinatesWrapOntoTheNearestTexel) {
  struct Case {
    glm::vec2 uv;
    glm::ivec2 texel;
  };
  for (const Case& c : {Case{{0, 0}, {0, 0}}, Case{{0.99f, 0.5f}, {3, 1}}, Case{{1.0f, 1.0f}, {0, 0}},
                        Case{{1.3f, 2.6f}, {1, 1}}, Case{{-0.1f, -0.6f}, {3, 0}}, Case{{-1.0f, 0.25f}, {0, 0}}})
    EXPECT_EQ(voxelizer::TexelOf(c.uv, 4, 2), c.texel) << c.uv.x << ", " << c.uv.y;
  // Channels are clamped to 0..1 before scaling, and 0.5 * 255 = 127.5 rounds up to 128.
  EXPECT_EQ(voxelizer::To8Bit({0.5f, 1.5f, -1.0f, 1.0f}), (std::array<uint8_t, 4>{128, 255, 0, 255}));
}

// Checks the index against a plain scan over the same centres. Where several centres equal the
// probe, the one inserted first must win, so the answer is an insertion number and not just a yes
// or no.
TEST(CubePositionIndexTest, FindsTheFirstEqualCentreExactlyAsAScanWould) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> cell(0, 20);
  // Two jittered copies of one lattice point differ by up to 4e-5 per axis, which puts pairs close
  // to the limit of equality and on both sides of a lattice plane.
  std::uniform_real_distribution<float> jitter(-2e-5f, 2e-5f);
  voxelizer::CubePositionIndex index(0.05f);
  std::vector<glm::vec3> centers;
  for (int i = 0; i < 3000; ++i) {
    // Many centres sit on a coarse lattice, so equal and nearly equal ones are common.
    glm::vec3 p = glm::floor(glm::vec3(cell(random), cell(random), cell(random))) * 0.05f;
    p += glm::vec3(jitter(random), jitter(random), jitter(random));
    centers.push_back(p);
    // Inserted in the same order as in centers, so the index's numbers and the scan's positions
    // mean the same centre.
    index.Insert(p);
  }
  int matches = 0;
  for (int q = 0; q < 3000; ++q) {
    const glm::vec3 probe = glm::floor(glm::vec3(cell(random), cell(random), cell(random))) * 0.05f +
                            glm::vec3(jitter(random), jitter(random), jitter(random));
    // -1 is the answer for a probe that equals no centre.
    int64_t expected = -1;
    for (size_t i = 0; i < centers.size(); ++i)
      if (engine::ApproxEqual(centers[i], probe)) {
        expected = static_cast<int64_t>(i);
        break;
      }
    ASSERT_EQ(index.FindFirst(probe), expected) << "probe " << q;
    matches += expected >= 0;
  }
  // Guards against an empty success: if nearly every probe missed, both sides would agree on -1
  // and the look-up of real matches would go untested.
  EXPECT_GT(matches, 10);
}

// Borrows the data folder for the model files and the scene for the ray casts from the engine
// fixture.
class ImporterTest : public testing_support::EngineFixture {};

// Mirroring x alone would turn every triangle inside out, so the importer must also reverse the
// winding. The bounds prove the first half, the rays the second.
TEST_F(ImporterTest, ObjWithMaterialsMirrorsXKeepsFacesOutwardAndLoadsItsTexture) {
  const std::string dir = dataDir.Path();
  // A right-handed box from x = 1 to 3 (all on the +x side), outward faces counter-clockwise;
  // the left half textured, the right half in a plain material colour.
  const std::string obj = R"(mtllib box.mtl
v 1 0 0
v 3 0 0
v 3 1 0
v 1 1 0
v 1 0 -1
v 3 0 -1
v 3 1 -1
v 1 1 -1
vt 0.25 0.5
vt 0.75 0.5
usemtl Painted
f 1/1 2/1 3/1
f 1/1 3/1 4/1
f 6/1 5/1 8/1
f 6/1 8/1 7/1
f 5/1 1/1 4/1
f 5/1 4/1 8/1
usemtl Plain
f 2/2 6/2 7/2
f 2/2 7/2 3/2
f 4/2 3/2 7/2
f 4/2 7/2 8/2
f 5/2 6/2 2/2
f 5/2 2/2 1/2
)";
  // Painted covers the front, the back and the x = 1 side; Plain covers the x = 3 side, the top
  // and the bottom. The rays below pick one face of each.
  ASSERT_TRUE(engine::files::WriteText(dir + "/box.obj", obj).Ok());
  ASSERT_TRUE(engine::files::WriteText(dir + "/box.mtl",
                                       "newmtl Painted\nKd 1 1 1\nmap_Kd tex.png\nnewmtl Plain\nKd 0 0.5 1\n")
                  .Ok());
  // Red fills the u range 0 to 0.5 and green the rest. Painted corners all use u = 0.25, so 0.25 *
  // 2 = 0.5 falls on texel 0 and must come out red.
  engine::Image texture(2, 1, 4);
  texture.SetPixelBytes(0, 0, {255, 0, 0, 255});
  texture.SetPixelBytes(1, 0, {0, 255, 0, 255});
  ASSERT_TRUE(engine::SavePng(texture, dir + "/tex.png").Ok());

  voxelizer::ImportOptions keepPivot;
  // Recentring would move the box over the origin and hide which side the mirroring put it on.
  keepPivot.recenter = false;
  voxelizer::ImportReport report;
  auto source = voxelizer::ImportModel(dir + "/box.obj", keepPivot, &report);
  ASSERT_TRUE(source.Ok()) << source.ErrorMessage();
  EXPECT_EQ(report.triangleCount, 12u);
  EXPECT_TRUE(report.warnings.empty());
  const engine::Bounds b = source->mesh->GetBounds();
  EXPECT_TRUE(engine::ApproxEqual(b.Min(), {-3, 0, -1}));  // mirrored onto the -x side
  EXPECT_TRUE(engine::ApproxEqual(b.Max(), {-1, 1, 0}));

  // Rays from outside meet the faces (front faces), rays from inside meet nothing.
  engine::SceneObject* o = scene().CreateObject("source");
  auto* collider = o->AddComponent<engine::MeshCollider>(source->mesh);
  // Colours are looked up by the triangle index of a hit, so the material list must follow the
  // mesh's triangle order.
  auto* surface = o->AddComponent<voxelizer::SourceSurface>(source->materials, source->triangleMaterial);
  engine::RaycastHit hit;
  // Comes down the z axis onto the front face at z = 0. With the winding left as in the file, this
  // face would look away from the ray and be missed.
  ASSERT_TRUE(collider->Raycast(engine::Ray({-2, 0.5f, 5}, {0, 0, -1}), hit));
  EXPECT_TRUE(engine::ApproxEqual(hit.point, {-2, 0.5f, 0}));
  EXPECT_EQ(voxelizer::To8Bit(surface->ColorAt(hit.triangleIndex, hit.textureCoord)),
            (std::array<uint8_t, 4>{255, 0, 0, 255}));
  // Hits the top, which is Plain and has no texture: its green of 0.5 becomes 128.
  ASSERT_TRUE(collider->Raycast(engine::Ray({-2, 5, -0.5f}, {0, -1, 0}), hit));
  EXPECT_EQ(voxelizer::To8Bit(surface->ColorAt(hit.triangleIndex, hit.textureCoord)),
            (std::array<uint8_t, 4>{0, 128, 255, 255}));
  // Starts at the box's centre, so the front face is met from behind and must not count.
  EXPECT_FALSE(collider->Raycast(engine::Ray({-2, 0.5f, -0.5f}, {0, 0, 1}), hit));

  // Recentred (the default): the pivot is the bottom centre.
  auto centred = voxelizer::ImportModel(dir + "/box.obj");
  ASSERT_TRUE(centred.Ok());
  // The mirrored box spans -3 to -1 in x and -1 to 0 in z. Its bottom centre (-2, 0, -0.5) moves
  // to the origin, which takes the minimum corner to (-1, 0, -0.5).
  EXPECT_TRUE(engine::ApproxEqual(centred->mesh->GetBounds().Min(), {-1, 0, -0.5f}));
}

// Failures come back as results that the caller can test: a missing file, an unknown axis name and
// three bytes that form no image.
TEST_F(ImporterTest, BadInputIsAnErrorNamingTheFile) {
  auto missing = voxelizer::ImportModel(dataDir.Path() + "/nothing.obj");
  ASSERT_FALSE(missing.Ok());
  EXPECT_NE(missing.ErrorMessage().find("nothing.obj"), std::string::npos);
  EXPECT_FALSE(voxelizer::ParseUpAxis("w").Ok());
  EXPECT_FALSE(voxelizer::DecodeTextureImage({1, 2, 3}, "junk.png").Ok());
}

// --- The shipped packs ------------------------------------------------------------------------

// Faces of cubes on one grid that border an empty cell joined to the outside and are not there
// (cells sealed inside the model cannot be looked into, so their faces may be left out).
size_t OpenFacesMissing(const tessera::ModelAsset& asset) {
  std::vector<const tessera::CubeAsset*> cubes;
  for (const auto& group : asset.groups)
    for (const auto& cube : group.cubes) cubes.push_back(&cube);
  if (cubes.empty()) return 0;
  // The first cube sets the grid for the rest, so the count is meaningful only if all cubes share
  // its size and lie whole steps away from it. Rounding absorbs small float errors: an offset of
  // 1.998 steps is cell 2.
  const glm::vec3 origin = cubes.front()->position;
  const float size = cubes.front()->scale;
  const auto cellOf = [&](const glm::vec3& p) { return glm::ivec3(glm::round((p - origin) / size)); };
  // glm vectors have no ordering of their own, which std::set needs; arrays compare element by
  // element.
  const auto key = [](const glm::ivec3& c) { return std::array<int, 3>{c.x, c.y, c.z}; };
  std::set<std::array<int, 3>> cells;
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const auto* c : cubes) {
    const glm::ivec3 cell = cellOf(c->position);
    cells.insert(key(cell));
    // One empty layer is kept around the model, so the fill can flow round it on every side.
    lo = glm::min(lo, cell - 1);
    hi = glm::max(hi, cell + 1);
  }
  // The low corner lies outside every cube by that margin, which makes it a sure starting point.
  // The fill then spreads through faces only, so a gap touching just at an edge or corner does not
  // let it in.
  std::set<std::array<int, 3>> outside{key(lo)};
  std::vector<glm::ivec3> stack{lo};
  while (!stack.empty()) {
    const glm::ivec3 cell = stack.back();
    stack.pop_back();
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
      const glm::ivec3 next = cell + glm::ivec3(tessera::CubeTemplate::FaceDirection(f));
      if (glm::any(glm::lessThan(next, lo)) || glm::any(glm::greaterThan(next, hi)) || cells.contains(key(next)))
        continue;
      // A cell goes on the stack only when it is new to the set; this is what ends the loop.
      if (outside.insert(key(next)).second) stack.push_back(next);
    }
  }
  size_t missing = 0;
  for (const auto* c : cubes)
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
      const glm::ivec3 next = cellOf(c->position) + glm::ivec3(tessera::CubeTemplate::FaceDirection(f));
      // Bit f of the mask stands for direction f. A lone cube has six outside neighbours, so the
      // mask 63 gives 0 missing and 62 gives 1. Empty cells the fill never reached are passed
      // over.
      if (outside.contains(key(next)) && !(c->faceMask & (1u << f))) ++missing;
    }
  return missing;
}

// Checks the content on disk, so adding or removing a pack or rebuilding a model can fail it
// without any code change.
TEST(ShippedContentTest, EveryPackModelLoadsWithAPlayablePaletteAndItsPicture) {
  const std::string assets = engine::paths::AssetsPath();
  const auto packs = tessera::LoadPackList(assets);
  ASSERT_EQ(packs.size(), 3u);
  for (const auto& pack : packs) {
    EXPECT_GE(pack.charactersInPack.size(), 4u) << pack.packName;
    for (const auto& model : pack.charactersInPack) {
      const std::string where = pack.resourcesPath + model.modelName;
      auto asset = tessera::ModelLoader::LoadAsset(where);
      ASSERT_TRUE(asset.Ok()) << asset.ErrorMessage();
      EXPECT_GE(asset->groups.size(), 8u) << where;
      EXPECT_LE(asset->groups.size(), 24u) << where;
      EXPECT_GE(asset->CubeCount(), 1000u) << where;
      EXPECT_LE(asset->CubeCount(), 20000u) << where;
      for (size_t g = 0; g < asset->groups.size(); ++g) {
        // A group's place in the list and its colour number must agree.
        EXPECT_EQ(asset->groups[g].colorIndex, static_cast<int>(g)) << where;
        // A freshly loaded model has every cube still remaining.
        EXPECT_EQ(asset->groups[g].listCubeRemains.size(), asset->groups[g].cubes.size()) << where;
      }
      EXPECT_EQ(OpenFacesMissing(*asset), 0u) << where << ": see-through cracks (build it with --grid)";
      auto picture = engine::LoadPng(engine::files::Join(assets, model.screenShot));
      ASSERT_TRUE(picture.Ok()) << picture.ErrorMessage();
      EXPECT_EQ(picture->Width(), picture->Height());
    }
  }
}

// A value may start with a single dash, as -z and -90 do, while a word with two dashes is taken as
// the next option. The model's name is the output's file name without folder and extension.
TEST(VoxelizerCommandLineTest, TakesNegativeValuesAndNamesTheModelAfterItsOutput) {
  auto parsed = voxelizer::ParseCommandLine({"bear.obj", "--up-axis", "-z", "--rotate", "-90", "-o", "out/Bear.tmodel"});
  ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
  EXPECT_EQ(parsed->source, "bear.obj");
  EXPECT_EQ(parsed->import.up, voxelizer::UpAxis::NegZ);
  EXPECT_EQ(parsed->import.yawDegrees, -90.0f);
  EXPECT_EQ(parsed->voxelizer.modelName, "Bear");
  EXPECT_EQ(parsed->voxelizer.assetPath, "out/Bear.tmodel");

  // Arguments paired with the exact message they must give, so a change of wording has to be made
  // here too.
  const std::pair<std::vector<std::string>, std::string> failures[] = {
      {{"bear.obj", "-o", "--quiet"}, "option -o needs a value (ASSET), not the option --quiet"},
      {{"bear.obj", "-o", "b.tmodel", "--up-axis", "w"}, "option --up-axis: up axis 'w' is none of y, -y, z, -z, x, -x"},
      {{"bear.obj", "cat.obj", "-o", "b.tmodel"}, "more than one source given: 'bear.obj' and 'cat.obj'"},
      {{"bear.obj"}, "no output asset given: use -o ASSET"},
      {{"-o", "b.tmodel"}, "no source model given (see --help)"},
  };
  for (const auto& [args, message] : failures) {
    auto r = voxelizer::ParseCommandLine(args);
    ASSERT_FALSE(r.Ok()) << message;
    EXPECT_EQ(r.ErrorMessage(), message);
  }
}

}  // namespace
}  // namespace voxelizer_tests
