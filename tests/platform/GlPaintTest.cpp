// The GL renderer's ways of drawing less for the same picture: a mesh kept by facing direction
// draws only the sides an orthographic camera can see, and paint carried by a mesh's vertices
// shows painted faces in their colour (lit, without the material's digit) and is updated in
// place.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/MeshCombine.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;
using engine::Material;
using engine::MaterialKind;

class GlPaintTest : public HeadlessGlTest {};

struct GlRendererStatsCopy {
  uint64_t meshUploads, paintUploads, paintVerticesUpdated;
};
GlRendererStatsCopy Copy(const platform::gl::GlRendererStats& s) {
  return {s.meshUploads, s.paintUploads, s.paintVerticesUpdated};
}

// A 3 x 2 x 3 block of unit cubes, every face of every cube kept (as cube bodies are merged).
std::shared_ptr<engine::Mesh> Block(bool byDirection) {
  auto cube = engine::MakeCubeMesh();
  std::vector<engine::CombineInstance> instances;
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 3; ++z)
        instances.push_back(
            {cube.get(), glm::translate(glm::mat4(1.0f), glm::vec3(x - 1, y, z - 1))});
  auto mesh = engine::CombineMeshes(instances);
  if (byDirection) mesh->GroupTrianglesByDirection();
  return mesh;
}

bool SameImage(const engine::Image& a, const engine::Image& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.Pixels() == b.Pixels();
}

TEST_F(GlPaintTest, MeshKeptByDirectionDrawsTheSamePictureFromAboutHalfItsTriangles) {
  auto* camera = MakeCamera(4.0f);
  auto material = std::make_shared<Material>("lit", MaterialKind::Lit, Color{0.8f, 0.5f, 0.2f, 1});
  auto mesh = Block(true);
  MakeRenderer(mesh, material, {0.3f, -0.5f, 0.2f});
  const uint64_t all = mesh->TriangleCount();
  // From above, below, straight ahead and at odd angles, views that see one, two or three sides.
  for (const glm::vec2 view : {glm::vec2(20, 45), glm::vec2(-35, 160), glm::vec2(0, 0),
                               glm::vec2(90, 0), glm::vec2(60, -100), glm::vec2(10, 270)}) {
    camera->GetTransform().SetRotation(engine::QuatFromEuler({view.x, view.y, 0}));
    camera->GetTransform().SetPosition(camera->GetTransform().Rotation() * glm::vec3(0, 0, -20));
    renderer().SetDrawByDirection(false);
    auto everything = context->RenderFrameToImage();
    ASSERT_TRUE(everything.Ok()) << everything.ErrorMessage();
    EXPECT_EQ(renderer().Stats().triangles, all);
    renderer().SetDrawByDirection(true);
    auto facing = context->RenderFrameToImage();
    ASSERT_TRUE(facing.Ok());
    EXPECT_LE(renderer().Stats().triangles * 2, all) << "pitch " << view.x << ", yaw " << view.y;
    EXPECT_GT(renderer().Stats().triangles, 0u);
    EXPECT_TRUE(SameImage(*everything, *facing)) << "pitch " << view.x << ", yaw " << view.y;
    if (view == glm::vec2(20, 45)) KeepPicture(*facing, "block_by_direction.png");
  }
}

TEST_F(GlPaintTest, MirroredOrShearedPlacementsStillDrawEverySide) {
  MakeCamera(4.0f);
  auto material = std::make_shared<Material>("lit", MaterialKind::Lit, Color{0.8f, 0.5f, 0.2f, 1});
  auto mesh = Block(true);
  auto* r = MakeRenderer(mesh, material);
  r->GetTransform().SetLocalScale({-1, 1, 1});
  auto image = context->RenderFrameToImage();
  ASSERT_TRUE(image.Ok());
  EXPECT_EQ(renderer().Stats().triangles, mesh->TriangleCount()) << "a mirror draws the whole mesh";
}

// A digit picture: a dark bar in the left half of an otherwise transparent texture.
std::shared_ptr<engine::Texture> BarTexture() {
  engine::Image image(16, 16, 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 6; ++x) image.SetPixel(x, y, Color{0.1f, 0.1f, 0.1f, 1});
  auto texture = std::make_shared<engine::Texture>(std::move(image), "bar");
  texture->SetFilter(engine::FilterMode::Point);
  return texture;
}

class GlPaintApiTest : public GlPaintTest, public testing::WithParamInterface<platform::gl::GlApi> {
 protected:
  void SetUp() override { Open({256, 256, GetParam()}); }
};

TEST_P(GlPaintApiTest, PaintedFacesLookLikeTheColourMaterialAndRepaintInPlace) {
  ASSERT_EQ(renderer().Api(), GetParam());
  MakeCamera(2.5f, 25, 30);
  // Paint is kept at 8 bits a channel, as the voxelizer samples colours.
  const Color paintBlue = engine::FromRGBA8(51, 102, 204);
  // What painted cubes looked like: the colour material tinted through "_Color".
  auto colour = std::make_shared<Material>("colour", MaterialKind::Lit, Color::White());
  auto reference = engine::MakeCubeMesh();
  auto* painted = MakeRenderer(reference, colour);
  painted->SetPropertyBlockColor(engine::COLOR_PROPERTY, paintBlue);
  auto want = context->RenderFrameToImage();
  ASSERT_TRUE(want.Ok());
  painted->SetEnabled(false);

  // The same cube as a number face mesh, painted through its vertices.
  auto numbers =
      std::make_shared<Material>("number", MaterialKind::Numbered, Color{0.8f, 0.8f, 0.8f, 1});
  numbers->SetMainTexture(BarTexture());
  auto mesh = engine::MakeCubeMesh();
  mesh->GroupTrianglesByDirection();
  MakeRenderer(mesh, numbers);
  auto fresh = context->RenderFrameToImage();
  ASSERT_TRUE(fresh.Ok());
  EXPECT_FALSE(SameImage(*fresh, *want));
  mesh->SetPaint(0, mesh->VertexCount(), paintBlue);
  auto got = context->RenderFrameToImage();
  ASSERT_TRUE(got.Ok());
  KeepPicture(*got, "painted_in_mesh.png");
  EXPECT_TRUE(SameImage(*got, *want)) << "painted: lit colour, no digit, no number tint";

  // One face repainted: the changed paint goes up in place, not the mesh nor all its paint.
  const GlRendererStatsCopy before = Copy(renderer().Stats());
  mesh->SetPaint(0, 4, Color{0, 0, 0, 0});  // the top face back to its number
  auto partly = context->RenderFrameToImage();
  ASSERT_TRUE(partly.Ok());
  EXPECT_EQ(renderer().Stats().meshUploads, before.meshUploads);
  EXPECT_EQ(renderer().Stats().paintUploads, before.paintUploads);
  EXPECT_GT(renderer().Stats().paintVerticesUpdated, before.paintVerticesUpdated);
  EXPECT_FALSE(SameImage(*partly, *want));
  // Seen from above, the top face shows the number material's grey again, and its bar.
  int grey = 0;
  for (int y = 150; y < 200; y += 3)
    for (int x = 100; x < 156; x += 3) {
      const auto p = Px(*partly, x, y);
      if (p[0] == p[2] && p[0] > 150) ++grey;
    }
  EXPECT_GT(grey, 10);
  mesh->SetPaint(0, 4, paintBlue);
  auto again = context->RenderFrameToImage();
  ASSERT_TRUE(again.Ok());
  EXPECT_TRUE(SameImage(*again, *want));
}

INSTANTIATE_TEST_SUITE_P(Apis, GlPaintApiTest,
                         testing::Values(platform::gl::GlApi::DesktopCore, platform::gl::GlApi::ES),
                         ApiCaseName);

}  // namespace
}  // namespace platform_tests
