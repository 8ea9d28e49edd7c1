// Faces merged into rectangles of cells draw the picture the faces drew one by one: each cell its
// own digit (turned on the faces that look up or down), its own paint, updated a texel at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>
#include <vector>

#include "engine/render/FaceRectangles.h"
#include "game/model/NumberFaces.h"
#include "game/model/NumberMaterials.h"
#include "tests/platform/GlTestSupport.h"

namespace platform_tests {
namespace {

using engine::Color;

// A 4 x 2 x 3 block with a notch out of one top corner and a lone cube on top: long runs of
// faces, steps and a hole in the top row. `keep` picks the cubes whose open faces are wanted
// (by their x), as one colour group of the block.
engine::Mesh NotchedBlockFaces(bool (*keep)(int x) = nullptr) {
  std::set<std::tuple<int, int, int>> cells;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y)
      for (int z = 0; z < 3; ++z)
        if (!(x == 3 && y == 1 && z == 2)) cells.insert({x, y, z});
  cells.insert({1, 2, 1});
  engine::Mesh mesh("block");
  for (const auto& [x, y, z] : cells) {
    if (keep && !keep(x)) continue;
    for (int f = 0; f < engine::CUBE_FACE_COUNT; ++f) {
      const glm::ivec3 n(engine::CubeFaceNormal(static_cast<engine::CubeFace>(f)));
      if (cells.count({x + n.x, y + n.y, z + n.z})) continue;
      mesh.AppendCubeFace(static_cast<engine::CubeFace>(f), glm::vec3(x - 1.5f, y, z - 1.0f));
    }
  }
  return mesh;
}

// Pixels whose channels differ by more than `tolerance` anywhere.
int Differing(const engine::Image& a, const engine::Image& b, int tolerance) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const auto p = Px(a, x, y), q = Px(b, x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[static_cast<size_t>(c)] - q[static_cast<size_t>(c)]) > tolerance) {
          ++n;
          break;
        }
    }
  return n;
}

class GlCellsTest : public HeadlessGlTest, public testing::WithParamInterface<platform::gl::GlApi> {
 protected:
  void SetUp() override { Open({256, 256, GetParam()}); }
};

TEST_P(GlCellsTest, RectanglesOfCellsDrawTheFacesPictureWithItsDigitsTurnsAndPaint) {
  auto* camera = MakeCamera(3.2f);
  auto material = tessera::NumberMaterials::MakeNumberMaterial(6);
  const engine::Mesh source = NotchedBlockFaces();
  auto faces = std::make_shared<engine::Mesh>(source);
  faces->GroupTrianglesByDirection();
  engine::FaceRectangles merged = engine::MergeFaceRectangles(source);
  ASSERT_LE(merged.mesh->VertexCount() * 2, faces->VertexCount()) << "far fewer quads";
  auto* one = MakeRenderer(faces, material);
  auto* other = MakeRenderer(merged.mesh, material);

  // Paint every third face.
  const Color paint = engine::FromRGBA8(200, 60, 40);
  for (size_t q = 0; q < merged.cellOfQuad.size(); q += 3) {
    faces->SetPaint(q * 4, 4, paint);
    merged.mesh->SetPaint(merged.cellOfQuad[q], 1, paint);
  }
  struct View {
    float pitch, yaw;
    glm::vec3 digitUp;
    float stretch;
  };
  // From above (digits turned each way), low (stretched) and from below.
  for (const View v : {View{60, 30, {0, 0, 1}, 1.0f}, View{50, 120, {1, 0, 0}, 1.0f},
                       View{70, 200, {0, 0, -1}, 1.0f}, View{40, 300, {-1, 0, 0}, 1.25f},
                       View{15, 45, {0, 0, 1}, 1.6f}, View{-35, 60, {1, 0, 0}, 1.25f}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << v.pitch << ", yaw " << v.yaw);
    const glm::quat rotation = engine::QuatFromEuler({v.pitch, v.yaw, 0});
    camera->GetTransform().SetRotation(rotation);
    camera->GetTransform().SetPosition(rotation * glm::vec3(0, 0, -20));
    tessera::NumberFaces::TurnHorizontalDigits(*faces, v.digitUp, v.stretch);
    tessera::NumberFaces::TurnHorizontalDigits(*merged.mesh, v.digitUp, v.stretch);
    one->SetEnabled(true);
    other->SetEnabled(false);
    auto want = context->RenderFrameToImage();
    ASSERT_TRUE(want.Ok()) << want.ErrorMessage();
    one->SetEnabled(false);
    other->SetEnabled(true);
    auto got = context->RenderFrameToImage();
    ASSERT_TRUE(got.Ok()) << got.ErrorMessage();
    // Filtering at a cell border may differ by a shade; a wrong digit, turn or paint would not.
    EXPECT_LT(Differing(*want, *got, 40), 12);
    EXPECT_LT(Differing(*want, *got, 8), 40);
    if (v.pitch == 60) {
      KeepPicture(*want, "cells_faces.png");
      KeepPicture(*got, "cells_rectangles.png");
    }
  }

  // Painting one more face uploads that texel, not the mesh or all the paint.
  const auto before = renderer().Stats();
  merged.mesh->SetPaint(merged.cellOfQuad[1], 1, paint);
  auto again = context->RenderFrameToImage();
  ASSERT_TRUE(again.Ok());
  EXPECT_EQ(renderer().Stats().meshUploads, before.meshUploads);
  EXPECT_EQ(renderer().Stats().paintUploads, before.paintUploads);
  EXPECT_EQ(renderer().Stats().paintCellsUpdated, before.paintCellsUpdated + 1);
}

// Two colour groups meeting along the middle of the notched block, each merged on its own as a
// model merges its groups: group A numbered, group B in the far view's lit look, so cells of
// different groups, paint and pictures sit side by side along the border.
TEST_P(GlCellsTest, TheLeanCellPathDrawsWhatTheGeneralPathDrawsAcrossAGroupBorder) {
  auto* camera = MakeCamera(3.2f);
  const engine::Mesh sideA = NotchedBlockFaces([](int x) { return x < 2; });
  const engine::Mesh sideB = NotchedBlockFaces([](int x) { return x >= 2; });
  engine::FaceRectangles a = engine::MergeFaceRectangles(sideA);
  engine::FaceRectangles b = engine::MergeFaceRectangles(sideB);
  auto* groupA = MakeRenderer(a.mesh, tessera::NumberMaterials::MakeNumberMaterial(3));
  auto* groupB = MakeRenderer(b.mesh, tessera::NumberMaterials::MakeLodMaterial());
  groupA->SetPropertyBlockColor(engine::COLOR_PROPERTY, engine::FromRGBA8(230, 220, 120));
  groupB->SetPropertyBlockColor(engine::COLOR_PROPERTY, engine::FromRGBA8(90, 160, 220));
  // Paint every other face of A, so painted and unpainted cells of A border B's.
  for (size_t q = 0; q < a.cellOfQuad.size(); q += 2)
    a.mesh->SetPaint(a.cellOfQuad[q], 1, engine::FromRGBA8(200, 60, 40));
  // And one of B's, of another colour.
  b.mesh->SetPaint(b.cellOfQuad[0], 1, engine::FromRGBA8(40, 200, 90));

  const auto draw = [&](bool lean) {
    renderer().SetLeanCells(lean);
    auto image = context->RenderFrameToImage();
    EXPECT_TRUE(image.Ok()) << image.ErrorMessage();
    return image.Ok() ? *image : engine::Image();
  };
  struct View {
    float pitch, yaw;
  };
  for (const View v : {View{60, 30}, View{35, 160}, View{-35, 250}, View{20, 320}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << v.pitch << ", yaw " << v.yaw);
    const glm::quat rotation = engine::QuatFromEuler({v.pitch, v.yaw, 0});
    camera->GetTransform().SetRotation(rotation);
    camera->GetTransform().SetPosition(rotation * glm::vec3(0, 0, -20));
    // Selected: the group's colour turns to the highlight, as a player's pick of a colour does.
    for (const bool highlighted : {false, true}) {
      groupA->SetPropertyBlockColor(engine::COLOR_PROPERTY, highlighted
                                                                ? engine::FromRGBA8(255, 140, 200)
                                                                : engine::FromRGBA8(230, 220, 120));
      const engine::Image general = draw(false);
      EXPECT_EQ(renderer().Stats().leanTriangles, 0u);
      const engine::Image lean = draw(true);
      EXPECT_EQ(renderer().Stats().leanTriangles, renderer().Stats().triangles)
          << "every face of the block faces along an axis";
      // The light is worked out once a direction instead of per fragment: the same picture, bar
      // rounding (none on this machine).
      EXPECT_EQ(Differing(general, lean, 1), 0);
      if (v.pitch == 60 && highlighted) KeepPicture(lean, "cells_lean_border.png");
    }
  }
  // A mirrored placement cannot go by direction: it takes the general path, the same picture.
  groupB->GetTransform().SetLocalScale(glm::vec3(-1, 1, 1));
  const engine::Image general = draw(false);
  const engine::Image lean = draw(true);
  EXPECT_LT(renderer().Stats().leanTriangles, renderer().Stats().triangles);
  EXPECT_EQ(Differing(general, lean, 1), 0);
  renderer().SetLeanCells(true);
}

INSTANTIATE_TEST_SUITE_P(Apis, GlCellsTest,
                         testing::Values(platform::gl::GlApi::DesktopCore, platform::gl::GlApi::ES),
                         ApiCaseName);

}  // namespace
}  // namespace platform_tests
