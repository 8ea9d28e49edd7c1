// Colour groups: restoring from the save record, painting and its record, merging painted cubes
// only on frames without touches, completion, recolouring, zoom levels and the rebuild.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshFilter.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/persistence/DataController.h"
#include "game/ui/ColorButtonController.h"
#include "game/model/ModelFixture.h"

using namespace tessera;

namespace {

// Extends ModelFixture with helpers that let a test write the save record by hand and hand it to
// one group at a time, so a restore can be checked apart from the rest of the set-up.
class ColorControllerTest : public testing_support::ModelFixture {
 protected:
  // A model whose save record is in memory, with LoadData not yet run.
  engine::SceneObject* Fresh(const ModelAsset& asset) {
    // The record must be in place before a test calls LoadData, paints or recolours, because Entry
    // and the groups reach it through Model::currentData. Each call replaces the record, so a test
    // that calls Fresh twice leaves the first model working with the second one's record.
    engine::SceneObject* root = Load(asset);
    Model::currentData = std::make_shared<JsonData>();
    auto& groups = Model::currentData->listColorObject.emplace();
    // One entry per child of the root, in child order, so the group number is also the position
    // Entry indexes by. The zero alpha means no colour was picked: the colour cases below show
    // that alpha, not the RGB part, marks a group as recoloured.
    for (size_t i = 0; i < root->ChildCount(); ++i)
      groups.emplace_back(std::vector<int>{}, static_cast<int>(i), engine::Color{0, 0, 0, 0});
    Model::currentData->listColoredObjectIndex.emplace();
    return root;
  }
  // Gives 0 to n - 1, so Range(5) is {0, 1, 2, 3, 4}: a record that names each cube of a five-cube
  // group and is therefore complete.
  static std::vector<int> Range(int n) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = i;
    return v;
  }
  // Counts the merged meshes by child name, adding each comparison as 0 or 1. Only direct children
  // are looked at, which is where a merge puts its object.
  static size_t NewMeshCount(engine::SceneObject* group) {
    size_t n = 0;
    for (const auto& c : group->Children()) n += c->Name() == "newMesh";
    return n;
  }
  // Uses one finger at one fixed point, so a Began is matched by a later Ended. The tests follow
  // it with Step so that a frame takes in the touch.
  void Touch(engine::TouchPhase phase) { engine->Get<engine::Input>().PushTouch(0, {100, 100}, phase); }
  // Returns a reference into the live record, so a test reads what painting or ChangeColor wrote.
  // The record's list must exist and g must be in range, as neither is checked.
  ColoredObject& Entry(int g) { return (*Model::currentData->listColorObject)[static_cast<size_t>(g)]; }
};

}  // namespace

// The three cases separate the mark from the colour. Opaque black marks the cubes as recoloured,
// yet the group still comes up in its original colour; transparent black does neither; a picked
// colour does both.
TEST_F(ColorControllerTest, RestoredColourFollowsTheRecordsPaintedColour) {
  const engine::Color picked{0.3f, 0.6f, 0.9f, 1};
  struct Case {
    engine::Color painted;
    bool recoloured;
    // An empty colour here stands for "expect originalColor", which the loop resolves, since the
    // original is known only once the model is loaded.
    engine::Color current;  // after first enabling
  } cases[] = {{{0, 0, 0, 1}, true, {}}, {{0, 0, 0, 0}, false, {}}, {picked, true, picked}};
  for (const Case& c : cases) {
    engine::SceneObject* root = Fresh(ModelBuilder::Grid({4}));
    ColorController* group = Group(root, 0);
    // Read before LoadData, so the expected value cannot be one the restore has altered.
    const engine::Color original = group->originalColor;
    group->LoadData(ColoredObject({}, 0, c.painted));
    // Checked before Step because LoadData itself sets the mark, while currentColor is compared
    // only after the group has run its first frame.
    EXPECT_EQ(Cube(root, 0, 2)->hasChangeColor, c.recoloured);
    Step();
    EXPECT_EQ(group->currentColor, c.current == engine::Color{} ? original : c.current);
    // Each case gets a model of its own. Destroying it at once keeps its groups from still
    // listening or drawing while the next case runs.
    scene().DestroyImmediate(root);
  }
}

TEST_F(ColorControllerTest, AFullRecordRestoresTheGroupAsOnePaintedMesh) {
  engine::SceneObject* root = Fresh(ModelBuilder::Grid({5, 5}));
  // Both groups start as unfinished, so the check below can show that the restore takes out group
  // 1 alone and leaves {0}.
  player->colorIndexRemain = {0, 1};
  ColorController* group = Group(root, 1);
  // All five cubes are listed, so LoadData takes the whole-group path: the group's own renderer
  // comes on, its levels go off, and no cube has to show its faces.
  group->LoadData(ColoredObject(Range(5), 1, {0.5f, 0.5f, 0.5f, 1}));
  EXPECT_TRUE(group->bePainted);
  EXPECT_TRUE(group->listCubeRemains.empty());
  EXPECT_EQ(player->colorIndexRemain, std::vector<int>{0});
  EXPECT_TRUE(Renderer(root->GetChild(1))->Enabled());
  EXPECT_EQ(Renderer(root->GetChild(1))->SharedMaterial(), player->colorMaterial);
  EXPECT_FALSE(group->lodGroup->Enabled());
  for (int c = 0; c < 5; ++c) EXPECT_FALSE(Cube(root, 1, c)->faces->ActiveSelf()) << "no cube restored one by one";
}

TEST_F(ColorControllerTest, BombDuplicatesDoNotMakeAPartlyPaintedGroupComplete) {
  // Five cubes painted, then a bomb on a block of eight that held them: 13 entries, 8 cubes.
  engine::SceneObject* root = Fresh(ModelBuilder::Grid({10}));
  // Comparing lengths would go wrong here: 13 entries exceed the group's 10 cubes, yet cubes 8 and
  // 9 are still unpainted. Completion has to follow the distinct cubes, which is why two must
  // remain.
  std::vector<int> listed = {0, 1, 2, 3, 4};
  for (int i = 0; i < 8; ++i) listed.push_back(i);
  ColorController* group = Group(root, 0);
  group->LoadData(ColoredObject(listed, 0, {0.5f, 0.5f, 0.5f, 1}));
  EXPECT_FALSE(group->bePainted);
  EXPECT_EQ(group->listCubeRemains.size(), 2u);
  EXPECT_FALSE(Cube(root, 0, 8)->hasColored);
  EXPECT_EQ(group->coloredObject.size(), listed.size()) << "every entry queued for the restore merge";
}

TEST_F(ColorControllerTest, RestoredAndPaintedCubesShowInTheGroupFaceMeshWithoutMergedCopies) {
  // Large enough to stay unfinished throughout: 3 restored and 50 painted cubes leave 67, so
  // completion does not replace the group's mesh during the test.
  engine::SceneObject* root = Fresh(ModelBuilder::Grid({120}));
  engine::SceneObject* groupObject = root->GetChild(0);
  ColorController* group = Group(root, 0);
  const engine::Color grey{0.5f, 0.5f, 0.5f, 1};
  group->LoadData(ColoredObject({0, 1, 2}, 0, grey));
  Step();
  EXPECT_TRUE(PaintedIn(root, 0, 0, grey) && PaintedIn(root, 0, 2, grey));
  EXPECT_TRUE(Unpainted(root, 0, 3));
  EXPECT_TRUE(Cube(root, 0, 0)->faces->ActiveSelf()) << "shown, by the face mesh";
  EXPECT_EQ(Cube(root, 0, 0)->faces->ChildCount(), 0u) << "no face objects made for it";
  EXPECT_EQ(NewMeshCount(groupObject), 0u);
  // The loop below relies on this threshold: cubes 3 to 52 are exactly 50, enough to ask for a
  // merge after the three restored cubes have been dealt with.
  EXPECT_EQ(group->combineMeshCount, 50);

  // The finger goes down a frame before the painting, so the merge point is reached while a touch
  // is held. Merging waits for a frame without touches, and the flag has to stay raised until
  // then.
  Touch(engine::TouchPhase::Began);
  Step();
  for (int c = 3; c < 53; ++c) Paint(Cube(root, 0, c));
  EXPECT_TRUE(group->startCombineMesh);
  EXPECT_TRUE(PaintedIn(root, 0, 10, grey)) << "shown at once, finger down or not";
  Touch(engine::TouchPhase::Ended);
  // With the finger up the pending merge is worked off. The flag, the count and the queue must all
  // clear even though no merged object is made, or the next batch would start from stale values.
  Step(2);
  EXPECT_EQ(NewMeshCount(groupObject), 0u) << "nothing drawn twice";
  EXPECT_FALSE(group->startCombineMesh);
  EXPECT_EQ(group->count, 0);
  EXPECT_TRUE(group->coloredObject.empty());
  // Cube 53 is the first one past the painted range, so this catches paint spilling into a
  // neighbour's cells.
  EXPECT_TRUE(Unpainted(root, 0, 53));
}

TEST_F(ColorControllerTest, ARestoredGroupIsPaintedInItsFaceMeshAtOnceExactlyAsCubeByCube) {
  // Scattered painted cubes (more apart than the paint record keeps one by one), one listed
  // twice as a bomb does, in a colour of the player's.
  const engine::Color picked{0.3f, 0.6f, 0.9f, 1};
  std::vector<int> listed;
  // Takes the even cubes from 0 to 598, which is 300 entries, and the repeat of cube 4 makes 301.
  // No two painted cubes are neighbours, so their cells cannot be joined into one solid run of
  // cubes.
  for (int c = 0; c < 600; c += 2) listed.push_back(c);
  listed.push_back(4);
  // The reference result: each listed cube is painted through PaintInFaceMesh on its own. The
  // model stays in the scene until the end, because its mesh supplies the paint that the second
  // model is compared with.
  engine::SceneObject* byCube = Fresh(ModelBuilder::Grid({600}));
  for (const int c : listed)
    ASSERT_TRUE(Group(byCube, 0)->PaintInFaceMesh(*Cube(byCube, 0, c), picked));
  engine::SceneObject* root = Fresh(ModelBuilder::Grid({600}));
  engine::Mesh& mesh = *root->GetChild(0)->GetComponent<engine::MeshFilter>()->SharedMesh();
  // Taken before LoadData, so PaintChangesSince reports the ranges written by the restore and not
  // those from building the mesh.
  const uint64_t before = mesh.PaintVersion();
  Group(root, 0)->LoadData(ColoredObject(listed, 0, picked));
  const auto& expected =
      byCube->GetChild(0)->GetComponent<engine::MeshFilter>()->SharedMesh()->Paint();
  // Guards the comparison below, since two meshes without any paint would also compare equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(mesh.Paint() == expected) << "the same paint, cell for cell";
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Cube(root, 0, c)->hasColored, c % 2 == 0) << c;
  // What the renderer reads: every painted cell lies in a change made since.
  std::vector<std::pair<uint32_t, uint32_t>> changes;
  // Each range is a first cell and a length, so {10, 4} covers cells 10 to 13. A false result
  // would mean the changes cannot be listed from that version, and the loop would have nothing
  // valid to check.
  ASSERT_TRUE(mesh.PaintChangesSince(before, changes));
  for (size_t i = 0; i < expected.size(); ++i) {
    // A zero cell carries no paint. It may or may not lie in a range, so only painted cells must
    // be covered: a missed one would be right in memory but stale on screen.
    if (expected[i] == 0) continue;
    const bool covered = std::any_of(changes.begin(), changes.end(), [&](const auto& r) {
      return i >= r.first && i < static_cast<size_t>(r.first) + r.second;
    });
    ASSERT_TRUE(covered) << "cell " << i;
  }
}

// Covers the other display path: without a layout, painting makes real face objects per cube, and
// a later frame merges them into one child and hides the originals.
TEST_F(ColorControllerTest, AGroupWithoutAFaceMeshLayoutStillMergesItsPaintedCubes) {
  // Scenes built otherwise than by the loader (the voxelizer's) keep the merged meshes.
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({60}));
  engine::SceneObject* groupObject = root->GetChild(0);
  ColorController* group = Group(root, 0);
  // Done after loading, because the loader has given the group a layout by then. Clearing it makes
  // PaintsInFaceMesh false, so the Paint calls below must build faces.
  group->SetFaceMeshLayout(nullptr, {});
  ASSERT_FALSE(group->PaintsInFaceMesh());
  // Fifty cubes reach the merge threshold, and ten stay unpainted so that the group does not
  // complete and replace the merged mesh.
  for (int c = 0; c < 50; ++c) Paint(Cube(root, 0, c));
  EXPECT_TRUE(Cube(root, 0, 10)->faces->ActiveSelf());
  EXPECT_GT(Cube(root, 0, 10)->faces->ChildCount(), 0u);
  Step(2);
  // No finger is down in this test, so two frames are enough for the merge. Exactly one object
  // must result, and the cube's own faces go off so that nothing is drawn twice.
  ASSERT_EQ(NewMeshCount(groupObject), 1u);
  EXPECT_FALSE(Cube(root, 0, 10)->faces->ActiveSelf());
  // The merged object is added after the existing children, so it is found as the last one.
  engine::SceneObject* merged = groupObject->GetChild(groupObject->ChildCount() - 1);
  // Each child of faces is one quad with four vertices, so 100 faces must give 400 vertices. A
  // different total means that a face was lost or merged twice.
  size_t faces = 0;
  for (int c = 0; c < 50; ++c) faces += Cube(root, 0, c)->faces->ChildCount();
  EXPECT_EQ(merged->GetComponent<engine::MeshFilter>()->SharedMesh()->VertexCount(), faces * 4);
  EXPECT_FALSE(Renderer(merged)->CastShadows());
  EXPECT_EQ(Renderer(merged)->SharedMaterial(), player->colorMaterial);
  // The group's face mesh must stay unpainted on this path, since the merged copy is what shows
  // the colour.
  EXPECT_TRUE(Unpainted(root, 0, 10));
}

TEST_F(ColorControllerTest, PaintingRecordsIntoTheSaveEntryAndTheLastCubeCompletesTheGroup) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({3, 4}));
  player->colorIndexRemain = {0, 1};
  player->currentColorIndex = 0;
  ColorController* group = Group(root, 0);
  // Lowered from 50 so that two painted cubes reach the merge point in a group of three, before
  // the third one completes it.
  group->combineMeshCount = 2;
  EXPECT_EQ(group->ShowRemain(), 3);
  Paint(Cube(root, 0, 2));
  EXPECT_EQ(Entry(0).listColored, std::vector<int>{2});
  EXPECT_EQ(Entry(0).paintedColor, group->originalColor);
  EXPECT_EQ(player->remainShown, 2) << "the badge follows the selected group";
  Paint(Cube(root, 0, 0));
  Step(2);  // the merge point passes: painted in place, nothing to merge
  EXPECT_TRUE(group->tempMeshObjects.empty());

  // This is the last cube, and the checks that follow run without a Step: completion, the move of
  // the selection and the record must all be finished when Paint returns.
  Paint(Cube(root, 0, 1));
  EXPECT_TRUE(group->bePainted) << "replaced in the same call";
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(PaintedIn(root, 0, c, group->currentColor)) << c;
  EXPECT_EQ(player->colorIndexRemain, std::vector<int>{1});
  EXPECT_EQ(player->currentColorIndex, 1) << "the selection moves on";
  // The record keeps the order of painting, 2, 0, 1, and not the order of the cubes, so a replay
  // can follow it.
  EXPECT_EQ(Entry(0).listColored, (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(group->paintedObject, (std::vector<int>{2, 0, 1}));
  // A finished group is drawn by its own mesh, so a child renderer left on would draw over it.
  // Children without a renderer are skipped.
  for (const auto& child : root->GetChild(0)->Children())
    if (auto* r = Renderer(child.get())) {
      EXPECT_FALSE(r->Enabled()) << child->Name();
    }
}

TEST_F(ColorControllerTest, RecolouringReachesPaintedCubesTheButtonAndTheRecord) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({60}));
  ColorController* group = Group(root, 0);
  auto* button = scene().CreateObject("Button")->AddComponent<ColorButtonController>();
  group->thisColorBtnController = button;
  // Cubes 0 to 49 are painted and 50 to 59 are not, so the one ChangeColor call below can be
  // checked on both kinds.
  for (int c = 0; c < 50; ++c) Paint(Cube(root, 0, c));
  Step(2);
  const engine::Color red{1, 0, 0, 1};
  // With false the group takes the given colour. With true, as further down, it returns to
  // originalColor and the second argument does not matter.
  group->ChangeColor(false, red);
  EXPECT_EQ(group->currentColor, red);
  EXPECT_EQ(Entry(0).paintedColor, red);
  // An unpainted cube's body takes the new colour too, so it comes out right when painted later,
  // while its cells in the face mesh stay unpainted.
  EXPECT_EQ(Cube(root, 0, 55)->BodyRenderer()->ColorOverride(), red);
  EXPECT_TRUE(PaintedIn(root, 0, 0, red) && PaintedIn(root, 0, 49, red));
  EXPECT_TRUE(Unpainted(root, 0, 55)) << "unpainted cubes keep their numbers";
  EXPECT_EQ(button->color, red);
  // The children are the 60 cubes, then LODObject at 60 and LODObjectOrg at 61.
  EXPECT_NE(Renderer(root->GetChild(0)->GetChild(61))->ColorOverride(), red) << "LODObjectOrg keeps its numbers";
  // Painting on keeps the recolour in the record (it used to fall back to the earlier colour).
  Paint(Cube(root, 0, 50));
  EXPECT_EQ(Entry(0).paintedColor, red);
  group->ChangeColor(true, {});
  EXPECT_EQ(Entry(0).paintedColor, group->originalColor);
  // Fifty cubes from the loop and one more: changing the colour must not add to or clear the list
  // of painted cubes.
  EXPECT_EQ(Entry(0).listColored.size(), 51u);
}

TEST_F(ColorControllerTest, ZoomForcesTheNumberOrFarLevelWhileLevelsAreInUse) {
  auto* game = scene().CreateObject("GameManager")->AddComponent<GameManager>();
  game->playerController = player;
  Step();
  // Play has to begin before the model is loaded, because the group decides whether to enable its
  // levels while it is being set up.
  game->StartGame();
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({5, 5}));
  engine::LODGroup* lod = Group(root, 0)->lodGroup.Get();
  ASSERT_NE(lod, nullptr);
  EXPECT_TRUE(lod->Enabled()) << "enabled when loaded while playing";
  EXPECT_EQ(lod->ForcedLOD(), 2) << "far view when first enabled with the painting controller active";
  ASSERT_EQ(lod->LodCount(), 3);
  // With five cubes, child 5 is LODObject and child 6 is LODObjectOrg. Level 1 shows the numbers
  // and level 2 the far view, the reverse of their order as children.
  EXPECT_EQ(lod->GetLODs()[1].renderers[0].Get(), Renderer(root->GetChild(0)->GetChild(6)));
  EXPECT_EQ(lod->GetLODs()[2].renderers[0].Get(), Renderer(root->GetChild(0)->GetChild(5)));
  CameraMovement::ZoomIn.Raise();
  EXPECT_EQ(lod->ForcedLOD(), 1);
  CameraMovement::ZoomOut.Raise();
  EXPECT_EQ(lod->ForcedLOD(), 2);
  // Finishes group 0 without painting it. The same zoom event then has to leave it at level 2
  // while moving the unfinished group 1 to level 1.
  Group(root, 0)->ReplaceMesh(false, true);
  CameraMovement::ZoomIn.Raise();
  EXPECT_EQ(lod->ForcedLOD(), 2) << "a complete group ignores the zoom";
  EXPECT_EQ(Group(root, 1)->lodGroup->ForcedLOD(), 1);

  // The events outlive the model, so a listener left behind would be called on a destroyed group.
  // Immediate destruction lets the counts be read without a frame in between.
  scene().DestroyImmediate(root);
  EXPECT_EQ(CameraMovement::ZoomIn.ListenerCount(), 0u) << "destroyed groups unsubscribe";
  EXPECT_EQ(PlayerController::RebuildModel.ListenerCount(), 0u);
}

TEST_F(ColorControllerTest, RebuildMergesEveryHundredAndFiftyCubesThenShowsTheGroupMesh) {
  engine::SceneObject* root = Fresh(ModelBuilder::Grid({320}));
  ColorController* group = Group(root, 0);
  group->LoadData(ColoredObject(Range(320), 0, {0.5f, 0.5f, 0.5f, 1}));
  Step();
  ASSERT_TRUE(group->bePainted);
  ASSERT_EQ(group->originalCubeCount, 320);
  engine::SceneObject* groupObject = root->GetChild(0);
  Renderer(groupObject)->SetEnabled(false);  // the painting controller hides the root's children
  PlayerController::RebuildModel.Raise();
  EXPECT_FALSE(groupObject->GetChild(320)->ActiveSelf()) << "LODObject hidden";
  // The counts are by cube, from 1: index 149 is the 150th and triggers the first merge, index 298
  // is the 299th, one short of the second. Cubes 300 to 319 do not fill a third batch, so the
  // group mesh takes over from them.
  for (int c = 0; c < 320; ++c) {
    group->RebuildCube(Cube(root, 0, c));
    if (c == 149) {
      EXPECT_EQ(player->objectCombineMeshs.size(), 1u);
    }
    if (c == 298) {
      EXPECT_EQ(player->objectCombineMeshs.size(), 1u);
      EXPECT_FALSE(Renderer(groupObject)->Enabled());
    }
  }
  EXPECT_EQ(player->objectCombineMeshs.size(), 2u) << "after cubes 150 and 300";
  EXPECT_TRUE(Renderer(groupObject)->Enabled()) << "the group mesh replaces the last 20";
  EXPECT_FALSE(Cube(root, 0, 310)->BodyRenderer()->Enabled());
  EXPECT_EQ(group->cubeCount, 320);

  // Ending the replay must not bring back what completion had hidden, so the checks confirm that
  // both level objects and the level group stay off.
  PlayerController::EndRebuild.Raise();
  EXPECT_FALSE(groupObject->GetChild(320)->ActiveSelf()) << "a complete group keeps its levels hidden";
  EXPECT_FALSE(groupObject->GetChild(321)->ActiveSelf());
  EXPECT_FALSE(group->lodGroup->Enabled());
  EXPECT_TRUE(Renderer(groupObject)->Enabled());
}

TEST_F(ColorControllerTest, EndRebuildOfAnUnfinishedGroupRestoresWhatWasShowing) {
  engine::SceneObject* root = LoadAndSetUp(ModelBuilder::Grid({8}));
  Paint(Cube(root, 0, 3));  // faces showing, not merged yet
  // Starting the rebuild hides the painted cube's faces. The group must remember that they were
  // showing, because the end of the rebuild brings back those and no others.
  PlayerController::RebuildModel.Raise();
  EXPECT_FALSE(Cube(root, 0, 3)->faces->ActiveSelf());
  Group(root, 0)->RebuildCube(Cube(root, 0, 3));
  PlayerController::EndRebuild.Raise();
  EXPECT_TRUE(Cube(root, 0, 3)->faces->ActiveSelf());
  // The replay shows the cube through its body, which must go off again, or it would be drawn
  // together with the restored faces.
  EXPECT_FALSE(Cube(root, 0, 3)->BodyRenderer()->Enabled());
  EXPECT_FALSE(Cube(root, 0, 4)->faces->ActiveSelf());
  EXPECT_TRUE(root->GetChild(0)->GetChild(8)->ActiveSelf()) << "LODObject back";
  // The group's own renderer belongs to a finished group, and seven cubes are still unpainted
  // here.
  EXPECT_FALSE(Renderer(root->GetChild(0))->Enabled());
  EXPECT_EQ(Group(root, 0)->cubeCount, 8);
}
