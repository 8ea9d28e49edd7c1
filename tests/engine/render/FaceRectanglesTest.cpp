#include "engine/render/FaceRectangles.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/Mesh.h"

namespace face_rectangles_test {
namespace {

using engine::CubeFace;
using engine::Mesh;

struct Cube {
  glm::ivec3 at;
  float size = 1.0f;
};

// The outside faces of a set of cubes, one quad a face in cube order, as the loader combines them.
Mesh FacesOf(const std::vector<Cube>& cubes) {
  std::set<std::tuple<int, int, int>> filled;
  for (const Cube& c : cubes) filled.insert({c.at.x, c.at.y, c.at.z});
  Mesh mesh("faces");
  for (const Cube& c : cubes)
    for (int f = 0; f < engine::CUBE_FACE_COUNT; ++f) {
      const glm::ivec3 n(engine::CubeFaceNormal(static_cast<CubeFace>(f)));
      const glm::ivec3 next = c.at + n;
      if (c.size == 1.0f && filled.count({next.x, next.y, next.z})) continue;
      mesh.AppendCubeFace(static_cast<CubeFace>(f), glm::vec3(c.at) * c.size, c.size);
    }
  return mesh;
}

// Where a cell of a rectangle lies: its centre, from the rectangle's corners and uvs.
glm::vec3 CellCentre(const Mesh& m, uint32_t cell) {
  const auto& rects = m.CellRects();
  for (size_t v = 0; v + 4 <= rects.size(); v += 4) {
    const glm::uvec4 r = rects[v];
    if (cell < r.x || cell >= r.x + r.y * r.z) continue;
    const uint32_t k = cell - r.x;
    const auto& p = m.Positions();
    const auto& uv = m.Uvs();
    const glm::vec3 right = (p[v + 3] - p[v]) / (uv[v + 3].x - uv[v].x);
    const glm::vec3 up = (p[v + 1] - p[v]) / (uv[v + 1].y - uv[v].y);
    const glm::vec2 at =
        glm::vec2(static_cast<float>(k % r.y), static_cast<float>(k / r.y)) + 0.5f - uv[v];
    return p[v] + right * at.x + up * at.y;
  }
  return glm::vec3(1e9f);
}

struct Shape {
  std::string name;
  std::vector<Cube> cubes;
  size_t rectangles;  // the fewest a greedy merge row by row makes
};

std::vector<Cube> Box(glm::ivec3 from, glm::ivec3 to) {
  std::vector<Cube> out;
  for (int x = from.x; x <= to.x; ++x)
    for (int y = from.y; y <= to.y; ++y)
      for (int z = from.z; z <= to.z; ++z) out.push_back({{x, y, z}});
  return out;
}

std::vector<Shape> Shapes() {
  std::vector<Shape> shapes;
  shapes.push_back({"slab", Box({0, 0, 0}, {4, 0, 2}), 6});
  auto l = Box({0, 0, 0}, {3, 0, 0});
  for (int z = 1; z <= 2; ++z) l.push_back({{0, 0, z}});
  shapes.push_back({"L", l, 0});
  std::vector<Cube> ring;
  for (const Cube& c : Box({0, 0, 0}, {2, 0, 2}))
    if (c.at != glm::ivec3(1, 0, 1)) ring.push_back(c);
  shapes.push_back({"ring around a hole", ring, 0});
  // Cubes of another size off the grid of the rest stay faces of their own.
  auto mixed = Box({0, 0, 0}, {1, 0, 0});
  mixed.push_back({{3, 0, 0}, 0.37f});
  shapes.push_back({"another size", mixed, 0});
  return shapes;
}

TEST(FaceRectanglesTest, RectanglesCoverExactlyTheFacesTheyReplace) {
  for (const Shape& shape : Shapes()) {
    SCOPED_TRACE(shape.name);
    const Mesh faces = FacesOf(shape.cubes);
    const size_t quads = faces.VertexCount() / 4;
    const engine::FaceRectangles merged = engine::MergeFaceRectangles(faces);
    const Mesh& m = *merged.mesh;
    ASSERT_TRUE(m.Validate().Ok()) << m.Validate().ErrorMessage();
    EXPECT_TRUE(m.HasDirectionRanges());
    EXPECT_EQ(m.CellCount(), quads);
    ASSERT_EQ(merged.cellOfQuad.size(), quads);
    // Each face gets a cell of its own, and that cell lies where the face did, facing its way.
    std::set<uint32_t> cells(merged.cellOfQuad.begin(), merged.cellOfQuad.end());
    EXPECT_EQ(cells.size(), quads);
    double faceArea = 0, rectArea = 0;
    for (size_t q = 0; q < quads; ++q) {
      const auto& p = faces.Positions();
      const glm::vec3 centre = (p[q * 4] + p[q * 4 + 1] + p[q * 4 + 2] + p[q * 4 + 3]) * 0.25f;
      const glm::vec3 at = CellCentre(m, merged.cellOfQuad[q]);
      EXPECT_LT(glm::distance(at, centre), 1e-4f) << "face " << q;
      faceArea += glm::length(glm::cross(p[q * 4 + 1] - p[q * 4], p[q * 4 + 3] - p[q * 4]));
    }
    // Nothing drawn twice or left out: the rectangles' area is the faces' (and the hair each
    // reaches beyond them), and each faces out the way its cells did.
    for (size_t t = 0; t < m.TriangleCount(); ++t) {
      const auto& i = m.Indices();
      const auto& p = m.Positions();
      rectArea += 0.5 * glm::length(glm::cross(p[i[t * 3 + 1]] - p[i[t * 3]],
                                               p[i[t * 3 + 2]] - p[i[t * 3]]));
    }
    EXPECT_NEAR(rectArea, faceArea, 0.02 * faceArea);
    for (int d = 0; d < engine::CUBE_FACE_COUNT; ++d) {
      const Mesh probe = [&] {
        Mesh one = faces;
        one.GroupTrianglesByDirection();
        return one;
      }();
      double want = 0, got = 0;
      const auto area = [](const Mesh& mesh, int dir, double& sum) {
        const auto& i = mesh.Indices();
        const auto& p = mesh.Positions();
        for (uint32_t k = mesh.DirectionRangeFirst(dir);
             k < mesh.DirectionRangeFirst(dir) + mesh.DirectionRangeCount(dir); k += 3)
          sum += 0.5 * glm::length(glm::cross(p[i[k + 1]] - p[i[k]], p[i[k + 2]] - p[i[k]]));
      };
      area(probe, d, want);
      area(m, d, got);
      EXPECT_NEAR(got, want, 0.02 * want) << "direction " << d;
    }
    EXPECT_LT(m.VertexCount(), faces.VertexCount());
    if (shape.rectangles) {
      EXPECT_EQ(m.VertexCount() / 4, shape.rectangles);
    }
  }
}

TEST(FaceRectanglesTest, TwoGroupsTouchingEachMergeOnlyTheirOwnFaces) {
  // Side by side in one slab, merged apart as the loader merges each colour group alone.
  const Mesh a = FacesOf(Box({0, 0, 0}, {1, 0, 1}));
  const Mesh b = FacesOf(Box({2, 0, 0}, {3, 0, 1}));
  for (const Mesh* faces : {&a, &b}) {
    const engine::FaceRectangles merged = engine::MergeFaceRectangles(*faces);
    const engine::Bounds& want = faces->GetBounds();
    const engine::Bounds& got = merged.mesh->GetBounds();
    EXPECT_LT(glm::distance(got.Min(), want.Min()), 0.01f);
    EXPECT_LT(glm::distance(got.Max(), want.Max()), 0.01f);
    EXPECT_EQ(merged.mesh->VertexCount() / 4, 6u) << "a 2 x 1 x 2 box: one rectangle a side";
  }
}

TEST(FaceRectanglesTest, PaintGoesByCellAndMeshesThatAreNotFacesStayAsTheyAre) {
  const Mesh faces = FacesOf(Box({0, 0, 0}, {2, 0, 0}));
  engine::FaceRectangles merged = engine::MergeFaceRectangles(faces);
  Mesh& m = *merged.mesh;
  m.SetPaint(merged.cellOfQuad[0], 1, engine::Color::Red());
  ASSERT_EQ(m.Paint().size(), m.CellCount());
  EXPECT_TRUE(m.Validate().Ok());
  for (size_t q = 0; q < merged.cellOfQuad.size(); ++q)
    EXPECT_EQ(m.Paint()[merged.cellOfQuad[q]] != 0, q == 0) << "face " << q;

  // A whole cube mesh with vertex colours: left alone, no cells.
  Mesh coloured = *engine::MakeCubeMesh();
  coloured.SetColors(std::vector<engine::Color>(coloured.VertexCount(), engine::Color::White()));
  const engine::FaceRectangles kept = engine::MergeFaceRectangles(coloured);
  EXPECT_TRUE(kept.mesh->CellRects().empty());
  EXPECT_TRUE(kept.cellOfQuad.empty());
  EXPECT_EQ(kept.mesh->VertexCount(), coloured.VertexCount());
}

}  // namespace
}  // namespace face_rectangles_test
