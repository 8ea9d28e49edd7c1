// Instantiating model assets: the subtree layout the game relies on, meshes rebuilt exactly as
// the voxelizer merges them, materials shared with the painting controller, blocks by
// connectivity, capture for saving, and the shipped sample models.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "authoring/SampleModels.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/FaceRectangles.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "game/gallery/PackList.h"
#include "game/model/BlockOfCube.h"
#include "game/model/CubeTemplate.h"
#include "game/model/Model.h"
#include "game/model/ModelFixture.h"
#include "game/model/ModelLoader.h"
#include "support/EngineFixture.h"

using namespace tessera;

namespace {

// Builds models in the fixture's scene and compares the outcome with a second route to the same
// result: face objects merged by hand, a load without workers, an asset read back from the scene,
// or the bytes a builder encodes. Many tests hand an asset straight to Load; two drive ModelBuild
// step by step, and the last three work from files. Children are addressed by position, so the
// checks rest on a fixed order: groups before the ground plate, and inside a group cubes, two LOD
// objects, then blocks. FaceMerge's hold flag and the assets path are static state that a test
// must put back after changing it.
class ModelLoaderTest : public testing_support::ModelFixture {};

// Held workers are let go however a test ends, or the next build would wait for them forever.
struct HeldWorkers {
  // The flag is static and outlives the test, so a guard object clears it even when an ASSERT
  // returns early. Tests also clear it by hand part-way to let the merges finish; the destructor
  // then just writes false again.
  HeldWorkers() { FaceMerge::holdWorkersForTests = true; }
  ~HeldWorkers() { FaceMerge::holdWorkersForTests = false; }
};

// Dereferences without a null check, so the group's merge must be finished before this is called.
// The reference stays good as long as something, normally the group's own MeshFilter, still holds
// the mesh.
const engine::Mesh& GroupMesh(engine::SceneObject* root, size_t g) {
  return *root->GetChild(g)->GetComponent<engine::MeshFilter>()->SharedMesh();
}

// Compares exactly, element by element and in order, with no tolerance: the same triangles listed
// in another order count as a difference. Cell rectangles are left out, so callers that care
// compare CellRects themselves.
bool SameMesh(const engine::Mesh& a, const engine::Mesh& b) {
  return a.Positions() == b.Positions() && a.Normals() == b.Normals() && a.Uvs() == b.Uvs() &&
         a.Indices() == b.Indices();
}

}  // namespace

TEST_F(ModelLoaderTest, SubtreeHasTheLayoutThePaintingPartsRelyOn) {
  engine::SceneObject* root = Load(ModelBuilder::Grid({3, 12}));
  EXPECT_TRUE(root->CompareTag("PaintModel"));
  ASSERT_NE(root->GetComponent<Model>(), nullptr);
  ASSERT_EQ(root->ChildCount(), 3u) << "two groups and the ground plate";
  EXPECT_EQ(root->GetChild(2)->GetComponent<ColorController>(), nullptr);
  EXPECT_TRUE(Renderer(root->GetChild(2))->Enabled());

  engine::SceneObject* group = root->GetChild(1);
  EXPECT_EQ(group->Name(), "color1");
  EXPECT_EQ(Group(root, 1)->colorIndex, 1);
  // Twelve cubes at 0 to 11, the two LOD objects at 12 and 13, and one block at 14, because the
  // cubes of this slab all touch.
  ASSERT_EQ(group->ChildCount(), 12u + 2 + 1);
  EXPECT_EQ(group->GetChild(12)->Name(), "LODObject");
  EXPECT_EQ(group->GetChild(13)->Name(), "LODObjectOrg");
  EXPECT_NE(group->GetChild(14)->GetComponent<BlockOfCube>(), nullptr);
  EXPECT_FALSE(Renderer(group)->Enabled()) << "the group mesh shows only when complete";
  EXPECT_EQ(Group(root, 1)->listCubeRemains.size(), 12u);

  CubeController* cube = Cube(root, 1, 0);
  EXPECT_EQ(cube->faces.Get(), cube->Owner()->GetChild(0)) << "resolved at creation";
  EXPECT_FALSE(cube->faces->ActiveSelf());
  EXPECT_FALSE(cube->BodyRenderer()->Enabled()) << "an unpainted cube has its body renderer off";
  EXPECT_NE(cube->Owner()->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(cube->currentBlockObject.Get(), group->GetChild(14));
  // A corner cube of a one-layer slab: seen from above, below and two sides; those faces only,
  // made when first needed.
  EXPECT_EQ(cube->faces->ChildCount(), 0u);
  // Four bits are set, one for each of the four faces that BuildFaces makes just below. The mask
  // is known while the container still has no children, so asking for it must not create them.
  EXPECT_EQ(cube->FaceMask(), 0b100111);
  cube->BuildFaces();
  std::vector<std::string> faceNames;
  for (const auto& f : cube->faces->Children()) faceNames.push_back(f->Name());
  EXPECT_EQ(faceNames, (std::vector<std::string>{"top", "bottom", "left", "back"}));
  EXPECT_EQ(cube->visibleFace, glm::vec3(0, 0, -1)) << "the front pass reaches it first";
}

TEST_F(ModelLoaderTest, CubesKnowTheirPlaceInTheGroupEvenAfterTheGroupChanges) {
  engine::SceneObject* root = Load(ModelBuilder::Grid({3, 12}));
  engine::SceneObject* group = root->GetChild(1);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Cube(root, 1, i)->ChildIndex(), i);
  // The place the loader remembers is only a hint: a cube that moved still answers truly.
  CubeController* last = Cube(root, 1, 11);
  // Detaching child 0 moves each later sibling down by one. The remembered place 11 now belongs to
  // LODObject, so ChildIndex has to notice the mismatch and look again to answer 10.
  group->GetChild(0)->SetParent(nullptr, true);
  EXPECT_EQ(last->ChildIndex(), 10);
  EXPECT_EQ(last->Owner()->SiblingIndex(), 10);
}

TEST_F(ModelLoaderTest, MaterialsAreThePaintingControllersSharedOnes) {
  engine::SceneObject* root = Load(ModelBuilder::Grid({2, 2, 2}));
  ASSERT_EQ(player->numberMaterials.size(), 3u) << "made for as many colour indexes as the model needs";
  // Each group has two cubes, which puts LODObject at child 2 and LODObjectOrg at child 3. The
  // comparisons are of pointers: equal-looking copies would fail, and would also break recolouring
  // through the controller.
  for (int g = 0; g < 3; ++g) {
    const auto& number = player->numberMaterials[static_cast<size_t>(g)];
    engine::SceneObject* group = root->GetChild(static_cast<size_t>(g));
    EXPECT_EQ(Renderer(group)->SharedMaterial(), number);
    EXPECT_EQ(Renderer(group->GetChild(3))->SharedMaterial(), number) << "LODObjectOrg";
    EXPECT_EQ(Renderer(group->GetChild(2))->SharedMaterial(), player->lodMaterial) << "LODObject";
    EXPECT_EQ(Cube(root, g, 1)->BodyRenderer()->SharedMaterial(), number);
  }
  // Recolouring number material 1 recolours every renderer that draws colour 1's numbers.
  player->numberMaterials[1]->SetColor(engine::Color::Red());
  EXPECT_EQ(Renderer(root->GetChild(1)->GetChild(3))->DrawColor(), engine::Color::Red());
  EXPECT_EQ(Renderer(root->GetChild(0)->GetChild(3))->DrawColor(), engine::Color::White());
  EXPECT_NE(player->colorMaterial->GetDepthBias(), engine::DepthBias{}) << "painted geometry wins the depth test";

  // A second model reuses the same objects and adds what it needs beyond them.
  const auto first = player->numberMaterials[0];
  // Five groups need indexes 0 to 4, so the list grows from 3 to 5. The pointer copied beforehand
  // shows that entry 0 is still the same object, which the first model's renderers go on using.
  Load(ModelBuilder::Grid({1, 1, 1, 1, 1}));
  EXPECT_EQ(player->numberMaterials.size(), 5u);
  EXPECT_EQ(player->numberMaterials[0], first);
}

// Repeats the merge by hand from real face objects and expects the loader's mesh to match it
// exactly, in vertex order as well as in shape. A change to the order in which cubes or faces are
// visited shows up here.
TEST_F(ModelLoaderTest, MeshesAreRebuiltExactlyAsTheSceneWouldMergeThem) {
  const ModelAsset asset = SampleModels::Make("Duck");
  engine::SceneObject* root = Load(asset);
  for (size_t g = 0; g < asset.groups.size(); ++g) {
    engine::SceneObject* group = root->GetChild(g);
    const size_t cubes = asset.groups[g].cubes.size();
    // The voxelizer's merge: every active face object of every cube, by world matrix.
    std::vector<engine::CombineInstance> faces;
    // BuildFaces makes the face objects as a side effect. The block check further down reads
    // faces->Children() without building anything, so it depends on this loop having visited the
    // group's cubes first.
    for (size_t c = 0; c < cubes; ++c)
      for (const auto& f : group->GetChild(c)->GetComponent<CubeController>()->BuildFaces()->Children())
        faces.push_back({f->GetComponent<engine::MeshFilter>()->SharedMesh().get(),
                         f->GetTransform().LocalToWorld()});
    const auto& mesh = *group->GetComponent<engine::MeshFilter>()->SharedMesh();
    // Faces side by side drawn as rectangles, kept by direction so that only the sides in view
    // are drawn.
    auto merged = engine::MergeFaceRectangles(*engine::CombineMeshes(faces)).mesh;
    EXPECT_TRUE(mesh.HasDirectionRanges());
    EXPECT_TRUE(SameMesh(mesh, *merged)) << group->Name();
    EXPECT_EQ(mesh.CellRects(), merged->CellRects()) << group->Name();
    // The cell count follows the faces that went in, not the rectangles that came out: two
    // neighbouring faces drawn as one rectangle still count as two cells.
    EXPECT_EQ(mesh.CellCount(), faces.size());
    EXPECT_EQ(group->GetChild(cubes)->GetComponent<engine::MeshFilter>()->SharedMesh().get(), &mesh)
        << "LODObject shares the group face mesh";
    // Each block: every face of its cubes, made when the block is first merged.
    for (size_t b = 0; b < asset.groups[g].blocks.size(); ++b) {
      engine::SceneObject* block = group->GetChild(cubes + 2 + b);
      EXPECT_FALSE(block->GetComponent<engine::MeshFilter>()->SharedMesh());
      std::vector<engine::CombineInstance> parts;
      for (const auto& ref : block->GetComponent<BlockOfCube>()->cubeInBlock)
        for (const auto& f : ref->faces->Children())
          parts.push_back({f->GetComponent<engine::MeshFilter>()->SharedMesh().get(), f->GetTransform().LocalToWorld()});
      // Merges the block on demand. The expected mesh is a plain CombineMeshes of the faces with
      // no rectangle pass, unlike the group mesh, and merging must not switch the block's renderer
      // on.
      block->GetComponent<BlockOfCube>()->StartCombineMesh(nullptr);
      EXPECT_TRUE(SameMesh(*block->GetComponent<engine::MeshFilter>()->SharedMesh(), *engine::CombineMeshes(parts)));
      EXPECT_FALSE(Renderer(block)->Enabled());
    }
  }
  // Faces waiting to be made merge exactly as made ones do.
  engine::SceneObject* fresh = Load(asset);
  std::vector<engine::CombineInstance> waiting;
  // Nothing in this test has called BuildFaces on the fresh model, so CollectFaces has to describe
  // faces that have no objects yet. Both models come from one asset, which is why the result can
  // be held against the first model's mesh.
  for (size_t c = 0; c < asset.groups[0].cubes.size(); ++c) Cube(fresh, 0, static_cast<int>(c))->CollectFaces(waiting, false);
  auto fromWaiting = engine::MergeFaceRectangles(*engine::CombineMeshes(waiting)).mesh;
  EXPECT_TRUE(
      SameMesh(*fromWaiting, *root->GetChild(0)->GetComponent<engine::MeshFilter>()->SharedMesh()));
}

TEST_F(ModelLoaderTest, FaceMeshesMergedOnWorkersAreTheOnesMergedInTheSlice) {
  const ModelAsset asset = SampleModels::Make("Duck");
  engine::SceneObject* inline_ = Load(asset);
  // Held, the workers cannot finish: the build is not whole until every group has its mesh.
  const HeldWorkers held;
  // Building asleep with background merges splits the work: Step creates objects in slices,
  // workers merge the faces, and Wake hands over the root once both are finished.
  ModelBuild build(scene(), asset, /*asleep=*/true, /*backgroundMerges=*/true);
  // The count of 1000 bounds the loop, so a build that never reaches the waiting state fails at
  // the ASSERT below instead of hanging. Step must keep returning false here, since held merges
  // leave the build unfinished.
  for (int i = 0; i < 1000 && !build.Waiting(); ++i) EXPECT_FALSE(build.Step(7));
  ASSERT_TRUE(build.Waiting());
  EXPECT_GT(FaceMerge::WorkersRunning(), 0);
  EXPECT_FALSE(build.Step(7));
  EXPECT_EQ(build.Wake(), nullptr) << "nothing wakes before the merges are back";
  FaceMerge::holdWorkersForTests = false;
  // Polls with a pause of at least 100 microseconds between tries, giving the workers a second or
  // more in total. Step is what collects finished merges, so it has to be called again after the
  // hold is lifted.
  for (int i = 0; i < 10000 && !build.Step(7); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  ASSERT_TRUE(build.Done());
  engine::SceneObject* root = build.Wake();
  ASSERT_NE(root, nullptr);
  for (size_t g = 0; g < asset.groups.size(); ++g) {
    const size_t cubes = asset.groups[g].cubes.size();
    const auto& mine = GroupMesh(root, g);
    const auto& theirs = GroupMesh(inline_, g);
    EXPECT_TRUE(SameMesh(mine, theirs)) << g;
    EXPECT_EQ(mine.CellRects(), theirs.CellRects()) << g;
    // Covers both LOD objects, at cubes and cubes + 1. They must point to the very mesh the group
    // has, so paint written there shows in each of them.
    for (size_t lod = cubes; lod < cubes + 2; ++lod)
      EXPECT_EQ(
          root->GetChild(g)->GetChild(lod)->GetComponent<engine::MeshFilter>()->SharedMesh().get(),
          &mine);
    // Painting looks up a cube's vertices or faces through these slots. Equal meshes with
    // different slots would colour the wrong cube, so the slots are compared cube by cube.
    for (int c = 0; c < static_cast<int>(cubes); ++c)
      ASSERT_EQ(Group(root, static_cast<int>(g))->FaceMeshPaintSlots(c),
                Group(inline_, static_cast<int>(g))->FaceMeshPaintSlots(c))
          << g << "/" << c;
  }
}

TEST_F(ModelLoaderTest, AnAbandonedBuildHandsBackTheMergesStillRunning) {
  const ModelAsset asset = SampleModels::Make("Duck");
  const HeldWorkers held;
  auto build =
      std::make_unique<ModelBuild>(scene(), asset, /*asleep=*/true, /*backgroundMerges=*/true);
  while (!build->Waiting()) build->Step(50);
  // Counted while the workers are held, so the number cannot drop between here and the comparison
  // with what Abandon returns.
  const int running = FaceMerge::WorkersRunning();
  auto kept = build->Abandon();
  build.reset();  // does not wait for the held workers
  EXPECT_EQ(static_cast<int>(kept.size()), running);
  EXPECT_TRUE(scene().FindObjectsWithTag(Model::TAG).empty());
  // The hold must be lifted before kept is cleared: clearing waits for the workers, and held ones
  // would never finish.
  FaceMerge::holdWorkersForTests = false;
  kept.clear();  // waits for them
  EXPECT_EQ(FaceMerge::WorkersRunning(), 0);
}

// The asset must survive a trip through the scene and back unchanged. Each refusal is then
// provoked by a single edit to one cube.
TEST_F(ModelLoaderTest, CaptureGivesBackTheAssetAndRefusesWhatTheFormatCannotHold) {
  const ModelAsset asset = SampleModels::Make("House");
  engine::SceneObject* root = Load(asset);
  auto captured = ModelLoader::Capture(*root);
  ASSERT_TRUE(captured) << captured.ErrorMessage();
  EXPECT_EQ(*captured, asset);

  Cube(root, 0, 0)->Owner()->GetTransform().SetLocalEulerAngles({0, 30, 0});
  EXPECT_FALSE(ModelLoader::Capture(*root));
  // Puts the identity rotation back (glm's constructor takes w first), so the next refusal can
  // come from the material alone.
  Cube(root, 0, 0)->Owner()->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  Cube(root, 0, 0)->BodyRenderer()->SetSharedMaterial(std::make_shared<engine::Material>());
  const auto refused = ModelLoader::Capture(*root);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.ErrorMessage().find("shared materials"), std::string::npos) << refused.ErrorMessage();
}

TEST_F(ModelLoaderTest, BlocksAreTheTouchingPartsOfAGroupCornersIncluded) {
  ModelBuilder b("Blocks");
  const int red = b.AddColor(255, 0, 0);
  const int blue = b.AddColor(0, 0, 255);
  b.FillBox({0, 0, 0}, {1, 0, 0}, red);
  b.Set({2, 1, 1}, red);  // touches (1, 0, 0) by a corner only
  b.Set({6, 0, 0}, red);  // apart
  b.Set({3, 0, 0}, blue);  // another colour between them joins nothing
  b.Set({4, 0, 0}, red);
  const ModelAsset asset = b.Build();
  const GroupAsset& g = asset.groups[static_cast<size_t>(red)];
  ASSERT_EQ(g.blocks.size(), 3u);
  // Five red cubes give sizes 3, 1 and 1: the box of two joined by the corner cube, then x = 4 and
  // x = 6 alone, each two steps from the nearest red cube. Sizes are sorted because the order of
  // blocks is not what is tested.
  std::vector<size_t> sizes;
  for (const auto& block : g.blocks) sizes.push_back(block.cubes.size());
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 3}));
  EXPECT_EQ(asset.groups[static_cast<size_t>(blue)].blocks.size(), 1u);
}

TEST_F(ModelLoaderTest, AwakeAndOnEnableRunOnlyOnceTheWholeSubtreeExists) {
  // CubeController resolves its faces container at creation: the container must already exist.
  engine::SceneObject* root = Load(ModelBuilder::Grid(2, 30));
  for (int g = 0; g < 2; ++g)
    for (int c = 0; c < 30; ++c) ASSERT_TRUE(Cube(root, g, c)->faces) << g << "/" << c;
}

TEST_F(ModelLoaderTest, LoadingByResourcePathReportsTheFileAndTheFault) {
  testing_support::TempDir assets;
  // Takes a copy of the path before it is replaced, so the last line of the test can restore it
  // for the tests that read shipped files.
  const std::string shipped = engine::paths::AssetsPath();
  engine::paths::SetAssetsPath(assets.Path());
  ASSERT_TRUE(engine::files::CreateDirectories(assets.File("models")));
  ASSERT_TRUE(ModelBuilder::Grid({4}).WriteFile(assets.File("models/Good.tmodel")));
  ASSERT_TRUE(engine::files::WriteText(assets.File("models/Bad.tmodel"), "TSMODEL"));

  auto good = ModelLoader::Load(scene(), "models/Good");
  ASSERT_TRUE(good) << good.ErrorMessage();
  EXPECT_TRUE((*good)->CompareTag("PaintModel"));

  // Counted after the good load, so that model's root is part of the baseline and a root left by a
  // failing load would raise the number.
  const size_t before = scene().Roots().size();
  // Three ways to fail: a file that cannot be decoded, one that does not exist, and a path that
  // climbs out of the assets folder. Each must log an error naming the requested path.
  for (const char* path : {"models/Bad", "models/Missing", "../outside"}) {
    auto bad = ModelLoader::Load(scene(), path);
    ASSERT_FALSE(bad) << path;
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Error, path)) << path;
  }
  EXPECT_NE(ModelLoader::Load(scene(), "models/Bad").ErrorMessage().find("Bad.tmodel"), std::string::npos);
  EXPECT_EQ(scene().Roots().size(), before) << "a failed load leaves nothing behind";
  engine::paths::SetAssetsPath(shipped);
}

TEST_F(ModelLoaderTest, ShippedModelsLoadAndMatchTheirBuilder) {
  const std::string assets = engine::paths::AssetsPath();
  ASSERT_GE(SampleModels::Shipped().size(), 3u);
  for (const auto& entry : SampleModels::Shipped()) {
    // No separator is put between resourcesPath and modelName, so resourcesPath has to bring its
    // own trailing slash.
    const std::string path = assets + "/" + entry.resourcesPath + entry.modelName + ".tmodel";
    auto bytes = engine::files::ReadBytes(path);
    ASSERT_TRUE(bytes) << bytes.ErrorMessage();
    // Rebuild the shipped files with tools/modelgen when this fails after a change on purpose.
    EXPECT_EQ(*bytes, *SampleModels::Make(entry.modelName).Encode()) << entry.modelName;
    auto asset = ModelAsset::Decode(*bytes, path);
    ASSERT_TRUE(asset) << asset.ErrorMessage();
    EXPECT_GT(asset->groups.size(), 3u) << entry.modelName;
    EXPECT_GT(asset->CubeCount(), 300u) << entry.modelName;
  }
}

TEST_F(ModelLoaderTest, EveryModelOfThePackListLoadsWithItsPicture) {
  const std::string assets = engine::paths::AssetsPath();
  const auto packs = LoadPackList(assets);
  ASSERT_GE(packs.size(), 1u);
  size_t models = 0;
  for (const auto& pack : packs)
    for (const auto& model : pack.charactersInPack) {
      ++models;
      auto loaded = ModelLoader::Load(scene(), pack.resourcesPath + model.modelName);
      ASSERT_TRUE(loaded) << loaded.ErrorMessage();
      EXPECT_EQ((*loaded)->Name(), model.modelName);
      EXPECT_TRUE(engine::files::Exists(engine::files::Join(assets, model.screenShot))) << model.screenShot;
    }
  // With empty packs the loops above would check nothing and pass, so at least one model must have
  // been seen.
  EXPECT_GT(models, 0u);
}
