// Triangle-mesh colliders: texture coordinates of hits, the front-face rule, placement, mesh
// edits, sphere overlap, and the triangle tree against a scan of every triangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/math/Intersect.h"
#include "engine/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class MeshColliderTest : public testing_support::EngineFixture {
 protected:
  Physics& physics() { return engine->Get<Physics>(); }

  MeshCollider* MeshAt(std::shared_ptr<const Mesh> mesh, const glm::vec3& position = {},
                       const glm::vec3& euler = {}, const glm::vec3& scale = glm::vec3(1)) {
    auto* o = scene().CreateObject("mesh");
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetEulerAngles(euler);
    o->GetTransform().SetLocalScale(scale);
    return o->AddComponent<MeshCollider>(std::move(mesh));
  }
};

}  // namespace

TEST_F(MeshColliderTest, HitReportsTextureCoordinateInterpolatedOverTheFace) {
  auto* cube = MeshAt(MakeCubeMesh());
  // The back face (-z) seen from outside has u to the right (+x) and v up (+y), 0..1.
  struct Case {
    glm::vec2 at;  // x, y on the face
  };
  for (const Case c : {Case{{0.2f, -0.1f}}, Case{{-0.45f, 0.45f}}, Case{{0, 0}}}) {
    RaycastHit hit;
    ASSERT_TRUE(physics().Raycast(Ray({c.at.x, c.at.y, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.collider, cube);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    EXPECT_NEAR(glm::distance(hit.textureCoord, c.at + glm::vec2(0.5f)), 0, 1e-5f);
    EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(0, 0, -1)), 0, 1e-5f);
    EXPECT_LT(hit.triangleIndex, 12u);
  }
}

TEST_F(MeshColliderTest, OnlyFrontFacesAreHitSoRaysFromInsideFindNothing) {
  auto* cube = MeshAt(MakeCubeMesh());
  RaycastHit hit;
  for (const glm::vec3& d : {glm::vec3(0, 0, 1), glm::vec3(1, 1, 0), glm::vec3(-1, 0.3f, 0.2f)}) {
    EXPECT_FALSE(physics().Raycast(Ray({0.1f, 0, 0}, d), hit));
    EXPECT_TRUE(physics().RaycastAll(Ray({0.1f, 0, 0}, d)).empty());
  }
  // A lone quad: hit from the side it faces, not from behind.
  auto* quad = MeshAt(MakeCubeFaceMesh(CubeFace::Back), {0, 0, 5});
  ASSERT_TRUE(physics().Raycast(Ray({0, 0, 2}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, quad);
  ASSERT_TRUE(physics().Raycast(Ray({0, 0, 9}, {0, 0, -1}), hit));
  EXPECT_EQ(hit.collider, cube) << "the quad's back is passed through, the cube behind it is hit";
  // From outside the cube the far side's inner faces do not count: one hit per collider.
  const auto all = physics().RaycastAll(Ray({0, 0, -5}, {0, 0, 1}));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].collider, cube);
  EXPECT_EQ(all[1].collider, quad);
}

TEST_F(MeshColliderTest, PlacedMeshesAreHitInWorldSpace) {
  // Turned so that the local back face (-z) looks toward world -x, scaled 2, moved to x = 10.
  auto* mesh = MeshAt(MakeCubeMesh(), {10, 0, 0}, {0, 90, 0}, glm::vec3(2));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Ray({0, 0.4f, 0.3f}, {1, 0, 0}), hit));
  EXPECT_EQ(hit.collider, mesh);
  EXPECT_NEAR(hit.distance, 9, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.normal, glm::vec3(-1, 0, 0)), 0, 1e-4f);
  const glm::vec3 local = mesh->GetTransform().InverseTransformPoint(hit.point);
  EXPECT_NEAR(local.z, -0.5f, 1e-4f);
  EXPECT_NEAR(glm::distance(hit.textureCoord, glm::vec2(local.x, local.y) + 0.5f), 0, 1e-4f);

  // Mirrored by a negative scale, the outside stays the outside.
  auto* mirrored = MeshAt(MakeCubeMesh(), {0, 0, 20}, {}, {-1, 1, 1});
  ASSERT_TRUE(physics().Raycast(Ray({0, 0, 15}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, mirrored);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_FALSE(physics().Raycast(Ray({0, 0, 20}, {0, 0, 1}), hit));
}

TEST_F(MeshColliderTest, FollowsEditsOfItsMesh) {
  auto mesh = MakeCubeMesh();
  auto* collider = MeshAt(mesh);
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);

  std::vector<glm::vec3> moved = mesh->Positions();
  for (auto& p : moved) p.z += 3;
  mesh->SetPositions(moved);
  ASSERT_TRUE(physics().Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
  EXPECT_NEAR(hit.distance, 7.5f, 1e-5f) << "a new mesh version rebuilds the triangle tree";
  EXPECT_TRUE(collider->WorldBounds().Contains({0, 0, 3}));

  collider->SetMesh(nullptr);
  EXPECT_FALSE(physics().Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));
  collider->SetMesh(MakeCubeFaceMesh(CubeFace::Back));
  EXPECT_TRUE(physics().Raycast(Ray({0, 0, -5}, {0, 0, 1}), hit));

  // Triangles with indices out of range are left out rather than read out of bounds.
  auto broken = std::make_shared<Mesh>();
  broken->SetPositions({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
  broken->SetIndices({0, 1, 2, 0, 1, 7});
  collider->SetMesh(broken);
  ASSERT_TRUE(physics().Raycast(Ray({-0.5f, 0.2f, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.triangleIndex, 0u);
}

TEST_F(MeshColliderTest, SphereOverlapTouchesTheSurfaceOnly) {
  auto* mesh = MeshAt(MakeCubeMesh(), {}, {0, 30, 0}, {2, 1, 1});
  using List = std::vector<Collider*>;
  EXPECT_EQ(physics().OverlapSphere({0, 0.6f, 0}, 0.2f), (List{mesh}));
  EXPECT_TRUE(physics().OverlapSphere({0, 0.8f, 0}, 0.2f).empty());
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, 0.1f).empty())
      << "a mesh is a surface, not a solid";
}

TEST_F(MeshColliderTest, TriangleTreeMatchesAScanOfEveryTriangle) {
  for (uint32_t seed : {3u, 11u, 99u}) {
    SCOPED_TRACE(seed);
    RandomGenerator rng(seed);
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    for (uint32_t t = 0; t < 3000; ++t) {
      const glm::vec3 c(rng.Range(-10.f, 10.f), rng.Range(-10.f, 10.f), rng.Range(-10.f, 10.f));
      for (int k = 0; k < 3; ++k) {
        positions.push_back(c + rng.InsideUnitSphere() * 1.5f);
        indices.push_back(static_cast<uint32_t>(positions.size() - 1));
      }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetPositions(positions);
    mesh->SetIndices(indices);
    auto* collider = MeshAt(mesh, {1, 2, 3}, {10, 20, 30}, {1, 2, 0.5f});
    const glm::mat4 world = collider->GetTransform().LocalToWorld();

    for (int i = 0; i < 400; ++i) {
      const Ray ray({rng.Range(-15.f, 15.f), rng.Range(-15.f, 15.f), rng.Range(-15.f, 15.f)},
                    rng.OnUnitSphere());
      // The reference: every triangle, placed in world space, front faces only.
      float best = Physics::INFINITE_DISTANCE;
      uint32_t bestTriangle = NO_TRIANGLE;
      for (uint32_t t = 0; t < indices.size() / 3; ++t) {
        glm::vec3 v[3];
        for (int k = 0; k < 3; ++k)
          v[k] = glm::vec3(world * glm::vec4(positions[indices[3 * t + k]], 1));
        const auto h = IntersectRayTriangle(ray, v[0], v[1], v[2], true);
        if (h && h->distance < best) {
          best = h->distance;
          bestTriangle = t;
        }
      }
      RaycastHit hit;
      const bool got = physics().Raycast(ray, hit);
      ASSERT_EQ(got, bestTriangle != NO_TRIANGLE) << "ray " << i;
      if (!got) continue;
      EXPECT_NEAR(hit.distance, best, 1e-3f * std::max(1.0f, best)) << "ray " << i;
      if (hit.triangleIndex != bestTriangle) {
        // Only a near tie may pick the other triangle.
        EXPECT_NEAR(hit.distance, best, 1e-4f) << "ray " << i;
      }
    }
    scene().DestroyImmediate(collider->Owner());
  }
}
