// Mesh renderers in the render world's draw list: which are drawn, with what colour, in which
// batches, and what the view box culls.
#include <gtest/gtest.h>

#include "RenderTestScene.h"
#include "support/EngineFixture.h"

using namespace engine;
using render_test::AddCamera;
using render_test::AddRenderer;
using render_test::DrawnNames;
using render_test::Sorted;

namespace {

using Names = std::vector<std::string>;

// Each test sets up renderers, calls Build and then reads the one shared list. The list is
// refilled by every build, so changes to a renderer, material or camera show up only after another
// Build.
class DrawListTest : public testing_support::EngineFixture {
 protected:
  DrawListTest() { camera = AddCamera(scene()); }
  RenderWorld& World() { return engine->Get<RenderWorld>(); }
  const DrawList& Build() {
    World().BuildDrawList(*camera, list);
    return list;
  }
  // Searches the last built list and gives null for a renderer that was culled or not drawn. The
  // pointer goes into list.items, so look the item up again after each Build.
  const DrawItem* ItemOf(const MeshRenderer* r) {
    for (const DrawItem& item : list.items)
      if (item.renderer == r) return &item;
    return nullptr;
  }

  Camera* camera;
  DrawList list;
};

}  // namespace

TEST_F(DrawListTest, OverrideWinsOverSharedMaterialUntilCleared) {
  auto material = std::make_shared<Material>("color", MaterialKind::Lit, Color::White());
  auto* plain = AddRenderer(scene(), "plain", material);
  auto* tinted = AddRenderer(scene(), "tinted", material);
  tinted->SetPropertyBlockColor(COLOR_PROPERTY, Color::Red());

  Build();
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(ItemOf(plain)->color, Color::White());
  EXPECT_EQ(ItemOf(tinted)->color, Color::Red());
  EXPECT_TRUE(ItemOf(tinted)->hasColorOverride);
  // The override colour travels with the item, not the material, so a tinted renderer does not
  // split the batch.
  EXPECT_EQ(list.batches.size(), 1u) << "one shared material, one batch";

  // Recolouring the shared material reaches every renderer without an override.
  material->SetColor(Color::Blue());
  Build();
  EXPECT_EQ(ItemOf(plain)->color, Color::Blue());
  EXPECT_EQ(ItemOf(tinted)->color, Color::Red());
  EXPECT_EQ(plain->SharedMaterial().get(), tinted->SharedMaterial().get()) << "never copied";

  tinted->ClearPropertyBlock();
  Build();
  // Falls back to the material's present colour, blue, not the white it had when the override was
  // set.
  EXPECT_EQ(ItemOf(tinted)->color, Color::Blue());
  EXPECT_FALSE(tinted->HasColorOverride());
}

TEST_F(DrawListTest, PropertyBlockRoundTripAndUnknownNames) {
  auto* r = AddRenderer(scene(), "cube", std::make_shared<Material>());
  // Read, set, write back: how cubes recolour themselves.
  MaterialPropertyBlock block;
  r->GetPropertyBlock(block);
  EXPECT_TRUE(block.IsEmpty());
  block.SetColor(COLOR_PROPERTY, Color::Green());
  r->SetPropertyBlock(block);
  EXPECT_EQ(r->ColorOverride(), Color::Green());
  MaterialPropertyBlock readBack;
  // A leftover entry in the caller's block, to show that GetPropertyBlock replaces the contents
  // rather than merging into them.
  readBack.SetColor("_Other", Color::Red());
  r->GetPropertyBlock(readBack);
  EXPECT_FALSE(readBack.HasColor("_Other")) << "replaced by the renderer's overrides";
  EXPECT_TRUE(readBack.HasColor(COLOR_PROPERTY));

  // A property nothing draws is refused out loud, not stored.
  r->SetPropertyBlockColor("_EmissionColor", Color::Red());
  // The refused call must leave the earlier green override untouched.
  EXPECT_EQ(r->ColorOverride(), Color::Green());
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "_EmissionColor"));

  // Writing back an empty block removes the override, just as ClearPropertyBlock does.
  r->SetPropertyBlock(MaterialPropertyBlock{});
  EXPECT_FALSE(r->HasColorOverride());
}

TEST_F(DrawListTest, OnlyEnabledActiveRenderersWithSomethingToDrawAreListed) {
  auto material = std::make_shared<Material>();
  auto* shown = AddRenderer(scene(), "shown", material);
  auto* disabled = AddRenderer(scene(), "disabled", material);
  disabled->SetEnabled(false);
  auto* parent = scene().CreateObject("hidden parent");
  // Its own flags stay on; only the inactive parent keeps it out of the list.
  AddRenderer(scene(), "hidden child", material, parent);
  parent->SetActive(false);
  AddRenderer(scene(), "no material", nullptr);
  AddRenderer(scene(), "empty mesh", material, nullptr, {}, std::make_shared<Mesh>());
  auto* noMesh = AddRenderer(scene(), "no mesh", material);
  // The filter component stays but has no mesh, a different case from the empty mesh above.
  noMesh->Filter()->SetSharedMesh(nullptr);
  auto* destroyed = AddRenderer(scene(), "destroyed", material);
  // Destroy only marks the object; it goes away during the next Step.
  scene().Destroy(destroyed->Owner());

  EXPECT_EQ(Sorted(DrawnNames(Build())), (Names{"destroyed", "shown"}))
      << "a deferred destroy still draws this frame";
  Step();
  EXPECT_EQ(DrawnNames(Build()), (Names{"shown"}));

  // Lifts the obstacles of three renderers. The ones without a material or with an empty mesh
  // still have nothing to draw and stay out.
  disabled->SetEnabled(true);
  parent->SetActive(true);
  noMesh->Filter()->SetSharedMesh(render_test::UnitCube());
  EXPECT_EQ(Sorted(DrawnNames(Build())), (Names{"disabled", "hidden child", "no mesh", "shown"}));
  shown->SetEnabled(false);
  EXPECT_EQ(Sorted(DrawnNames(Build())), (Names{"disabled", "hidden child", "no mesh"}));
}

TEST_F(DrawListTest, FilterAddedAfterRendererIsDrawn) {
  SceneObject* o = scene().CreateObject("late filter");
  auto* r = o->AddComponent<MeshRenderer>(std::make_shared<Material>());
  // A renderer without a filter has no mesh, so it is skipped rather than failing the build.
  EXPECT_TRUE(Build().items.empty());
  o->AddComponent<MeshFilter>(render_test::UnitCube());
  EXPECT_EQ(r->DrawnMesh(), render_test::UnitCube().get());
  EXPECT_EQ(DrawnNames(Build()), (Names{"late filter"}));
  // Only the filter goes; the renderer lives on and must not keep drawing the mesh it had found.
  scene().DestroyImmediate(o->GetComponent<MeshFilter>());
  EXPECT_TRUE(Build().items.empty());
}

TEST_F(DrawListTest, BatchesFollowMaterialOrderThenCreation) {
  auto painted = std::make_shared<Material>("painted");
  auto numbers = std::make_shared<Material>("numbers", MaterialKind::Numbered);
  auto first = std::make_shared<Material>("first");
  // Created last but with the lowest order, so it must come out ahead of the two materials left at
  // the default.
  first->SetRenderOrder(-1);
  painted->SetDepthBias(PAINTED_DEPTH_BIAS);
  // Interleaved creation: the list must still come out grouped.
  AddRenderer(scene(), "p1", painted);
  AddRenderer(scene(), "n1", numbers);
  AddRenderer(scene(), "p2", painted);
  AddRenderer(scene(), "f1", first);
  auto* moved = AddRenderer(scene(), "n2", numbers);

  Build();
  ASSERT_EQ(list.batches.size(), 3u);
  EXPECT_EQ(list.batches[0].material, first.get());
  EXPECT_EQ(list.batches[1].material, painted.get());
  EXPECT_EQ(list.batches[2].material, numbers.get());
  // Each batch is a run of neighbouring items, from first up to but not including first + count,
  // and all of them share its material and depth bias.
  for (const DrawBatch& batch : list.batches)
    for (uint32_t i = batch.first; i < batch.first + batch.count; ++i) {
      EXPECT_EQ(list.items[i].material, batch.material);
      EXPECT_EQ(list.items[i].depthBias, batch.material->GetDepthBias());
    }
  EXPECT_EQ(list.batches[1].count, 2u);

  // Changing a renderer's material moves it to the other batch.
  moved->SetSharedMaterial(painted);
  Build();
  ASSERT_EQ(list.batches.size(), 3u);
  // p1, p2 and the moved n2 are now painted; n1 alone keeps the numbers batch alive.
  EXPECT_EQ(list.batches[1].count, 3u);
  EXPECT_EQ(list.batches[2].count, 1u);
}

TEST_F(DrawListTest, ViewBoxCullsAndFollowsMovement) {
  // Size 2 in a 720 x 1280 view: 1.125 wide either side, 2 high, clipped at 0.3 and 1000.
  auto material = std::make_shared<Material>();
  auto* rig = scene().CreateObject("rig");
  AddRenderer(scene(), "inside", material, rig, {0, 0, 0});
  // Spans x 1.5 to 2.5, wholly past the side of the view at 1.125.
  auto* right = AddRenderer(scene(), "right", material, rig, {2, 0, 0});
  // The camera stands at z -10, so this cube ends at -10.5, behind it.
  auto* behind = AddRenderer(scene(), "behind", material, rig, {0, 0, -11});
  AddRenderer(scene(), "edge", material, rig, {1.6f, 0, 0});  // reaches 0.025 into the view

  EXPECT_EQ(Sorted(DrawnNames(Build())), (Names{"edge", "inside"}));
  EXPECT_EQ(list.culledCount, 2u);

  // Centred and 1 up, it spans y 0.5 to 1.5, inside the limit of 2.
  right->Owner()->GetTransform().SetLocalPosition({0, 1, 0});
  behind->Owner()->GetTransform().SetLocalPosition({0, 0, 5});
  EXPECT_EQ(Sorted(DrawnNames(Build())), (Names{"behind", "edge", "inside", "right"}));

  // Moving a parent moves the children's bounds too.
  rig->GetTransform().SetLocalPosition({0, 50, 0});
  EXPECT_TRUE(Build().items.empty());
  EXPECT_EQ(list.culledCount, 4u);
  rig->GetTransform().SetLocalPosition({0, 0, 0});
  // The rig is back in place, so this time only the camera's own movement can empty the list.
  camera->GetTransform().SetLocalPosition({0, 50, -10});
  EXPECT_TRUE(Build().items.empty()) << "the camera moved away";
}

TEST_F(DrawListTest, MeshEditedInPlaceIsReculled) {
  // A copy, because UnitCube is shared and the edit below would otherwise reach its other users.
  auto mesh = std::make_shared<Mesh>(*render_test::UnitCube());
  auto* r = AddRenderer(scene(), "grown", std::make_shared<Material>(), nullptr, {30, 0, 0}, mesh);
  EXPECT_TRUE(Build().items.empty());
  // Same mesh object, new positions reaching back into view.
  std::vector<glm::vec3> positions = mesh->Positions();
  // The cube's half width of 0.5 becomes 35, so around x 30 it spans -5 to 65 and crosses the
  // view.
  for (glm::vec3& p : positions) p.x *= 70.0f;
  // The bounds must be worked out anew here: the renderer still holds the same mesh pointer, which
  // alone gives no sign of a change.
  mesh->SetPositions(positions);
  EXPECT_EQ(DrawnNames(Build()), (Names{"grown"}));
  EXPECT_GT(r->WorldBounds().Size().x, 60.0f);
}

TEST_F(DrawListTest, ItemsCarryTheWorldMatrixAndFlags) {
  auto* r = AddRenderer(scene(), "cube", std::make_shared<Material>(), nullptr, {0.5f, 0.25f, 3});
  r->Owner()->GetTransform().SetLocalScale(glm::vec3(0.5f));
  r->SetCastShadows(false);
  r->SetReceiveShadows(false);
  Build();
  ASSERT_EQ(list.items.size(), 1u);
  const DrawItem& item = list.items[0];
  EXPECT_EQ(item.world, r->GetTransform().LocalToWorld());
  EXPECT_EQ(item.mesh, render_test::UnitCube().get());
  EXPECT_FALSE(item.castShadows);
  EXPECT_FALSE(item.receiveShadows);
  // The list also carries the matrices of the camera it was built for.
  EXPECT_EQ(list.view, camera->ViewMatrix());
  EXPECT_EQ(list.projection, camera->ProjectionMatrix());
}

// The x-ray outlines: every edge of a box that is not seen end on becomes a ribbon of the set
// width on screen, for the main camera only.
TEST_F(DrawListTest, XrayOutlinesGiveEachVisibleEdgeARibbonOfTheSetWidthForTheMainCameraOnly) {
  // The identity matrix stands for a unit box at the origin; scale and placement would come from
  // this matrix.
  World().XrayOutlines().push_back({glm::mat4(1.0f), Color::Red()});
  World().xrayOutlinePixels = 4;
  World().BuildDrawList(*camera, glm::ivec2(400, 400), list);
  // Looking straight down +z at a unit cube: the 4 edges along z are seen end on.
  ASSERT_EQ(list.outlines.size(), 8u);
  // The view is 2 * 2 = 4 units high over 400 pixels, or 0.01 a pixel. Four pixels make a ribbon
  // 0.04 wide and 1.04 long.
  const float worldPerPixel = 2 * camera->OrthographicSize() / 400.0f;
  for (const OutlineQuad& q : list.outlines) {
    EXPECT_EQ(q.color, Color::Red());
    // Corners 0 and 3 lie across the ribbon, 0 and 1 along it.
    EXPECT_NEAR(glm::distance(q.corners[0], q.corners[3]), 4 * worldPerPixel, 1e-4f);
    // One unit long plus half a width at each end, so that the corners close.
    EXPECT_NEAR(glm::distance(q.corners[0], q.corners[1]), 1 + 4 * worldPerPixel, 1e-4f);
  }

  Camera* other = AddCamera(scene(), "second");
  // AddCamera gives its cameras the main tag, so it is taken off here.
  other->Owner()->SetTag("Untagged");
  World().BuildDrawList(*other, glm::ivec2(400, 400), list);
  // The box is still registered and the list held 8 ribbons before, so the build must both skip
  // this camera and drop the old ones.
  EXPECT_TRUE(list.outlines.empty());

  World().XrayOutlines().clear();
  // Back to the main camera, so the cleared boxes are the only reason for an empty result.
  World().BuildDrawList(*camera, glm::ivec2(400, 400), list);
  EXPECT_TRUE(list.outlines.empty());
}
