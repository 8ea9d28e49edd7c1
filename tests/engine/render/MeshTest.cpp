// Mesh data: cube and face builders, winding, bounds, normals, versions and validation.
#include <gtest/gtest.h>

#include <set>

#include "engine/math/Intersect.h"
#include "engine/math/Vector.h"
#include "engine/render/Mesh.h"

using namespace engine;

namespace {

// FaceMeshSitsOnTheCubeSurfaceFacingItsDirection pairs this list with its table of normals by
// position, so the two must keep the same order.
constexpr CubeFace ALL_FACES[] = {CubeFace::Top,   CubeFace::Bottom,  CubeFace::Left,
                                  CubeFace::Right, CubeFace::Forward, CubeFace::Back};

// Takes a position in the index list, not a vertex number: Corner(m, 3) is the first corner of the
// second triangle.
glm::vec3 Corner(const Mesh& m, size_t index) {
  return m.Positions()[m.Indices()[index]];
}

// Eight shared corners, twelve triangles wound like the builders (clockwise from outside).
Mesh SharedCornerCube() {
  Mesh m("shared");
  std::vector<glm::vec3> p;
  // The bits of i choose the sides: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary 101)
  // is (0.5, -0.5, 0.5).
  for (int i = 0; i < 8; ++i)
    p.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  std::vector<uint32_t> idx;
  const auto addFace = [&](CubeFace face) {
    // Pick each face's corners from the cube builder and map them to the shared ones.
    const auto quad = MakeCubeFaceMesh(face);
    for (const uint32_t i : quad->Indices()) {
      const glm::vec3 q = quad->Positions()[i];
      // Undoes the bit numbering above: the signs of (0.5, -0.5, 0.5) give 1 | 0 | 4 = 5. Taking
      // the corners in the quad's index order keeps the builder's winding.
      idx.push_back((q.x > 0 ? 1u : 0u) | (q.y > 0 ? 2u : 0u) | (q.z > 0 ? 4u : 0u));
    }
  };
  for (const CubeFace f : ALL_FACES) addFace(f);
  m.SetPositions(std::move(p));
  m.SetIndices(std::move(idx));
  return m;
}

}  // namespace

TEST(MeshTest, CubeHas24VerticesOutwardNormalsAndUnitUvs) {
  const auto cube = MakeCubeMesh();
  // Six faces with four vertices of their own, so that neighbouring faces can differ in normal and
  // texture coordinates at a shared corner. Two triangles per face make 36 indices.
  EXPECT_EQ(cube->VertexCount(), 24u);
  EXPECT_EQ(cube->IndexCount(), 36u);
  EXPECT_TRUE(cube->Validate()) << cube->Validate().ErrorMessage();
  EXPECT_TRUE(ApproxEqual(cube->GetBounds().center, glm::vec3(0)));
  EXPECT_TRUE(ApproxEqual(cube->GetBounds().extents, glm::vec3(0.5f)));
  // Pairs are used because std::set needs an ordering, which std::pair provides.
  std::set<std::pair<float, float>> uvs;
  for (size_t t = 0; t < cube->IndexCount(); t += 3) {
    const glm::vec3 n =
        TriangleNormal(Corner(*cube, t), Corner(*cube, t + 1), Corner(*cube, t + 2));
    const glm::vec3 centroid =
        (Corner(*cube, t) + Corner(*cube, t + 1) + Corner(*cube, t + 2)) / 3.0f;
    // The cube is centred on the origin, so the centroid itself points outward and serves as the
    // reference direction.
    EXPECT_GT(glm::dot(n, centroid), 0.0f) << "triangle " << t / 3 << " winds inward";
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(ApproxEqual(cube->Normals()[cube->Indices()[t + k]], n)) << "triangle " << t / 3;
    }
  }
  for (const glm::vec2& uv : cube->Uvs()) uvs.insert({uv.x, uv.y});
  // Repeats collapse in the set, so equality means that all four unit corners occur and no other
  // coordinate does.
  EXPECT_EQ(uvs, (std::set<std::pair<float, float>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
}

TEST(MeshTest, FaceMeshSitsOnTheCubeSurfaceFacingItsDirection) {
  // In the order of ALL_FACES: top, bottom, left, right, forward, back.
  const glm::vec3 expected[] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0},
                                {1, 0, 0}, {0, 0, 1},  {0, 0, -1}};
  for (int f = 0; f < CUBE_FACE_COUNT; ++f) {
    const auto face = MakeCubeFaceMesh(ALL_FACES[f]);
    EXPECT_EQ(CubeFaceNormal(ALL_FACES[f]), expected[f]);
    ASSERT_EQ(face->VertexCount(), 4u);
    ASSERT_EQ(face->IndexCount(), 6u);
    // The dot product with a unit axis is the distance along it, so all four vertices must lie in
    // the plane 0.5 out from the origin.
    for (const glm::vec3& p : face->Positions()) EXPECT_FLOAT_EQ(glm::dot(p, expected[f]), 0.5f);
    for (size_t t = 0; t < 6; t += 3) {
      EXPECT_TRUE(
          ApproxEqual(TriangleNormal(Corner(*face, t), Corner(*face, t + 1), Corner(*face, t + 2)),
                      expected[f]))
          << "face " << f;
    }
    // Seen from outside the face is hit; from inside the cube it is not.
    const glm::vec3 n = expected[f];
    // The ray starts 3 units out and meets the middle of the face, which lies on the diagonal
    // shared by its two triangles. Rounding may give the hit to either one, so a hit on one of
    // them is enough.
    EXPECT_TRUE(IntersectRayTriangle(Ray(n * 3.0f, -n), Corner(*face, 0), Corner(*face, 1),
                                     Corner(*face, 2), true) ||
                IntersectRayTriangle(Ray(n * 3.0f, -n), Corner(*face, 3), Corner(*face, 4),
                                     Corner(*face, 5), true));
    EXPECT_FALSE(IntersectRayTriangle(Ray(glm::vec3(0), n), Corner(*face, 0), Corner(*face, 1),
                                      Corner(*face, 2), true));
  }
}

TEST(MeshTest, AppendCubeFaceScalesMovesAndGrowsBounds) {
  Mesh m;
  m.AppendCubeFace(CubeFace::Top, {10, 0, 0}, 2);
  m.AppendCubeFace(CubeFace::Left, {0, 0, 0}, 1);
  EXPECT_EQ(m.VertexCount(), 8u);
  EXPECT_EQ(m.Indices()[6], 4u);  // second face indexes its own vertices
  // The top face, doubled and moved to x = 10, spans x 9 to 11 and z -1 to 1 at y = 1. The left
  // face lies at x = -0.5 with y and z from -0.5 to 0.5. The bounds must enclose both.
  EXPECT_TRUE(ApproxEqual(m.GetBounds().Min(), {-0.5f, -0.5f, -1}));
  EXPECT_TRUE(ApproxEqual(m.GetBounds().Max(), {11, 1, 1}));
  EXPECT_TRUE(m.Validate());
}

TEST(MeshTest, EveryEditChangesTheVersionAndMeshesNeverShareOne) {
  Mesh a;
  Mesh b;
  // Two meshes that are both still empty already have different versions, so a version alone tells
  // meshes apart.
  EXPECT_NE(a.Version(), b.Version());
  std::set<uint64_t> seen{a.Version(), b.Version()};
  const auto expectNew = [&](const char* what) {
    // insert reports false for a value already in the set, so each edit must give a version not
    // seen before on a, b or the copy. It need not be larger than the last.
    EXPECT_TRUE(seen.insert(a.Version()).second) << what;
  };
  a.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  expectNew("positions");
  a.SetIndices({0, 1, 2});
  expectNew("indices");
  // Setting an empty list counts as an edit, even though the mesh had no normals before.
  a.SetNormals({});
  expectNew("normals");
  a.SetUvs({{0, 0}, {1, 0}, {0, 1}});
  expectNew("uvs");
  a.SetColors({});
  expectNew("colours");
  a.RecalculateNormals();
  expectNew("normals recalculated");
  a.RecalculateBounds();
  expectNew("bounds recalculated");
  a.AppendCubeFace(CubeFace::Back);
  expectNew("face appended");
  const Mesh copy = a;
  // A copy holds the same data but gets a version of its own, because the two can be edited apart
  // from now on.
  EXPECT_TRUE(seen.insert(copy.Version()).second) << "copy";
  a.Clear();
  expectNew("clear");
  EXPECT_EQ(a.GetBounds(), Bounds{});
}

TEST(MeshTest, SmoothNormalsAverageTheFacesAroundAVertex) {
  Mesh m = SharedCornerCube();
  m.RecalculateNormals(NormalMode::Smooth);
  // Smooth mode keeps the shared vertices: eight corners in, eight normals out.
  ASSERT_EQ(m.Normals().size(), 8u);
  // A face's diagonal puts either one or two of its triangles at a corner. The normal reaches the
  // cube's diagonal only if the three faces weigh the same; weights of 2, 1 and 1 would tilt it.
  for (size_t i = 0; i < 8; ++i) {
    // Each corner touches three faces: its normal points out along the diagonal.
    EXPECT_TRUE(ApproxEqual(m.Normals()[i], glm::normalize(m.Positions()[i])))
        << i << ": " << m.Normals()[i].x << "," << m.Normals()[i].y << "," << m.Normals()[i].z;
  }
}

TEST(MeshTest, FlatNormalsSplitOnlyWhereFacesDiffer) {
  Mesh shared = SharedCornerCube();
  shared.RecalculateNormals(NormalMode::Flat);
  EXPECT_EQ(shared.VertexCount(), 24u);  // each corner splits into its three faces
  ASSERT_TRUE(shared.Validate()) << shared.Validate().ErrorMessage();
  for (size_t t = 0; t < shared.IndexCount(); t += 3) {
    const glm::vec3 n =
        TriangleNormal(Corner(shared, t), Corner(shared, t + 1), Corner(shared, t + 2));
    for (size_t k = 0; k < 3; ++k)
      EXPECT_TRUE(ApproxEqual(shared.Normals()[shared.Indices()[t + k]], n));
  }
  auto cube = MakeCubeMesh();
  // A real copy, since the recalculation below replaces the mesh's own list.
  const std::vector<glm::vec3> before = cube->Normals();
  cube->RecalculateNormals(NormalMode::Flat);
  EXPECT_EQ(cube->VertexCount(), 24u);  // already split per face: nothing to do
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(ApproxEqual(cube->Normals()[i], before[i]));
}

TEST(MeshTest, ValidateNamesTheFaultAndNormalsSkipBadTriangles) {
  Mesh m("broken");
  m.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // The first triangle is sound; the second names vertex 7, although only 0 to 2 exist.
  m.SetIndices({0, 1, 2, 0, 1, 7});
  const Result<void> r = m.Validate();
  ASSERT_FALSE(r);
  EXPECT_NE(r.ErrorMessage().find("broken"), std::string::npos);
  EXPECT_NE(r.ErrorMessage().find("index 7"), std::string::npos) << r.ErrorMessage();
  // Both modes have to pass over the triangle with index 7 instead of reading beyond the
  // positions, and still give the sound triangle its normal: (1,0,0) x (0,1,0) = (0,0,1).
  m.RecalculateNormals(NormalMode::Smooth);
  m.RecalculateNormals(NormalMode::Flat);
  EXPECT_TRUE(ApproxEqual(m.Normals()[0], {0, 0, 1}));

  Mesh counts;
  counts.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // One coordinate for three vertices: an attribute list must either be empty or match the vertex
  // count.
  counts.SetUvs({{0, 0}});
  EXPECT_FALSE(counts.Validate());
  counts.SetUvs({});
  // Both indices are in range, but two of them don't make a whole triangle.
  counts.SetIndices({0, 1});
  EXPECT_FALSE(counts.Validate());
}

TEST(MeshTest, TrianglesGroupedByDirectionKeepTheirOrderAndAnEditDropsTheRanges) {
  // Faces appended out of order, then a slanted triangle that faces no axis.
  Mesh m;
  // The vertex count doubles as the x offset, so the faces stand at 0, 4, 8 and 12. Their vertices
  // are back 0-3, top 4-7, back 8-11 and left 12-15.
  for (const CubeFace f : {CubeFace::Back, CubeFace::Top, CubeFace::Back, CubeFace::Left})
    m.AppendCubeFace(f, glm::vec3(static_cast<float>(m.VertexCount()), 0, 0));
  std::vector<glm::vec3> positions = m.Positions();
  // These become vertices 16 to 18. The edges (0,1,1) and (1,1,0) give a normal along (-1,1,-1),
  // which favours no axis.
  positions.insert(positions.end(), {{0, 0, 0}, {0, 1, 1}, {1, 1, 0}});
  std::vector<uint32_t> indices = m.Indices();
  indices.insert(indices.end(), {16, 17, 18});
  m.SetPositions(positions);
  // Normals and texture coordinates still cover only 16 of the now 19 vertices. Emptying both
  // keeps the mesh valid for the check further down.
  m.SetNormals({});
  m.SetUvs({});
  m.SetIndices(indices);
  const std::vector<uint32_t> before = m.Indices();
  m.GroupTrianglesByDirection();
  ASSERT_TRUE(m.HasDirectionRanges());
  // Returns the first index and the index count, both counted in indices rather than triangles.
  // The slot after the six faces, CUBE_FACE_COUNT, holds the triangles that face no axis.
  const auto range = [&](int d) {
    return std::pair{m.DirectionRangeFirst(d), m.DirectionRangeCount(d)};
  };
  // The ranges follow one another in direction order: top 6, left 6, both backs 12 and the slanted
  // triangle 3, together all 27 indices.
  EXPECT_EQ(range(static_cast<int>(CubeFace::Top)), (std::pair<uint32_t, uint32_t>{0, 6}));
  EXPECT_EQ(range(static_cast<int>(CubeFace::Bottom)).second, 0u);
  EXPECT_EQ(range(static_cast<int>(CubeFace::Left)), (std::pair<uint32_t, uint32_t>{6, 6}));
  EXPECT_EQ(range(static_cast<int>(CubeFace::Back)), (std::pair<uint32_t, uint32_t>{12, 12}));
  EXPECT_EQ(range(CUBE_FACE_COUNT), (std::pair<uint32_t, uint32_t>{24, 3}));
  // Same triangles, vertices untouched; the two back faces keep their order.
  EXPECT_EQ(std::vector<uint32_t>(m.Indices().begin(), m.Indices().begin() + 6),
            std::vector<uint32_t>(before.begin() + 6, before.begin() + 12));
  EXPECT_EQ(std::vector<uint32_t>(m.Indices().begin() + 12, m.Indices().begin() + 24),
            (std::vector<uint32_t>{0, 1, 2, 0, 2, 3, 8, 9, 10, 8, 10, 11}));
  // A multiset ignores order but keeps repeats, so this shows that no index was lost, added or
  // renumbered.
  EXPECT_EQ(std::multiset<uint32_t>(m.Indices().begin(), m.Indices().end()),
            std::multiset<uint32_t>(before.begin(), before.end()));
  EXPECT_TRUE(m.Validate());

  Mesh copy = m;
  EXPECT_TRUE(copy.HasDirectionRanges());
  m.SetUvs(std::vector<glm::vec2>(m.VertexCount(), glm::vec2(0.5f)));
  EXPECT_TRUE(m.HasDirectionRanges()) << "texture coordinates do not move triangles";
  // Even an identical list counts as an edit: the ranges are dropped without comparing old and
  // new.
  m.SetIndices(m.Indices());
  EXPECT_FALSE(m.HasDirectionRanges());
  // Uses the copy, which still has its ranges, because those of m are already gone.
  copy.AppendCubeFace(CubeFace::Top);
  EXPECT_FALSE(copy.HasDirectionRanges());
}

TEST(MeshTest, PaintIsPerVertexAndListsItsChangesWithoutMovingTheVersion) {
  auto m = MakeCubeMesh();
  EXPECT_TRUE(m->Paint().empty());
  m->SetPaint(0, 4, Color{0, 0, 0, 0});
  EXPECT_TRUE(m->Paint().empty()) << "unpainting nothing allocates nothing";
  const uint64_t version = m->Version();
  // Taken after the call that changed nothing, so the list asked for below starts with the first
  // real change.
  const uint64_t start = m->PaintVersion();
  m->SetPaint(4, 4, FromRGBA8(10, 20, 30));
  m->SetPaint(8, 4, FromRGBA8(10, 20, 30));    // touches the last change: one record
  // 20 + 100 runs past the 24 vertices, so only 20 to 23 are painted.
  m->SetPaint(20, 100, FromRGBA8(255, 0, 0));  // clipped to the mesh
  EXPECT_EQ(m->Version(), version);
  ASSERT_EQ(m->Paint().size(), 24u);
  EXPECT_EQ(m->Paint()[0], 0u);
  // Red sits in the lowest byte and alpha in the highest: 10, 20 and 30 are 0A, 14 and 1E, under
  // an alpha of FF.
  EXPECT_EQ(m->Paint()[4], 0xFF1E140Au);
  EXPECT_EQ(m->Paint()[23], 0xFF0000FFu);
  EXPECT_TRUE(m->Validate());
  std::vector<std::pair<uint32_t, uint32_t>> changes;
  ASSERT_TRUE(m->PaintChangesSince(start, changes));
  // Records are pairs of first vertex and count. 4-7 and 8-11 join into {4, 8}, while the clipped
  // change stays apart as {20, 4}.
  EXPECT_EQ(changes, (std::vector<std::pair<uint32_t, uint32_t>>{{4, 8}, {20, 4}}));
  // Nothing has changed since the current version, and the two records left in the vector from the
  // call above must be cleared out.
  ASSERT_TRUE(m->PaintChangesSince(m->PaintVersion(), changes));
  EXPECT_TRUE(changes.empty());

  // Changes older than the record keeps ask for everything.
  const uint64_t old = m->PaintVersion();
  // Alternating between vertices 0-1 and 12-13 keeps neighbouring changes from touching, so none
  // are joined. One more than the record keeps then pushes the oldest out.
  for (size_t i = 0; i < Mesh::PAINT_CHANGES_KEPT + 1; ++i)
    m->SetPaint(i % 2 == 0 ? 0 : 12, 2, Color::Green());
  EXPECT_FALSE(m->PaintChangesSince(old, changes));
  m->ClearPaint();
  // Clearing sets the entries to zero and leaves the list at its full length.
  EXPECT_EQ(m->Paint()[23], 0u);
  EXPECT_FALSE(m->PaintChangesSince(old, changes));
  EXPECT_TRUE(m->PaintChangesSince(m->PaintVersion(), changes));

  // Geometry that grows keeps the paint as long as the vertices.
  m->AppendCubeFace(CubeFace::Top);
  // The list grows with the mesh, 24 + 4, so that it still has one entry for each vertex.
  EXPECT_EQ(m->Paint().size(), 28u);
  EXPECT_TRUE(m->Validate());
}
