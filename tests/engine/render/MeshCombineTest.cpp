// Combining meshes: transforms, normals, winding under mirrors, attribute filling, big outputs.
#include <gtest/gtest.h>

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/Euler.h"
#include "engine/math/Intersect.h"
#include "engine/math/Vector.h"
#include "engine/render/MeshCombine.h"

using namespace engine;

namespace {

glm::mat4 Translate(const glm::vec3& t) {
  return glm::translate(glm::mat4(1), t);
}

// Every triangle's winding normal agrees with its vertex normals and points away from `centre`.
void ExpectOutwardAndConsistent(const Mesh& m, const glm::vec3& centre) {
  // Holds references to the mesh's own lists, so nothing is copied while the triangles are walked.
  const auto& p = m.Positions();
  const auto& idx = m.Indices();
  for (size_t t = 0; t < idx.size(); t += 3) {
    const glm::vec3 n = TriangleNormal(p[idx[t]], p[idx[t + 1]], p[idx[t + 2]]);
    const glm::vec3 mid = (p[idx[t]] + p[idx[t + 1]] + p[idx[t + 2]]) / 3.0f;
    // mid - centre runs from the inner point to the triangle, so a positive dot product means the
    // winding looks away from it. This works as a test only where every face looks away from that
    // point, as on a box.
    ASSERT_GT(glm::dot(n, mid - centre), 0.0f) << "triangle " << t / 3;
    for (size_t k = 0; k < 3; ++k) {
      // The line above catches a winding that faces inward; this one catches stored normals that
      // no longer match the winding.
      ASSERT_LT(glm::length(m.Normals()[idx[t + k]] - n), 1e-4f) << "triangle " << t / 3;
    }
  }
}

}  // namespace

TEST(MeshCombineTest, PlacesEachInstanceAndOffsetsIndices) {
  const auto cube = MakeCubeMesh();
  const CombineInstance parts[] = {{cube.get(), Translate({0, 0, 0})},
                                   {cube.get(), Translate({5, 0, 0})}};
  const auto combined = CombineMeshes(parts);
  // Two cubes of 24 vertices and 36 indices give 48 and 72. These are ASSERTs because the loops
  // below read up to entry 47 and entry 71.
  ASSERT_EQ(combined->VertexCount(), 48u);
  ASSERT_EQ(combined->IndexCount(), 72u);
  EXPECT_TRUE(combined->Validate());
  for (size_t i = 0; i < 24; ++i) {
    EXPECT_TRUE(
        ApproxEqual(combined->Positions()[24 + i], cube->Positions()[i] + glm::vec3(5, 0, 0)));
    EXPECT_EQ(combined->Uvs()[24 + i], cube->Uvs()[i]);
  }
  // The second cube's vertices follow the first cube's 24, so its index 0 must become 24 and its
  // index 23 must become 47.
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(combined->Indices()[36 + i], cube->Indices()[i] + 24);
  EXPECT_TRUE(ApproxEqual(combined->GetBounds().Min(), {-0.5f, -0.5f, -0.5f}));
  // The cubes reach 0.5 to each side of their centres, so the one at x = 5 ends at 5.5 while the
  // minimum stays with the first.
  EXPECT_TRUE(ApproxEqual(combined->GetBounds().Max(), {5.5f, 0.5f, 0.5f}));
}

TEST(MeshCombineTest, NormalsFollowRotationAndNonUniformScale) {
  // A sloped triangle: under a squash its true normal is not the squashed normal.
  Mesh slope;
  slope.SetPositions({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}});
  slope.SetIndices({0, 1, 2});
  slope.RecalculateNormals();
  // Scaling acts first, then the 30 degree turn. Before the turn the edges (0,1,1) and (1,0,0)
  // become (0,3,1) and (1,0,0), whose normal runs along (0,1,-3). Scaling the old normal (0,1,-1)
  // like a position would give (0,3,-1), a clearly different direction.
  const glm::mat4 m =
      glm::mat4_cast(QuatFromEuler({0, 30, 0})) * glm::scale(glm::mat4(1), {1, 3, 1});
  const CombineInstance part[] = {{&slope, m}};
  const auto combined = CombineMeshes(part);
  const auto& p = combined->Positions();
  // The expected normal comes from the combined positions alone, so it doesn't depend on how the
  // normals were transformed.
  const glm::vec3 truth = TriangleNormal(p[0], p[1], p[2]);
  for (const glm::vec3& n : combined->Normals()) EXPECT_LT(glm::length(n - truth), 1e-5f);
}

TEST(MeshCombineTest, MirroredInstancesKeepTheirFrontFacesOutward) {
  const auto cube = MakeCubeMesh();
  // The scale acts before the move, so the box ends up centred on x = 3. One negative factor makes
  // the determinant -2, which reverses each triangle's winding unless the combine swaps its index
  // order back.
  const glm::mat4 mirror = Translate({3, 0, 0}) * glm::scale(glm::mat4(1), {-1, 2, 1});
  const CombineInstance parts[] = {{cube.get(), mirror}};
  const auto combined = CombineMeshes(parts);
  ExpectOutwardAndConsistent(*combined, {3, 0, 0});
}

TEST(MeshCombineTest, MoreThan65535VerticesKeepCorrectIndices) {
  const auto cube = MakeCubeMesh();
  std::vector<CombineInstance> parts;
  // 3000 cubes of 24 vertices make 72000, more than a 16-bit index can name. The last cube stands
  // at x = 2999 * 2 = 5998.
  for (int i = 0; i < 3000; ++i) parts.push_back({cube.get(), Translate({i * 2.0f, 0, 0})});
  const auto combined = CombineMeshes(parts);
  ASSERT_EQ(combined->VertexCount(), 72000u);
  EXPECT_TRUE(combined->Validate());
  // The last cube's triangles must use the last cube's vertices, not wrap to the first ones.
  const auto& idx = combined->Indices();
  for (size_t i = idx.size() - 36; i < idx.size(); ++i) {
    // The last cube owns vertices 71976 to 71999. Cut to 16 bits, 71976 would turn into 6440 and
    // fail here.
    ASSERT_GE(idx[i], 72000u - 24u);
    // The tolerance is half the cube's width: its corners lie at 5997.5 and 5998.5, while the cube
    // before it ends at 5996.5.
    EXPECT_NEAR(combined->Positions()[idx[i]].x, 5998.0f, 0.5f);
  }
}

TEST(MeshCombineTest, EmptyInputAndMissingAttributes) {
  // An empty list still yields a mesh object that can be queried, not a null pointer.
  const auto empty = CombineMeshes({});
  EXPECT_EQ(empty->VertexCount(), 0u);
  EXPECT_EQ(empty->IndexCount(), 0u);
  EXPECT_TRUE(empty->Validate());

  const auto cube = MakeCubeMesh();
  Mesh tinted = *cube;
  // One colour for each of the cube's 24 vertices; a list of another length would not match the
  // positions.
  tinted.SetColors(std::vector<Color>(24, Color::Red()));
  // This mesh gets positions and indices only, so the combine has to fill in what the other parts
  // bring.
  Mesh bare;
  bare.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  bare.SetIndices({0, 2, 1});
  const CombineInstance parts[] = {{cube.get(), glm::mat4(1)},
                                   {nullptr, glm::mat4(1)},
                                   {&tinted, glm::mat4(1)},
                                   {&bare, glm::mat4(1)}};
  const auto combined = CombineMeshes(parts);
  // 24 + 24 + 3: the null entry is skipped and adds no vertices.
  ASSERT_EQ(combined->VertexCount(), 51u);
  ASSERT_TRUE(combined->Validate()) << combined->Validate().ErrorMessage();
  // Parts keep their order: the plain cube has vertices 0 to 23, the tinted one 24 to 47 and the
  // bare triangle 48 to 50. Once one part has colours, the parts without them are filled with
  // white.
  EXPECT_EQ(combined->Colors()[0], Color::White());
  EXPECT_EQ(combined->Colors()[24], Color::Red());
  EXPECT_EQ(combined->Colors()[50], Color::White());
}
