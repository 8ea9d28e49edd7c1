// Cubes (colour, painting, bomb, visible faces, rebuild) and blocks (bomb painting, merging).
#include <gtest/gtest.h>

#include "engine/render/MeshFilter.h"
#include "game/model/BlockOfCube.h"
#include "game/model/CubeTemplate.h"
#include "game/model/ModelFixture.h"

using namespace tessera;

namespace {

class CubeAndBlockTest : public testing_support::ModelFixture {
 protected:
  // Lists the face names in child order and leaves out those already marked for destruction,
  // because a removed face stays among the children until the frame ends. Without that filter a
  // check made before Step would still see it.
  std::vector<std::string> FaceNames(CubeController* cube) {
    std::vector<std::string> names;
    for (const auto& f : cube->faces->Children())
      if (!f->PendingDestroy()) names.push_back(f->Name());
    return names;
  }
};

}  // namespace

TEST_F(CubeAndBlockTest, PaintingKeepsAColourAlreadyApplied) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({4}));
  CubeController* cube = Cube(root, 0, 1);
  const engine::Color picked{0.1f, 0.9f, 0.1f, 1};
  // The recolour comes before the painting on purpose: ActiveObject must keep this colour and
  // paint the group's face mesh with it, not fall back to the group's own colour.
  cube->ChangeColor(picked);  // the player recoloured the group
  EXPECT_EQ(cube->faces->ChildCount(), 0u) << "faces not made yet";
  cube->ActiveObject();
  EXPECT_EQ(cube->faces->ChildCount(), 0u) << "the group face mesh shows it";
  EXPECT_TRUE(cube->hasColored);
  EXPECT_TRUE(cube->faces->ActiveSelf());
  EXPECT_TRUE(PaintedIn(root, 0, 1, picked));
  // Cubes 0 and 2 are the direct neighbours in the row, so they would show it first if too many
  // cells were written.
  EXPECT_TRUE(Unpainted(root, 0, 0) && Unpainted(root, 0, 2));
  // The body uses the player's shared material, so its colour has to come from the per-renderer
  // override; writing it into the material would tint the other users of it.
  EXPECT_EQ(cube->BodyRenderer()->SharedMaterial(), player->colorMaterial);
  EXPECT_TRUE(cube->materialPropertyBlock.HasColor("_Color"));
  cube->InitialSetting();  // a second set-up changes nothing
  EXPECT_EQ(cube->BodyRenderer()->ColorOverride(), picked);
}

TEST_F(CubeAndBlockTest, ChangeColorOnACubeWithoutFacesColoursTheBodyAlone) {
  ModelAsset asset = ModelBuilder::Grid({2});
  // Cleared in the asset before loading, so the cube is built with no sides at all and ChangeColor
  // has no face to reach, only the body.
  asset.groups[0].cubes[0].faceMask = 0;
  engine::SceneObject* root = Load(asset);
  CubeController* cube = Cube(root, 0, 0);
  cube->ChangeColor(engine::Color::Red());
  EXPECT_EQ(cube->BodyRenderer()->ColorOverride(), engine::Color::Red());
  EXPECT_TRUE(cube->hasChangeColor);
}

TEST_F(CubeAndBlockTest, BombOnACubeWithoutABlockOnlyMarksIt) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({3}));
  CubeController* cube = Cube(root, 0, 0);
  // Cuts the cube's link to its block. ActiveBlock then has no list of cubes to paint, so it may
  // set its mark but must leave both the cube and the save record as they were.
  cube->currentBlockObject.Reset();
  cube->ActiveBlock();
  EXPECT_TRUE(cube->hasActiveBlock);
  EXPECT_FALSE(cube->hasColored);
  EXPECT_TRUE(Model::currentData->listColoredObjectIndex->empty());
}

TEST_F(CubeAndBlockTest, SetCurrentBlockTwiceListsTheCubeOnce) {
  engine::SceneObject* root = Load(ModelBuilder::Grid({3}));
  CubeController* cube = Cube(root, 0, 2);
  // Three cubes, LODObject and LODObjectOrg come first, so child 5 is the group's block. Loading
  // has already put the cube in it, so both calls below repeat an existing entry and the size must
  // not move.
  engine::SceneObject* block = root->GetChild(0)->GetChild(5);
  const size_t before = block->GetComponent<BlockOfCube>()->cubeInBlock.size();
  cube->SetCurrentBlock(block);
  cube->SetCurrentBlock(block);
  EXPECT_EQ(block->GetComponent<BlockOfCube>()->cubeInBlock.size(), before);
  EXPECT_EQ(cube->currentBlockObject.Get(), block);
}

TEST_F(CubeAndBlockTest, RebuildHidesTheCubeAndEndRebuildLeavesTheBodyOff) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({3}));
  CubeController* cube = Cube(root, 0, 0);
  cube->ActiveObject();
  // Stores in isCurrentRender that the faces were showing and then hides them. EndRebuild needs
  // that mark to know whether to bring them back, so the two calls must come as a pair.
  cube->StartRebuild();
  EXPECT_TRUE(cube->isCurrentRender);
  EXPECT_FALSE(cube->faces->ActiveSelf());
  cube->BodyRenderer()->SetEnabled(true);  // shown by the replay
  cube->EndRebuild();
  EXPECT_FALSE(cube->BodyRenderer()->Enabled());
  EXPECT_TRUE(cube->faces->ActiveSelf());
}

TEST_F(CubeAndBlockTest, FindVisibleFaceKeepsOnlyTheSidesTheCubeIsSeenFrom) {
  // A cube of the voxelizer's template, all six faces, seen from the back and from the right.
  ModelAsset asset = ModelBuilder::Grid({1});
  // 0x3f sets the six lowest bits, one for each side of the cube, so there are four faces for
  // FindVisibleFace to remove.
  asset.groups[0].cubes[0].faceMask = 0x3f;
  engine::SceneObject* root = Load(asset);
  CubeController* cube = Cube(root, 0, 0);
  // The directions say from where the cube is seen: -z keeps "back" and +x keeps "right".
  cube->visibleFaces = {{0, 0, -1}, {1, 0, 0}};
  // Faces are made on demand, so they must exist before the extra child is added and
  // FindVisibleFace has anything to sort out.
  cube->BuildFaces();
  engine::SceneObject* odd = scene().CreateObject("sticker", cube->faces.Get());
  cube->FindVisibleFace();
  // The names come in child order, so "right" precedes "back" although visibleFaces lists them the
  // other way round.
  EXPECT_EQ(FaceNames(cube), (std::vector<std::string>{"right", "back", "sticker"}))
      << "a face of another name is never removed";
  EXPECT_FALSE(odd->PendingDestroy());
  Step();
  // Six faces and the sticker make seven children; once the frame has destroyed four, three are
  // left.
  EXPECT_EQ(cube->faces->ChildCount(), 3u);
}

TEST_F(CubeAndBlockTest, BombPaintsTheWholeBlockAndRecordsPaintedCubesAgain) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({12}));
  ColorController* group = Group(root, 0);
  Paint(Cube(root, 0, 2));
  Paint(Cube(root, 0, 5));
  CubeController* target = Cube(root, 0, 7);
  engine::SceneObject* block = target->currentBlockObject.Get();
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->GetComponent<BlockOfCube>()->cubeInBlock.size(), 12u);
  // Cube and block refer to each other, so both links are cut. Clearing only one would leave the
  // block still listing cube 11, or the cube still pointing at the block.
  Cube(root, 0, 11)->currentBlockObject.Reset();
  std::erase_if(block->GetComponent<BlockOfCube>()->cubeInBlock,
                [&](const auto& ref) { return ref.Get() == Cube(root, 0, 11); });  // a block of 11

  target->ActiveBlock();
  EXPECT_TRUE(target->hasActiveBlock);
  // Cubes 2 and 5 were recorded when painted singly, and the bomb records all 11 members again,
  // those two included: 2 + 11 = 13.
  EXPECT_EQ(Model::currentData->listColoredObjectIndex->size(), 2u + 11u);
  EXPECT_EQ(player->coloredObject.size(), 13u);
  EXPECT_EQ(player->coloredObjectCount, 13);
  const auto& listed = (*Model::currentData->listColorObject)[0].listColored;
  EXPECT_EQ(std::count(listed.begin(), listed.end(), 2), 2) << "a cube painted before is recorded again";
  // Remaining cubes are counted once each: 12 less the 11 distinct painted ones leaves cube 11, so
  // the repeated entries do not finish the group.
  EXPECT_EQ(group->listCubeRemains.size(), 1u);
  EXPECT_FALSE(group->bePainted);
  EXPECT_FALSE(Renderer(block)->Enabled()) << "the group face mesh draws the block";
  EXPECT_FALSE(block->GetComponent<engine::MeshFilter>()->SharedMesh()) << "no block mesh made";
  // The block joins the group's temporary objects even though it has no mesh of its own.
  EXPECT_EQ(group->tempMeshObjects.back().Get(), block);
  for (int c = 0; c < 11; ++c) {
    EXPECT_TRUE(Cube(root, 0, c)->hasColored);
    // Being painted does not mean having active faces here: the colour sits in the group's face
    // mesh, and faces left on would only add objects.
    EXPECT_FALSE(Cube(root, 0, c)->faces->ActiveSelf());
    EXPECT_TRUE(PaintedIn(root, 0, c, group->currentColor)) << c;
  }
  EXPECT_TRUE(Unpainted(root, 0, 11));
}

TEST_F(CubeAndBlockTest, ABombThatPaintsTheLastCubesCompletesTheGroupInTheSameCall) {
  // The first group's six cubes form one block. One is painted beforehand, so the bomb adds the
  // last five and completes the group, while the second group has to stay on the list.
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({6, 2}));
  player->colorIndexRemain = {0, 1};
  Paint(Cube(root, 0, 0));
  CubeController* cube = Cube(root, 0, 3);
  engine::SceneObject* block = cube->currentBlockObject.Get();
  cube->ActiveBlock();
  EXPECT_TRUE(Group(root, 0)->bePainted);
  EXPECT_EQ(player->colorIndexRemain, std::vector<int>{1});
  EXPECT_TRUE(Renderer(root->GetChild(0))->Enabled());
  EXPECT_TRUE(block->PendingDestroy()) << "the group's own mesh takes over; the block goes at frame end";
  Step();
  // The reference reads as empty once its object is gone, so a cube that outlives its block is not
  // left pointing at it.
  EXPECT_FALSE(cube->currentBlockObject);
}

TEST_F(CubeAndBlockTest, CombiningBlocksMovesTheCubesAndDestroysTheOther) {
  ModelBuilder b("Two");
  const int c = b.AddColor(10, 200, 10);
  // Box corners are inclusive, so each call adds two cubes. The gap from x = 2 to x = 4 keeps the
  // boxes from touching, which is what gives the group two blocks.
  b.FillBox({0, 0, 0}, {1, 0, 0}, c);
  b.FillBox({5, 0, 0}, {6, 0, 0}, c);
  engine::SceneObject* root = Load(b.Build());
  engine::SceneObject* group = root->GetChild(0);
  // Four cubes and the two level objects take children 0 to 5, so the blocks are children 6 and 7.
  auto* first = group->GetChild(6)->GetComponent<BlockOfCube>();
  auto* second = group->GetChild(7)->GetComponent<BlockOfCube>();
  ASSERT_EQ(first->cubeInBlock.size(), 2u);
  // The cubes must be moved over and pointed at the first block before the second one goes;
  // otherwise they would lose their block when it is destroyed at the end of the frame.
  first->CombineBlock(second);
  EXPECT_EQ(first->cubeInBlock.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Cube(root, 0, i)->currentBlockObject.Get(), first->Owner());
  EXPECT_TRUE(second->Owner()->PendingDestroy());

  first->StartCombineMesh(nullptr);
  size_t faces = 0;
  // Each set bit of the mask is one face and each face has four vertices, so a cube with five
  // visible sides adds 20 to the merged mesh.
  for (int i = 0; i < 4; ++i) faces += static_cast<size_t>(__builtin_popcount(Cube(root, 0, i)->FaceMask()));
  EXPECT_EQ(first->GetComponent<engine::MeshFilter>()->SharedMesh()->VertexCount(), faces * 4);
  EXPECT_EQ(Renderer(first->Owner())->ColorOverride(), (engine::Color{0, 0, 0, 0}));
}
