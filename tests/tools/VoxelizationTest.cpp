// The voxelizer on small sources built in code: normalisation, the scan and its enclosure test,
// duplicates and visible faces, colours and groups, level-of-detail materials, blocks, saving.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/math/Vector.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/FaceRectangles.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/BlockOfCube.h"
#include "game/model/ColorController.h"
#include "game/model/CubeTemplate.h"
#include "game/model/ModelLoader.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"
#include "tools/VoxelizerFixture.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/VoxelizationTest.h"

namespace voxelizer_tests {
namespace {

using tessera::ColorController;
using tessera::CubeController;
using voxelizer::VoxelizerOptions;

// The fixture shares its name with the tool's component. Inside this namespace the bare name means
// the fixture, so the tests spell the component voxelizer::VoxelizationTest.
class VoxelizationTest : public VoxelizerFixture {};

// A unit box standing on the origin, cut into 4 × 4 × 4 cubes.
voxelizer::SourceMesh UnitBox(uint8_t r = 200, uint8_t g = 30, uint8_t b = 30) {
  // AddColor hands out colour indices from 0 in the order of the calls, and the last number given
  // to Box picks one of them, so the colour has to be added before the box that uses it.
  SourceBuilder s;
  s.AddColor(r, g, b);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0);
  return s.Build();
}

// A cube size of 0.25 on a source one unit wide gives four cubes a side. For UnitBox the centres
// then lie at ±0.125 and ±0.375 in x and z, and at 0.125, 0.375, 0.625 and 0.875 in y.
VoxelizerOptions Quarter() {
  VoxelizerOptions o;
  o.modelVoxelSize = 0.25f;
  return o;
}

// Positions are matched within 1e-4, far less than any cube size used here, so rounding in the
// scan does not hide a cube and a neighbour is not taken for it. The result is null when nothing
// sits at p, which callers check before using it.
CubeController* CubeAt(const std::vector<CubeController*>& cubes, const glm::vec3& p) {
  for (CubeController* c : cubes)
    if (glm::distance(c->GetTransform().Position(), p) < 1e-4f) return c;
  return nullptr;
}

// The longest side of the source sets the scale: 2 units wide gives a factor of 1/2. The cube size
// is given in the source's units and shrinks with it, 0.1 × 0.5 = 0.05, and the bounds halve from
// (-1, 0, -0.5)…(1, 1, 0.5) to (-0.5, 0, -0.25)…(0.5, 0.5, 0.25).
TEST_F(VoxelizationTest, SourceTwoWideIsScaledByHalfAndSoIsTheCubeSize) {
  SourceBuilder s;
  s.AddColor(10, 20, 30);
  s.Box({-1, 0, -0.5f}, {1, 1, 0.5f}, 0);
  VoxelizerOptions o;
  o.modelVoxelSize = 0.1f;
  const auto setup = Setup(s.Build(), o);
  Step();  // the scan runs in the tool's first frame
  EXPECT_EQ(setup.source->GetTransform().LocalScale(), glm::vec3(0.5f));
  EXPECT_FLOAT_EQ(setup.tool->cubeSize, 0.05f);
  EXPECT_TRUE(engine::ApproxEqual(setup.tool->min, {-0.5f, 0, -0.25f}));
  EXPECT_TRUE(engine::ApproxEqual(setup.tool->max, {0.5f, 0.5f, 0.25f}));
  EXPECT_FLOAT_EQ(setup.tool->sizeX, 1.0f);
  EXPECT_FLOAT_EQ(setup.tool->sizeZ, 0.5f);
}

TEST_F(VoxelizationTest, BoxBecomesItsShellOfCubesWithEdgeCubesHoldingEveryFaceThatReachedThem) {
  auto* tool = Run(UnitBox(), Quarter());
  const auto cubes = Cubes(*tool);
  EXPECT_EQ(cubes.size(), 56u);  // 4³ minus the 2³ inside
  EXPECT_EQ(tool->CubeCount(), 56u);
  // The front-right corner column is reached by the front pass first, then by the right pass.
  CubeController* corner = CubeAt(cubes, {0.375f, 0.375f, -0.375f});
  // An ASSERT is needed here, because the lines below go through the pointer.
  ASSERT_NE(corner, nullptr);
  // visibleFace keeps the face of the first pass that reached the cube, while visibleFaces lists
  // all of them in the order of the passes. At y = 0.375 the cube is in the second row from the
  // bottom, so neither the top nor the bottom pass adds a third face.
  EXPECT_EQ(corner->visibleFace, glm::vec3(0, 0, -1));
  EXPECT_EQ(corner->visibleFaces, (std::vector<glm::vec3>{{0, 0, -1}, {1, 0, 0}}));
  // The cube's first child holds one object for each visible face, named after its side: -z is
  // "back" and +x is "right". Collecting the names in a set leaves their order out of the
  // comparison.
  std::set<std::string> faces;
  for (const auto& f : corner->Owner()->GetChild(0)->Children()) faces.insert(f->Name());
  EXPECT_EQ(faces, (std::set<std::string>{"right", "back"}));
  // A cube in the middle of the front face is reached once.
  CubeController* front = CubeAt(cubes, {-0.125f, 0.375f, -0.375f});
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(front->visibleFaces.size(), 1u);
}

// One row of the table at the bottom. The name becomes the suffix of the test, so it may hold only
// letters and digits.
struct EnclosureCase {
  const char* name;
  bool cavity;        // the second surface is the far wall of a closed inner room
  bool isNormalMesh;
  bool expectCube;    // a cube behind the second surface along the front rays
};

class EnclosureTest : public VoxelizerFixture, public ::testing::WithParamInterface<EnclosureCase> {};

// Both sources put a second surface at z = 0.25, so one probe point serves every case. What
// differs is whether that surface closes off a room, and whether isNormalMesh turns the enclosure
// test's refusal into a cube.
TEST_P(EnclosureTest, SecondSurfaceOnARayGetsACubeUnlessEnclosed) {
  const EnclosureCase& c = GetParam();
  SourceBuilder s;
  s.AddColor(50, 60, 70);
  if (c.cavity) {
    // A thick-walled box whose room's walls face inward: the room's far wall is enclosed.
    s.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0);
    // The last argument turns the box's faces inward, so its wall at z = 0.25 faces the front
    // rays, which travel towards +z.
    s.Box({-0.25f, 0.25f, -0.25f}, {0.25f, 0.75f, 0.25f}, 0, true);
  } else {
    // Two separate blocks one behind the other along z.
    s.Box({-0.5f, 0, -0.5f}, {0.5f, 1, -0.25f}, 0);
    s.Box({-0.5f, 0, 0.25f}, {0.5f, 1, 0.5f}, 0);
  }
  VoxelizerOptions o = Quarter();
  // This replaces the 0.25 from Quarter. With eight cells a side the centres are at -0.5 + (i +
  // 0.5) × 0.125, so the probe below is cell 3 in x (-0.0625), cell 3 in y (0.4375) and cell 6 in
  // z (0.3125), the first cell behind the surface.
  o.modelVoxelSize = 0.125f;
  o.isNormalMesh = c.isNormalMesh;
  auto* tool = Run(s.Build(), o);
  // The second surface met by front rays through the middle lies at z = 0.25 in both sources.
  const bool found = CubeAt(Cubes(*tool), {-0.0625f, 0.4375f, 0.25f + 0.0625f}) != nullptr;
  EXPECT_EQ(found, c.expectCube);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnclosureTest,
                         ::testing::Values(EnclosureCase{"SeparateParts", false, false, true},
                                           EnclosureCase{"EnclosedRoomWall", true, false, false},
                                           EnclosureCase{"EnclosedRoomWallWithNormalMesh", true, true, true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The same cavity as in EnclosureTest, but the whole model is counted. The walls are 0.25 thick,
// which is two cubes: the shell takes the outer layer and the cubes behind the room's walls take
// the inner one. The two sets therefore do not overlap, and their numbers add up to 296 + 96 =
// 392.
TEST_F(VoxelizationTest, NormalMeshMakesACubeForEveryHitButNeverTwoAtOnePosition) {
  SourceBuilder s;
  s.AddColor(50, 60, 70);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, 0);
  s.Box({-0.25f, 0.25f, -0.25f}, {0.25f, 0.75f, 0.25f}, 0, true);
  VoxelizerOptions o;
  o.modelVoxelSize = 0.125f;
  o.isNormalMesh = true;
  auto* tool = Run(s.Build(), o);
  const auto cubes = Cubes(*tool);
  // Each pair is compared once, and the ASSERT stops at the first duplicate instead of reporting
  // every later one.
  for (size_t i = 0; i < cubes.size(); ++i)
    for (size_t j = i + 1; j < cubes.size(); ++j)
      ASSERT_FALSE(engine::ApproxEqual(cubes[i]->GetTransform().Position(), cubes[j]->GetTransform().Position()))
          << "cubes " << i << " and " << j;
  // The outer shell (8³ - 6³) and, behind each of the room's six walls, the 4 × 4 cubes that the
  // rays crossing the room put there.
  EXPECT_EQ(cubes.size(), 296u + 6u * 16u);
}

TEST_F(VoxelizationTest, ThreeColoursMakeThreeGroupsInOrderOfDiscoveryWithCubesInOrderFound) {
  SourceBuilder s;
  s.AddColor(255, 0, 0);
  s.AddColor(0, 255, 0);
  s.AddColor(0, 0, 255);
  s.Box({-0.5f, 0.5f, -0.5f}, {0.5f, 1, 0.5f}, 0);  // top slab: met first (top row first)
  s.Box({-0.5f, 0.25f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 0.25f, 0.5f}, 2);
  VoxelizerOptions o = Quarter();
  auto* tool = Run(s.Build(), o);
  // This must hold before the loop, which takes children 0 to 2 for groups, and before the plate
  // is looked up as child 3.
  ASSERT_EQ(tool->parent->ChildCount(), 4u);  // three groups and the plate
  const char* names[] = {"color", "color1", "color2"};
  const engine::Color expected[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const auto shared = tessera::SharedMaterials::Current();
  for (int g = 0; g < 3; ++g) {
    engine::SceneObject* group = tool->parent->GetChild(static_cast<size_t>(g));
    auto* controller = group->GetComponent<ColorController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(group->Name(), names[g]);
    EXPECT_EQ(controller->colorIndex, g);
    EXPECT_EQ(controller->originalColor, expected[g]);
    EXPECT_EQ(tool->colors[static_cast<size_t>(g)].thisMaterial, shared.Number(g));
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(controller->listCubeRemains.empty());
    // Cube i of the list must also be child i of its group. The group's other children, such as
    // the level-of-detail object, therefore have to come after the cubes.
    for (size_t i = 0; i < controller->listCubeRemains.size(); ++i) {
      EXPECT_EQ(controller->listCubeRemains[i]->Owner(), group->GetChild(i)) << names[g] << " cube " << i;
      EXPECT_EQ(controller->listCubeRemains[i]->colorIndex, g);
    }
    EXPECT_EQ(group->Find(ColorController::LOD_OBJECT)->GetComponent<engine::MeshRenderer>()->SharedMaterial(),
              shared.Lod());
  }
  EXPECT_EQ(tool->parent->GetChild(3)->GetComponent<ColorController>(), nullptr);
}

TEST_F(VoxelizationTest, MoreColoursThanNumberMaterialsStillGiveEachGroupItsOwnIndexAndMaterial) {
  SourceBuilder s;
  for (int i = 0; i < 3; ++i) s.AddColor(static_cast<uint8_t>(40 * i), 100, 100);
  for (int i = 0; i < 3; ++i) s.Box({-0.5f, 0.25f * i, -0.5f}, {0.5f, 0.25f * (i + 1), 0.5f}, i);
  const auto setup = Setup(s.Build(), Quarter());
  // The list is cut to one material between Setup and the run, which is why this test does not use
  // Run. Groups 1 and 2 have no entry of their own in it and must still end up with distinct
  // materials.
  setup.tool->numberMaterial = {tessera::SharedMaterials::Current().Number(0)};
  ASSERT_TRUE(voxelizer::RunVoxelizer(*engine, setup).Ok());
  ASSERT_EQ(setup.tool->colors.size(), 3u);
  // Comparing addresses counts distinct material objects: two groups sharing one material would
  // leave fewer than three entries.
  std::set<engine::Material*> materials;
  for (size_t g = 0; g < 3; ++g) {
    EXPECT_EQ(setup.tool->parent->GetChild(g)->GetComponent<ColorController>()->colorIndex, static_cast<int>(g));
    materials.insert(setup.tool->colors[g].thisMaterial.get());
  }
  EXPECT_EQ(materials.size(), 3u);
  EXPECT_EQ(setup.tool->colorCount, 3);
}

TEST_F(VoxelizationTest, ColoursDifferingOnlyInAlphaAreTwoGroups) {
  SourceBuilder s;
  s.AddColor(255, 0, 0, 255);
  s.AddColor(255, 0, 0, 128);
  s.Box({-0.5f, 0.5f, -0.5f}, {0.5f, 1, 0.5f}, 0);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, 1);
  auto* tool = Run(s.Build(), Quarter());
  ASSERT_EQ(tool->colors.size(), 2u);
  // Colour 1 is the lower box, found second because the scan starts at the top row. Its red, green
  // and blue equal those of group 0, so a key without alpha would have merged the two.
  EXPECT_EQ(voxelizer::To8Bit(tool->colors[1].thisColor), (std::array<uint8_t, 4>{255, 0, 0, 128}));
  // Compared exactly: the alpha of the texel has to arrive as 128 / 255 with no further rounding
  // on the way.
  EXPECT_EQ(tool->colors[1].thisColor.a, 128 / 255.0f);
}

TEST_F(VoxelizationTest, AlphaCutOffDropsSeeThroughTexels) {
  SourceBuilder s;
  s.AddColor(255, 0, 0, 255);
  s.AddColor(0, 0, 255, 20);
  s.Box({-0.5f, 0.5f, -0.5f}, {0.5f, 1, 0.5f}, 0);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, 1);
  VoxelizerOptions o = Quarter();
  // The lower box has an alpha of 20 / 255, about 0.08, which is below the cutoff, so its texels
  // make no cubes and no second group appears.
  o.alphaCutoff = 0.5f;
  auto* tool = Run(s.Build(), o);
  ASSERT_EQ(tool->colors.size(), 1u);
  for (CubeController* c : Cubes(*tool)) EXPECT_EQ(c->color, engine::Color::Red());
}

TEST_F(VoxelizationTest, UntexturedMaterialsGiveTheirColourAndTexturesWin) {
  SourceBuilder s;
  s.AddColor(10, 200, 30);
  s.AddColor(90, 20, 240);
  s.Box({-0.5f, 0.5f, -0.5f}, {0.5f, 1, 0.5f}, 0);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 0.5f, 0.5f}, 1);
  // Build(false) leaves the textures out, so the colour of material 0 can come only from the
  // material itself.
  voxelizer::SourceMesh mixed = s.Build(false);
  // Material 1 gets a texture of another colour: the texture is what counts.
  engine::Image image(1, 1, 4);
  image.SetPixelBytes(0, 0, {250, 250, 0, 255});
  mixed.materials[1].texture = std::make_shared<engine::Texture>(image);
  auto* tool = Run(mixed, Quarter());
  ASSERT_EQ(tool->colors.size(), 2u);
  EXPECT_EQ(voxelizer::To8Bit(tool->colors[0].thisColor), (std::array<uint8_t, 4>{10, 200, 30, 255}));
  EXPECT_EQ(voxelizer::To8Bit(tool->colors[1].thisColor), (std::array<uint8_t, 4>{250, 250, 0, 255}));
}

TEST_F(VoxelizationTest, MaxColoursReducesTheGroupsToAPalette) {
  SourceBuilder s;
  // Eight shades of red over the top half and eight of blue below.
  for (int i = 0; i < 8; ++i) s.AddColor(static_cast<uint8_t>(200 + 5 * i), 20, 20);
  for (int i = 0; i < 8; ++i) s.AddColor(20, 20, static_cast<uint8_t>(200 + 5 * i));
  // Each colour fills an upright strip 1/16 wide over the full height. Strip 0 starts at x = -0.5,
  // and strip 8, the first blue one, starts at x = 0.
  for (int i = 0; i < 16; ++i) s.Box({-0.5f + i / 16.0f, 0, -0.5f}, {-0.5f + (i + 1) / 16.0f, 1, 0.5f}, i);
  VoxelizerOptions all = Quarter();
  // One cube is exactly as wide as a strip, so a column of cubes takes its colour from a single
  // strip.
  all.modelVoxelSize = 1 / 16.0f;
  VoxelizerOptions two = all;
  two.maxColors = 2;
  auto* everything = Run(s.Build(), all);
  // Shows that the source yields more than two groups when unrestricted, so the count of two
  // further down is the work of maxColors. The pointer must not be used after Discard.
  EXPECT_GT(everything->colors.size(), 2u);
  Discard(everything);  // its cubes' colliders would stand in the next scan's way
  auto* tool = Run(s.Build(), two);
  EXPECT_EQ(tool->Palette().size(), 2u);
  ASSERT_EQ(tool->colors.size(), 2u);
  EXPECT_GT(tool->colors[0].thisColor.r, 0.7f);  // the reds, met first from the left
  EXPECT_GT(tool->colors[1].thisColor.b, 0.7f);
}

TEST_F(VoxelizationTest, TwoLodMaterialsOverThreeGroupsAreHandedOutAsZeroOneOne) {
  SourceBuilder s;
  for (int i = 0; i < 3; ++i) s.AddColor(static_cast<uint8_t>(60 * i), 90, 90);
  for (int i = 0; i < 3; ++i) s.Box({-0.5f, 0.25f * i, -0.5f}, {0.5f, 0.25f * (i + 1), 0.5f}, i);
  const auto setup = Setup(s.Build(), Quarter());
  auto first = std::make_shared<engine::Material>("lod0");
  auto second = std::make_shared<engine::Material>("lod1");
  // The tool gives out these materials in order and stays on the last one when they run out: group
  // 0 gets lod0, group 1 gets lod1, and group 2 gets lod1 again. The list has to be set after
  // Setup and before the run.
  setup.tool->lODMaterial = {first, second};
  ASSERT_TRUE(voxelizer::RunVoxelizer(*engine, setup).Ok());
  std::vector<engine::Material*> used;
  for (size_t g = 0; g < 3; ++g)
    used.push_back(setup.tool->parent->GetChild(g)
                       ->Find(ColorController::LOD_OBJECT)
                       ->GetComponent<engine::MeshRenderer>()
                       ->SharedMaterial()
                       .get());
  // Groups are found top row first: colour 2 (top slab) is group 0.
  EXPECT_EQ(used, (std::vector<engine::Material*>{first.get(), second.get(), second.get()}));
  // The index stops at 1, the last valid position in the list of two, although a third group
  // followed.
  EXPECT_EQ(setup.tool->currentLODMaterialIndex, 1);
}

TEST_F(VoxelizationTest, FinishedGroupHasItsMeshesLevelsAndInvisibleTouchableCubes) {
  auto* tool = Run(UnitBox(), Quarter());
  engine::SceneObject* group = tool->parent->GetChild(0);
  auto* lod = group->GetComponent<engine::LODGroup>();
  ASSERT_NE(lod, nullptr);
  // The levels are indexed below, so their number is asserted first.
  ASSERT_EQ(lod->GetLODs().size(), 3u);
  EXPECT_FLOAT_EQ(lod->GetLODs()[1].screenRelativeTransitionHeight, 0.0001f);
  EXPECT_FLOAT_EQ(lod->GetLODs()[2].screenRelativeTransitionHeight, 0.0f);
  // The nearest level draws the LOD_OBJECT_ORG object and the farthest draws LOD_OBJECT. The
  // renderer on the group itself is off, although its mesh filter holds the full mesh.
  EXPECT_EQ(lod->GetLODs()[0].renderers[0]->Owner()->Name(), ColorController::LOD_OBJECT_ORG);
  EXPECT_EQ(lod->GetLODs()[2].renderers[0]->Owner()->Name(), ColorController::LOD_OBJECT);
  EXPECT_FALSE(group->GetComponent<engine::MeshRenderer>()->Enabled());
  // One quad (two triangles) per visible face: the box's 6 sides of 4 × 4 faces.
  EXPECT_EQ(group->GetComponent<engine::MeshFilter>()->SharedMesh()->TriangleCount(), 6u * 16u * 2u);
  // In a finished model the cubes are not drawn one by one: the body renderer is off and the
  // object holding the faces is inactive. The collider stays, so a cube can still be hit, and each
  // cube knows its block.
  for (CubeController* cube : Cubes(*tool)) {
    EXPECT_NE(cube->Owner()->GetComponent<engine::BoxCollider>(), nullptr);
    EXPECT_FALSE(cube->BodyRenderer()->Enabled());
    EXPECT_FALSE(cube->Owner()->GetChild(0)->ActiveSelf());
    EXPECT_TRUE(cube->currentBlockObject);
  }
  // One block: the whole shell touches.
  EXPECT_EQ(tool->blockCount, 1);
  // The source object is hidden once the model is built, or it would be drawn in the same place as
  // the cubes.
  EXPECT_FALSE(tool->objectVoxelization->ActiveSelf());
  // The plate covers 120 % of the footprint.
  engine::SceneObject* plate = tool->parent->GetChild(tool->parent->ChildCount() - 1);
  // The footprint of the unit box is 1 × 1, so the plate is scaled to 1.2 in x and z, while its
  // height keeps a scale of 1.
  EXPECT_TRUE(engine::ApproxEqual(plate->GetTransform().LocalScale(), {1.2f, 1, 1.2f}));
}

// --- Blocks --------------------------------------------------------------------------------

class BlockTest : public VoxelizerFixture {
 protected:
  // Block tests skip the scan. They use a tool with no source and a cube size of 1, and place
  // cubes by hand on whole coordinates, so cubes whose coordinates differ by at most 1 on every
  // axis touch.
  void SetUp() override {
    tool = scene().CreateObject("Voxelizer")->AddComponent<voxelizer::VoxelizationTest>();
    tool->cubeSize = 1;
  }
  // Makes a cube with its collider and controller but no block yet. AddToBlock assigns the block,
  // and colorIndex limits which neighbours the cube can join.
  CubeController* Cube(const glm::vec3& p, int colorIndex = 0) {
    engine::SceneObject* o = scene().CreateObject("cube");
    o->GetTransform().SetPosition(p);
    o->AddComponent<engine::BoxCollider>();
    auto* c = o->AddComponent<CubeController>();
    c->colorIndex = colorIndex;
    return c;
  }
  voxelizer::VoxelizationTest* tool = nullptr;
  // The working list that each AddToBlock call receives: it gains an entry when a cube starts a
  // block and loses one when two blocks merge. Its size has to agree with the tool's blockCount.
  std::vector<engine::Ref<tessera::BlockOfCube>> blocks;
};

TEST_F(BlockTest, RunsJoinedOnlyAtACornerFormOneBlock) {
  // From (1, 0, 0) to (2, 1, 1) every coordinate differs by 1, so the two runs share a single
  // corner point. That is enough to make them one block.
  std::vector<CubeController*> cubes = {Cube({0, 0, 0}), Cube({1, 0, 0}), Cube({2, 1, 1}), Cube({3, 1, 1})};
  CubeController* other = Cube({1, 1, 0}, 1);  // touches them but has another colour
  // Cubes are added one at a time in this order. The third touches only the second, at a corner,
  // and must join its block instead of opening a new one.
  for (CubeController* c : cubes) tool->AddToBlock(c, 0, nullptr, tool->blockCount, blocks);
  tool->AddToBlock(other, 0, nullptr, tool->blockCount, blocks);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(tool->blockCount, 2);
  for (CubeController* c : cubes) EXPECT_EQ(c->currentBlockObject.Get(), blocks[0]->Owner());
  EXPECT_EQ(blocks[0]->cubeInBlock.size(), 4u);
  EXPECT_EQ(other->currentBlockObject.Get(), blocks[1]->Owner());
}

TEST_F(BlockTest, CubeTouchingTwoBlocksMergesThemAndLowersTheCount) {
  // The two cubes are two units apart with an empty cell between them, so each opens its own block
  // until the bridge at x = 1 touches both.
  CubeController* left = Cube({0, 0, 0});
  CubeController* right = Cube({2, 0, 0});
  tool->AddToBlock(left, 0, nullptr, tool->blockCount, blocks);
  tool->AddToBlock(right, 0, nullptr, tool->blockCount, blocks);
  ASSERT_EQ(tool->blockCount, 2);
  // Taken before the merge, because right->currentBlockObject points to the surviving block
  // afterwards. The Ref turns false once its object is gone, which the last check relies on.
  engine::Ref<engine::SceneObject> merged = right->currentBlockObject;
  CubeController* bridge = Cube({1, 0, 0});
  tool->AddToBlock(bridge, 0, nullptr, tool->blockCount, blocks);
  EXPECT_EQ(tool->blockCount, 1);
  ASSERT_EQ(blocks.size(), 1u);
  for (CubeController* c : {left, right, bridge}) EXPECT_EQ(c->currentBlockObject.Get(), blocks[0]->Owner());
  EXPECT_EQ(blocks[0]->cubeInBlock.size(), 3u);
  // Destruction waits for the end of the frame, so the handle can be tested only after a step.
  Step();
  EXPECT_FALSE(merged);  // the absorbed block is destroyed at the end of the frame
}

// --- Duplicates: spatial hash against the linear search --------------------------------------

TEST_F(VoxelizationTest, SpatialHashAndLinearSearchBuildTheSameModel) {
  // An upright box, whose edge cubes are met by two passes each, under a tilted one, whose cubes
  // from different passes lie close together without being equal.
  SourceBuilder s;
  s.AddColor(200, 100, 50);
  s.AddColor(50, 100, 200);
  s.Box({-0.5f, 0, -0.5f}, {0.5f, 0.6f, 0.5f}, 0);
  s.Box({-0.3f, 0.6f, -0.3f}, {0.3f, 1, 0.3f}, 1);
  voxelizer::SourceMesh source = s.Build();
  std::vector<glm::vec3> positions = source.mesh->Positions();
  // Only the top corners of the upper box move, since its lower ones lie at y = 0.6 exactly and
  // stay on the box below. The corner (0.3, 1, 0.3) becomes (0.34, 1, 0.285): x gains 0.1 × 0.4
  // and z loses 0.05 × 0.3, taken from the old x.
  for (glm::vec3& p : positions)
    if (p.y > 0.6f) p = glm::vec3(p.x + 0.1f * (p.y - 0.6f), p.y, p.z - 0.05f * p.x);
  source.mesh->SetPositions(positions);

  // Runs the same source with one of the two searches and returns the model as an asset along with
  // the number of visible faces. Everything has to be read before Discard, which removes the cubes
  // and lets the next scan start in an empty scene.
  auto run = [&](bool linear) {
    VoxelizerOptions o;
    o.modelVoxelSize = 0.05f;
    o.linearDuplicateSearch = linear;
    auto* tool = Run(source, o);
    auto asset = tool->PrepareSave();
    // An EXPECT and not an ASSERT, because the lambda returns a value and the fatal macros work
    // only in functions returning void. After a failure an empty asset is returned, and the cube
    // count below then fails as well.
    EXPECT_TRUE(asset.Ok()) << (asset.Ok() ? "" : asset.ErrorMessage());
    size_t faces = 0;
    for (CubeController* c : Cubes(*tool)) faces += c->visibleFaces.size();
    Discard(tool);
    return std::make_pair(asset.Ok() ? *asset : tessera::ModelAsset{}, faces);
  };
  const auto hashed = run(false);
  const auto linear = run(true);
  EXPECT_GT(hashed.first.CubeCount(), 500u);
  // Each cube has at least one face, so a sum above the number of cubes means that some duplicates
  // were found and merged. Without them the two searches would agree trivially.
  EXPECT_GT(hashed.second, hashed.first.CubeCount());  // some cubes were reached twice
  EXPECT_EQ(hashed.second, linear.second);
  EXPECT_TRUE(hashed.first == linear.first);
}

// --- The voxel grid ------------------------------------------------------------------------------

// A box turned about two axes: every surface is a staircase of cubes reached from several sides.
voxelizer::SourceMesh TurnedBox() {
  SourceBuilder s;
  s.AddColor(180, 120, 60);
  s.AddColor(60, 120, 180);
  s.Box({-0.3f, 0.2f, -0.3f}, {0.3f, 0.8f, 0.3f}, 0);
  s.Box({-0.1f, 0.8f, -0.1f}, {0.1f, 0.95f, 0.1f}, 1);  // a second colour on top
  voxelizer::SourceMesh source = s.Build();
  // The rotation is 35 degrees about a slanted axis, which glm::rotate normalises, so its length
  // does not matter.
  const glm::mat3 turn = glm::mat3(glm::rotate(glm::mat4(1.0f), glm::radians(35.0f), glm::vec3(0.3f, 1, 0.2f)));
  std::vector<glm::vec3> positions = source.mesh->Positions();
  // Each point is moved so that the centre (0, 0.5, 0) lies at the origin, turned there and moved
  // back. The box thus turns in place and does not swing round the origin.
  for (glm::vec3& p : positions) p = turn * (p - glm::vec3(0, 0.5f, 0)) + glm::vec3(0, 0.5f, 0);
  source.mesh->SetPositions(positions);
  return source;
}

// Every face of every cube whose neighbouring cell holds no cube, by the cube's position.
size_t MissingOpenFaces(const std::vector<CubeController*>& cubes, const voxelizer::VoxelizationTest& tool) {
  // The occupied cells are gathered completely before any face is judged, since a neighbour may
  // come later in the list than the cube being checked.
  std::set<std::array<int, 3>> cells;
  const auto cellOf = [&](const glm::vec3& p) {
    // The centre of cell i lies at min + (i + 0.5) × cubeSize, and this inverts it. With min.x =
    // -0.5 and a size of 0.25, the centre -0.375 gives 0.125 / 0.25 - 0.5 = 0. Rounding puts cubes
    // that are off the grid into the nearest cell, so plain runs can be measured too.
    const glm::vec3 c = glm::round((p - tool.min) / tool.cubeSize - 0.5f);
    return std::array<int, 3>{static_cast<int>(c.x), static_cast<int>(c.y), static_cast<int>(c.z)};
  };
  for (CubeController* c : cubes) cells.insert(cellOf(c->GetTransform().Position()));
  size_t missing = 0;
  for (CubeController* c : cubes) {
    const auto cell = cellOf(c->GetTransform().Position());
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
      const glm::vec3 d = tessera::CubeTemplate::FaceDirection(f);
      const std::array<int, 3> next = {cell[0] + static_cast<int>(d.x), cell[1] + static_cast<int>(d.y),
                                       cell[2] + static_cast<int>(d.z)};
      // A face against an occupied cell cannot be seen and is not asked for. A neighbouring cell
      // inside a hollow counts as empty, so the faces around a sealed hollow are required as well.
      if (cells.contains(next)) continue;
      if (std::find(c->visibleFaces.begin(), c->visibleFaces.end(), d) == c->visibleFaces.end()) ++missing;
    }
  }
  return missing;
}

TEST_F(VoxelizationTest, GridPutsOneCubePerCellAndClosesTheSurface) {
  VoxelizerOptions plain;
  plain.modelVoxelSize = 0.05f;
  auto* before = Run(TurnedBox(), plain);
  // The fault the option mends: without it, staircase steps lack the faces that border empty space.
  EXPECT_GT(MissingOpenFaces(Cubes(*before), *before), 0u);
  // Kept as a number, because Discard takes the model away before the second run.
  const size_t plainCubes = before->CubeCount();
  Discard(before);

  // Copied from the plain options, so the two runs differ in snapToGrid alone.
  VoxelizerOptions grid = plain;
  grid.snapToGrid = true;
  auto* tool = Run(TurnedBox(), grid);
  const auto cubes = Cubes(*tool);
  ASSERT_GT(cubes.size(), 300u);
  EXPECT_LE(cubes.size(), plainCubes);  // cubes met from several sides merge
  std::set<std::array<long, 3>> seen;
  size_t faces = 0;
  for (CubeController* c : cubes) {
    // The cube's cell index as a fraction; on the grid it is whole in all three axes, apart from
    // rounding of up to 1e-3.
    const glm::vec3 g = (c->GetTransform().Position() - tool->min) / tool->cubeSize - 0.5f;
    ASSERT_LT(glm::length(g - glm::round(g)), 1e-3f) << "off the grid: " << g.x << " " << g.y << " " << g.z;
    EXPECT_TRUE(seen.insert({std::lround(g.x), std::lround(g.y), std::lround(g.z)}).second) << "two cubes in a cell";
    ASSERT_FALSE(c->visibleFaces.empty());
    EXPECT_EQ(c->visibleFaces.front(), c->visibleFace);
    // Stored as arrays because a set needs an ordering and glm::vec3 has no operator<.
    std::set<std::array<float, 3>> distinct;
    for (const glm::vec3& v : c->visibleFaces) distinct.insert({v.x, v.y, v.z});
    EXPECT_EQ(distinct.size(), c->visibleFaces.size()) << "a face listed twice";
    faces += c->visibleFaces.size();
  }
  EXPECT_EQ(MissingOpenFaces(cubes, *tool), 0u);

  // The group meshes hold exactly those faces (a quad each), and blocks take in every cube.
  size_t triangles = 0;
  for (size_t g = 0; g < tool->colors.size(); ++g)
    triangles += tool->parent->GetChild(g)->GetComponent<engine::MeshFilter>()->SharedMesh()->TriangleCount();
  // Two triangles per quad: a missing or doubled face in any group mesh breaks the equality, even
  // when the cubes' own lists are right.
  EXPECT_EQ(triangles, faces * 2);
  for (CubeController* c : cubes) {
    ASSERT_TRUE(c->currentBlockObject);
    // The block object hangs under the same colour group as the cube, so a block does not reach
    // across colours.
    EXPECT_EQ(c->currentBlockObject->Parent(), c->Owner()->Parent());
  }
  EXPECT_EQ(tool->blockCount, 2);  // one solid piece per colour
}

TEST_F(VoxelizationTest, GridOnAnAlignedBoxKeepsItsCubesAndAddsTheFacesOfItsHollow) {
  VoxelizerOptions o = Quarter();
  // The only change from the plain run of the same box, which also gives 56 cubes. There the rays
  // reach just the outside, so 96 faces are found; the grid adds those that look into the hollow,
  // 6 sides of 2 × 2.
  o.snapToGrid = true;
  auto* tool = Run(UnitBox(), o);
  const auto cubes = Cubes(*tool);
  EXPECT_EQ(cubes.size(), 56u);
  size_t faces = 0;
  for (CubeController* c : cubes) faces += c->visibleFaces.size();
  // The 96 outer faces and the 24 around the empty 2 × 2 × 2 inside.
  EXPECT_EQ(faces, 96u + 24u);
  CubeController* corner = CubeAt(cubes, {0.375f, 0.375f, -0.375f});
  ASSERT_NE(corner, nullptr);
  // Filling in open faces must not change which one comes first: the face found by the front pass
  // stays the main one.
  EXPECT_EQ(corner->visibleFace, glm::vec3(0, 0, -1));
  EXPECT_EQ(std::set<std::string>({"right", "back"}), [&] {
    std::set<std::string> names;
    for (const auto& f : corner->Owner()->GetChild(0)->Children()) names.insert(f->Name());
    return names;
  }());
  EXPECT_EQ(tool->blockCount, 1);
}

TEST_F(VoxelizationTest, GridOptionIsOffByDefaultAndParsedFromTheCommandLine) {
  EXPECT_FALSE(VoxelizerOptions{}.snapToGrid);
  EXPECT_FALSE(Setup(UnitBox()).tool->snapToGrid);
  auto parsed = voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel", "--grid"});
  ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
  EXPECT_TRUE(parsed->voxelizer.snapToGrid);
  // Parsing alone is not enough: the option also has to travel from the parsed options through
  // Setup to the tool's own field.
  const auto setup = Setup(UnitBox(), parsed->voxelizer);
  EXPECT_TRUE(setup.tool->snapToGrid);
}

TEST_F(VoxelizationTest, DropHiddenLeavesOutSealedCubesAndRenumbersTheColoursLeft) {
  // A shell (red) sealing a small box (green) inside, and a blue box beside it met after the
  // green one by the first pass (rows run from the top down).
  SourceBuilder s;
  const int red = s.AddColor(220, 20, 20);
  const int green = s.AddColor(20, 220, 20);
  const int blue = s.AddColor(20, 20, 220);
  // The three boxes together span one unit along each axis, so the source keeps its scale and a
  // cube is 0.125 wide. The red box is four cubes deep in x, which leaves room for the green one
  // behind its walls.
  s.Box({-0.5f, -0.5f, -0.5f}, {0.0f, 0.5f, 0.5f}, red);
  s.Box({-0.3125f, -0.0625f, -0.0625f}, {-0.1875f, 0.0625f, 0.0625f}, green);
  s.Box({0.25f, -0.5f, -0.125f}, {0.5f, -0.25f, 0.125f}, blue);
  VoxelizerOptions o;
  o.modelVoxelSize = 0.125f;
  o.isNormalMesh = true;  // every surface hit makes a cube, the sealed one too
  o.snapToGrid = true;

  // A step of one in an 8-bit channel is about 0.004, so 0.01 lets two steps of rounding pass
  // while the three colours stay far apart. Alpha is not compared.
  const auto near = [](const engine::Color& a, const engine::Color& b) {
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f;
  };
  auto* kept = Run(s.Build(), o);
  ASSERT_EQ(kept->colors.size(), 3u);
  EXPECT_TRUE(near(kept->colors[1].thisColor, engine::FromRGBA8(20, 220, 20, 255)));
  // Counted while the cubes still exist; the second run has to come out below this number.
  const size_t allCubes = Cubes(*kept).size();
  Discard(kept);

  o.dropHidden = true;
  o.buildInScene = true;  // the objects are looked at below (GridModelTest holds both builds equal)
  auto* tool = Run(s.Build(), o);
  // Green was group 1 and loses all its cubes, so its group goes and blue moves from index 2 to 1.
  // The names, the controllers' indices and the tool's colour list must all follow.
  ASSERT_EQ(tool->colors.size(), 2u);
  EXPECT_EQ(tool->CubeCount(), Cubes(*tool).size());
  EXPECT_LT(Cubes(*tool).size(), allCubes);
  const engine::Color colours[] = {engine::FromRGBA8(220, 20, 20, 255), engine::FromRGBA8(20, 20, 220, 255)};
  for (size_t g = 0; g < 2; ++g) {
    engine::SceneObject* group = tool->parent->GetChild(g);
    EXPECT_EQ(group->Name(), g == 0 ? "color" : "color1");
    EXPECT_EQ(group->GetComponent<tessera::ColorController>()->colorIndex, static_cast<int>(g));
    EXPECT_TRUE(near(tool->colors[g].thisColor, colours[g])) << g;
  }
  for (CubeController* c : Cubes(*tool)) {
    EXPECT_FALSE(near(c->color, engine::FromRGBA8(20, 220, 20, 255))) << "a sealed cube was kept";
    // The cube's own copy of the index has to be renumbered together with its group, or a blue
    // cube would still say 2.
    EXPECT_EQ(c->colorIndex, c->Owner()->Parent()->GetComponent<tessera::ColorController>()->colorIndex);
    ASSERT_FALSE(c->visibleFaces.empty());
    EXPECT_EQ(c->visibleFaces.front(), c->visibleFace);
  }

  EXPECT_FALSE(voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel", "--drop-hidden"}).Ok()) << "needs --grid";
  auto parsed = voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel", "--grid", "--drop-hidden"});
  ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
  EXPECT_TRUE(parsed->voxelizer.dropHidden);
}

// --- Saving ------------------------------------------------------------------------------------

TEST_F(VoxelizationTest, SavedModelLoadsBackAsTheSameModel) {
  SourceBuilder s;
  s.AddColor(255, 0, 0);
  s.AddColor(0, 0, 255);
  s.Box({-0.5f, 0.5f, -0.5f}, {0.5f, 1, 0.5f}, 0);
  s.Box({-0.25f, 0, -0.25f}, {0.25f, 0.5f, 0.25f}, 1);
  VoxelizerOptions o = Quarter();
  o.modelVoxelSize = 0.125f;
  o.modelName = "Sample";
  // A path in the options makes the run save the model; it lies in the fixture's data directory.
  o.assetPath = engine::files::Join(dataDir.Path(), "Sample.tmodel");
  auto* tool = Run(s.Build(), o);
  ASSERT_TRUE(tool->Saved());

  auto saved = tessera::ModelAsset::ReadFile(o.assetPath);
  ASSERT_TRUE(saved.Ok()) << saved.ErrorMessage();
  EXPECT_EQ(saved->name, "Sample");
  EXPECT_EQ(saved->CubeCount(), tool->CubeCount());

  // Instantiating the file and capturing the result gives a second asset. If it equals the first,
  // nothing was lost in either direction.
  engine::SceneObject* loaded = tessera::ModelLoader::Instantiate(scene(), *saved);
  auto again = tessera::ModelLoader::Capture(*loaded);
  ASSERT_TRUE(again.Ok()) << again.ErrorMessage();
  EXPECT_TRUE(*again == *saved);

  // The loaded subtree matches what the tool built: cubes, faces, blocks and meshes.
  ASSERT_EQ(loaded->ChildCount(), tool->parent->ChildCount());
  // The last child is the plate, which has no cubes and is left out. Writing g + 1 < count also
  // avoids the wrap-around that count - 1 would have at zero.
  for (size_t g = 0; g + 1 < loaded->ChildCount(); ++g) {
    engine::SceneObject* built = tool->parent->GetChild(g);
    engine::SceneObject* back = loaded->GetChild(g);
    ASSERT_EQ(back->ChildCount(), built->ChildCount()) << "group " << g;
    // The loader draws the tool's faces side by side as rectangles.
    EXPECT_EQ(back->GetComponent<engine::MeshFilter>()->SharedMesh()->Positions(),
              engine::MergeFaceRectangles(*built->GetComponent<engine::MeshFilter>()->SharedMesh())
                  .mesh->Positions());
    // The children include level-of-detail and block objects besides the cubes. Names are compared
    // for all of them, cube data only where a controller exists, and the ASSERT makes sure that
    // both sides have one or neither does.
    for (size_t i = 0; i < built->ChildCount(); ++i) {
      EXPECT_EQ(back->GetChild(i)->Name(), built->GetChild(i)->Name());
      auto* a = built->GetChild(i)->GetComponent<CubeController>();
      auto* b = back->GetChild(i)->GetComponent<CubeController>();
      ASSERT_EQ(a == nullptr, b == nullptr);
      if (!a) continue;
      EXPECT_EQ(b->GetTransform().Position(), a->GetTransform().Position());
      EXPECT_EQ(b->visibleFaces, a->visibleFaces);
      EXPECT_EQ(b->color, a->color);
      // The two trees hold different block objects, so pointers cannot be compared. The block's
      // place among its siblings identifies it in both.
      EXPECT_EQ(b->currentBlockObject->SiblingIndex(), a->currentBlockObject->SiblingIndex());
    }
  }
}

// The whole set-up of a model (its batch waits) stays within a few seconds whatever its size,
// while a model the old pace already sets up quickly keeps it.
TEST(SetupPaceTest, BigModelsGetShorterWaitsAndBiggerBatchesSmallOnesKeepTheirPace) {
  using voxelizer::VoxelizationTest;
  // The pace is worked out from the child counts of the groups alone by static functions, so this
  // test needs neither a scene nor an engine.
  struct Case {
    std::vector<size_t> childCounts;
    int batch;  // expected cubes per batch
  };
  // In these cases the expected batch is 200 times a power of two: 400 is 2 ×, 3200 is 16 × and
  // 25600 is 128 ×. The division 20000 / 12 is in whole numbers, so those groups have 1666 cubes
  // each, 19 992 in all.
  const std::vector<Case> cases{
      {{10, 200, 450, 0}, 200},                       // 7 batches: 0.7 s as before
      {std::vector<size_t>(12, 560), 200},            // shipped size, 37 batches
      {std::vector<size_t>(12, 20000 / 12), 400},     // 20 000 cubes
      {std::vector<size_t>(16, 150000 / 16), 3200},   // 150 000 cubes
      {std::vector<size_t>{1'000'000, 3, 0}, 25600},  // one huge group
  };
  for (const Case& c : cases) {
    const auto pace = VoxelizationTest::PaceSetup(c.childCounts);
    const double seconds = static_cast<double>(VoxelizationTest::SetupBatches(
                               c.childCounts, pace.numberOfCubeEachSetting)) *
                           pace.delayTime;
    EXPECT_EQ(pace.numberOfCubeEachSetting, c.batch) << c.childCounts.size() << " groups";
    // The total is the number of batches times the wait. The small allowance covers the rounding
    // of a float delay multiplied over many batches.
    EXPECT_LE(seconds, VoxelizationTest::SETUP_SECONDS + 1e-4) << c.childCounts.size() << " groups";
    EXPECT_LE(pace.delayTime, VoxelizationTest::SETUP_DELAY);
    EXPECT_GE(pace.delayTime, VoxelizationTest::MIN_SETUP_DELAY - 1e-6f)
        << "never more than a batch a frame";
  }
  EXPECT_FLOAT_EQ(VoxelizationTest::PaceSetup({10, 200, 450, 0}).delayTime,
                  VoxelizationTest::SETUP_DELAY);
}

TEST_F(VoxelizationTest, SavedModelCarriesItsSetupPaceOrTheOneAskedFor) {
  // A negative delay means that none was asked for, so the tool chooses its own. Zero is a real
  // request and must not be mistaken for a missing one.
  for (const float asked : {-1.0f, 0.1f, 0.0f}) {
    VoxelizerOptions o = Quarter();
    o.assetPath = engine::files::Join(dataDir.Path(), "Paced.tmodel");
    o.setupDelay = asked;
    auto* tool = Run(UnitBox(), o);
    ASSERT_TRUE(tool->Saved()) << tool->SaveError();
    auto saved = tessera::ModelAsset::ReadFile(o.assetPath);
    ASSERT_TRUE(saved.Ok()) << saved.ErrorMessage();
    EXPECT_EQ(saved->numberOfCubeEachSetting, voxelizer::VoxelizationTest::SETUP_BATCH);
    // A box of a few dozen cubes: the default pace fits, so paced and asked-for 0.1 agree.
    EXPECT_FLOAT_EQ(saved->delayTime, asked < 0 ? voxelizer::VoxelizationTest::SETUP_DELAY : asked)
        << asked;
    // The finished model and the tool are separate objects, so both have to go. This happens at
    // once, without waiting for a frame, so the colliders are out of the way of the next round's
    // scan.
    scene().DestroyImmediate(tool->parent.Get());
    scene().DestroyImmediate(tool->Owner());
  }
  auto parsed = voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel", "--setup-delay", "0.1"});
  ASSERT_TRUE(parsed.Ok()) << parsed.ErrorMessage();
  EXPECT_FLOAT_EQ(parsed->voxelizer.setupDelay, 0.1f);
  EXPECT_LT(voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel"})->voxelizer.setupDelay,
            0.0f);
  // The parser refuses a negative value, so the mark for "not asked" can come only from leaving
  // the option out.
  EXPECT_FALSE(
      voxelizer::ParseCommandLine({"in.obj", "-o", "out.tmodel", "--setup-delay", "-1"}).Ok());
}

// --- The game around the tool ------------------------------------------------------------------

TEST_F(VoxelizationTest, GameIsSwitchedOffWhileTheToolRunsAndBackOnWhenItGoes) {
  engine::SceneObject* player = scene().CreateObject("Player");
  auto* controller = player->AddComponent<tessera::PlayerController>();
  engine::SceneObject* gallery = scene().CreateObject("CharacterSelection");
  engine::SceneObject* packScroll = scene().CreateObject("PackScroll", gallery);
  engine::SceneObject* gameplay = scene().CreateObject("GameplayUI");

  engine::SceneObject* toolObject = scene().CreateObject("Voxelizer");
  // The object is inactive while the component is added, which holds back its awakening until the
  // three references below are set. On an active object it would awake with none of them and
  // switch nothing off.
  toolObject->SetActive(false);
  auto* tool = toolObject->AddComponent<voxelizer::VoxelizationTest>();
  tool->player = player;
  tool->characterSelectionUI = gallery;
  tool->gameplayUi = gameplay;
  toolObject->SetActive(true);  // awakes now, with its references set
  // No step lies between activation and these checks: the switching off is done as the tool
  // awakes. For the gallery it is the PackScroll child whose own flag goes off.
  EXPECT_FALSE(player->ActiveSelf());
  EXPECT_FALSE(controller->Enabled());
  EXPECT_FALSE(packScroll->ActiveSelf());
  EXPECT_FALSE(gameplay->ActiveSelf());
  // Destroyed at once, so the state must be restored during the destruction itself and not in a
  // later frame.
  scene().DestroyImmediate(toolObject);
  EXPECT_TRUE(player->ActiveSelf());
  EXPECT_TRUE(controller->Enabled());
  EXPECT_TRUE(packScroll->ActiveSelf());
  EXPECT_TRUE(gameplay->ActiveSelf());
}

TEST_F(VoxelizationTest, ZeroVoxelSizeIsRefusedInsteadOfLoopingForever) {
  VoxelizerOptions o;
  o.modelVoxelSize = 0;
  const auto setup = Setup(UnitBox(), o);
  // The refusal comes in the first frame, where the scan would otherwise advance by a step of zero
  // and never reach the far side.
  Step();
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, "no cube size"));
  EXPECT_EQ(setup.tool->CubeCount(), 0u);
  // The failure has to reach the caller as well: the run reports an error and does not pass off an
  // empty model as a success.
  EXPECT_FALSE(voxelizer::RunVoxelizer(*engine, setup, 120).Ok());
}

}  // namespace
}  // namespace voxelizer_tests
