// Ray casts and sphere overlaps over box colliders: the index against a brute-force scan, the
// inside rule, enabled/active rules, moving and destroyed colliders, result order, distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/math/Euler.h"
#include "engine/math/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {

class PhysicsTest : public testing_support::EngineFixture {
 protected:
  Physics& physics() { return engine->Get<Physics>(); }

  BoxCollider* Box(const glm::vec3& position, const glm::vec3& size = glm::vec3(1.0f),
                   const std::string& name = "box", SceneObject* parent = nullptr) {
    auto* o = scene().CreateObject(name, parent);
    o->GetTransform().SetPosition(position);
    return o->AddComponent<BoxCollider>(glm::vec3(0.0f), size);
  }

  // Nearest hit by asking every collider on its own: no index involved.
  bool Reference(const std::vector<BoxCollider*>& boxes, const Ray& ray, float maxDistance,
                 RaycastHit& best) {
    bool found = false;
    for (BoxCollider* b : boxes) {
      if (!b || !b->IsRegistered()) continue;
      RaycastHit h;
      if (!b->Raycast(ray, h, maxDistance)) continue;
      if (!found ||
          h.distance < best.distance) {  // boxes are in creation order: ties keep the first
        best = h;
        found = true;
      }
    }
    return found;
  }
};

Ray RayFrom(const glm::vec3& origin, const glm::vec3& direction) {
  return Ray(origin, direction);
}

}  // namespace

TEST_F(PhysicsTest, NearestHitMatchesAScanOfEveryColliderWhileTheFieldChanges) {
  for (uint32_t seed : {1u, 7u, 42u, 2024u}) {
    SCOPED_TRACE(seed);
    RandomGenerator rng(seed);
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 1500; ++i) {
      const glm::vec3 p(rng.Range(-20.f, 20.f), rng.Range(-20.f, 20.f), rng.Range(-20.f, 20.f));
      const glm::vec3 s(rng.Range(0.2f, 3.f), rng.Range(0.2f, 3.f), rng.Range(0.2f, 3.f));
      BoxCollider* b = Box(p, s);
      // Some turned and some grid-aligned duplicates, so ties and oriented boxes occur.
      if (i % 5 == 0)
        b->GetTransform().SetEulerAngles({rng.Range(0.f, 90.f), rng.Range(0.f, 90.f), 0});
      if (i % 50 == 1) boxes.push_back(Box(p, s));
      boxes.push_back(b);
    }
    std::sort(boxes.begin(), boxes.end(), [](BoxCollider* a, BoxCollider* b) {
      return a->CreationOrder() < b->CreationOrder();
    });

    auto compare = [&](const char* stage) {
      SCOPED_TRACE(stage);
      RandomGenerator rays(seed * 31 + 5);
      for (int i = 0; i < 300; ++i) {
        const glm::vec3 o(rays.Range(-30.f, 30.f), rays.Range(-30.f, 30.f),
                          rays.Range(-30.f, 30.f));
        const Ray ray = RayFrom(o, rays.OnUnitSphere());
        const float maxDistance = i % 3 == 0 ? rays.Range(1.f, 40.f) : Physics::INFINITE_DISTANCE;
        RaycastHit got, want;
        const bool hit = physics().Raycast(ray, got, maxDistance);
        ASSERT_EQ(hit, Reference(boxes, ray, maxDistance, want)) << "ray " << i;
        if (!hit) continue;
        EXPECT_EQ(got.collider, want.collider) << "ray " << i;
        EXPECT_FLOAT_EQ(got.distance, want.distance);
        EXPECT_LT(glm::distance(got.point, ray.GetPoint(got.distance)), 1e-3f);
        const auto all = physics().RaycastAll(ray, maxDistance);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().collider, got.collider);
      }
    };
    compare("fresh build");

    // Move a few (refit), remove some (holes in the tree), add some (tested beside the tree).
    for (int i = 0; i < 20; ++i)
      boxes[static_cast<size_t>(i) * 7]->GetTransform().SetPosition({rng.Range(-20.f, 20.f), 0, 0});
    for (int i = 0; i < 30; ++i) {
      auto& b = boxes[static_cast<size_t>(i) * 11 + 3];
      scene().DestroyImmediate(b->Owner());
      b = nullptr;
    }
    for (int i = 0; i < 10; ++i)
      boxes.push_back(Box({rng.Range(-20.f, 20.f), 0, 0}, glm::vec3(2.f)));
    compare("after changes");

    // Every collider moves: rigidly (the tree is refitted) and scattered (it is rebuilt).
    for (auto* b : boxes)
      if (b) b->GetTransform().SetPosition(b->GetTransform().Position() + glm::vec3(3, -2, 1));
    compare("after a rigid move of all");
    for (auto* b : boxes)
      if (b) b->GetTransform().SetPosition({rng.Range(-25.f, 25.f), rng.Range(-5.f, 5.f), 0});
    compare("after scattering all");

    for (auto* b : boxes)
      if (b) scene().DestroyImmediate(b->Owner());
  }
}

TEST_F(PhysicsTest, BoxHitGivesPointNormalAndDistanceInWorldUnits) {
  struct Case {
    const char* name;
    glm::vec3 position, euler, scale;
    Ray ray;
    glm::vec3 point, normal;
  };
  const Case cases[] = {
      {"plain",
       {0, 0, 10},
       {0, 0, 0},
       {1, 1, 1},
       RayFrom({0, 0, 0}, {0, 0, 5}),
       {0, 0, 9.5f},
       {0, 0, -1}},
      {"scaled",
       {0, 0, 10},
       {0, 0, 0},
       {4, 4, 4},
       RayFrom({1, 1, 0}, {0, 0, 1}),
       {1, 1, 8},
       {0, 0, -1}},
      {"from above",
       {3, 0, 0},
       {0, 0, 0},
       {1, 2, 1},
       RayFrom({3, 10, 0}, {0, -1, 0}),
       {3, 1, 0},
       {0, 1, 0}},
      // Turned 45° about y, the ray passing just beside the corner edge at x = -√½: it meets
      // the face whose normal is the local -x axis turned, at x = (0.001·√½ - ½) / √½.
      {"turned",
       {0, 0, 0},
       {0, 45, 0},
       {1, 1, 1},
       RayFrom({-5, 0, 0.001f}, {1, 0, 0}),
       {-0.706107f, 0, 0.001f},
       {-0.707107f, 0, 0.707107f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* o = scene().CreateObject(c.name);
    o->GetTransform().SetPosition(c.position);
    o->GetTransform().SetEulerAngles(c.euler);
    o->GetTransform().SetLocalScale(c.scale);
    auto* box = o->AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(physics().Raycast(c.ray, hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.object, o);
    EXPECT_NEAR(glm::distance(hit.point, c.point), 0, 1e-3f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-3f);
    EXPECT_NEAR(hit.distance, glm::distance(c.ray.origin, c.point), 1e-3f);
    EXPECT_EQ(hit.triangleIndex, NO_TRIANGLE);
    scene().DestroyImmediate(o);
  }
}

TEST_F(PhysicsTest, ARayStartingInsideABoxDoesNotReportIt) {
  auto* outer = Box({0, 0, 0}, glm::vec3(2));
  auto* ahead = Box({0, 0, 5});
  for (const Ray& ray : {RayFrom({0, 0, 0}, {0, 0, 1}), RayFrom({0.3f, -0.2f, 0.9f}, {0, 0, 1}),
                         RayFrom({0, 0, 1}, {0, 0, 1})}) {  // the last starts on the face, leaving
    RaycastHit hit;
    ASSERT_TRUE(physics().Raycast(ray, hit));
    EXPECT_EQ(hit.collider, ahead);
    const auto all = physics().RaycastAll(ray);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider, ahead);
  }
  // Turned boxes follow the same rule.
  outer->GetTransform().SetEulerAngles({0, 30, 0});
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, ahead);
  // From outside, the enclosing box is the first hit.
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, outer);
}

TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsAreIgnored) {
  auto* parent = scene().CreateObject("parent");
  auto* near = Box({0, 0, 2}, glm::vec3(1), "near", parent);
  auto* far = Box({0, 0, 6}, glm::vec3(1), "far");
  const Ray ray = RayFrom({0, 0, 0}, {0, 0, 1});
  auto first = [&]() -> Collider* {
    RaycastHit hit;
    return physics().Raycast(ray, hit) ? hit.collider : nullptr;
  };
  auto overlapCount = [&] { return physics().OverlapSphere({0, 0, 2}, 0.1f).size(); };
  EXPECT_EQ(first(), near);
  EXPECT_EQ(overlapCount(), 1u);

  near->SetEnabled(false);
  EXPECT_EQ(first(), far);
  EXPECT_EQ(physics().RaycastAll(ray).size(), 1u);
  EXPECT_EQ(overlapCount(), 0u);
  near->SetEnabled(true);
  EXPECT_EQ(first(), near);

  parent->SetActive(false);
  EXPECT_EQ(first(), far) << "an inactive ancestor hides the collider";
  EXPECT_EQ(overlapCount(), 0u);
  parent->SetActive(true);
  EXPECT_EQ(first(), near);

  // A collider added to an inactive object waits for activation, even if moved meanwhile.
  auto* sleeper = scene().CreateObject("sleeper");
  sleeper->SetActive(false);
  auto* late = sleeper->AddComponent<BoxCollider>();
  sleeper->GetTransform().SetPosition({0, 0, 1});
  EXPECT_EQ(first(), near);
  sleeper->SetActive(true);
  EXPECT_EQ(first(), late);
}

TEST_F(PhysicsTest, MovedAndDestroyedCollidersAreFoundWhereTheyAre) {
  std::vector<BoxCollider*> field;
  for (int i = 0; i < 400; ++i) field.push_back(Box({(i % 20) * 3.0f, (i / 20) * 3.0f, 20}));
  auto* rig = scene().CreateObject("rig");
  auto* mover = Box({100, 0, 0}, glm::vec3(1), "mover", rig);
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(RayFrom({100, 0, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, mover);
  const auto builds = physics().BuildCount();

  // Moving the parent moves the collider; a few moves refit the tree instead of rebuilding it.
  rig->GetTransform().SetPosition({-100, 0, 0});
  EXPECT_FALSE(physics().Raycast(RayFrom({100, 0, -5}, {0, 0, 1}), hit));
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, -5}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, mover);
  EXPECT_EQ(physics().BuildCount(), builds);
  EXPECT_GE(physics().RefitCount(), 1u);

  // Nothing changed: no upkeep at all.
  const auto refits = physics().RefitCount();
  for (int i = 0; i < 5; ++i) (void)physics().Raycast(RayFrom({3, 3, 0}, {0, 0, 1}), hit);
  EXPECT_EQ(physics().BuildCount(), builds);
  EXPECT_EQ(physics().RefitCount(), refits);

  // Resizing is a move too.
  field[0]->SetSize({1, 1, 30});
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, field[0]);
  EXPECT_NEAR(hit.distance, 5, 1e-4f);

  // Destroy takes effect at the end of the frame; DestroyImmediate at once.
  scene().Destroy(field[1]->Owner());
  ASSERT_TRUE(physics().Raycast(RayFrom({3, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, field[1]) << "still there until the end of the frame";
  Step();
  ASSERT_FALSE(physics().Raycast(RayFrom({3, 0, 0}, {0, 0, 1}), hit));
  scene().DestroyImmediate(field[2]->Owner());
  EXPECT_FALSE(physics().Raycast(RayFrom({6, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(physics().ColliderCount(), 399u);
}

TEST_F(PhysicsTest, ManyCollidersRemovedAndAddedKeepAnswersRight) {
  // Adds and removals past the rebuild thresholds, interleaved with rays.
  std::vector<BoxCollider*> boxes;
  for (int i = 0; i < 3000; ++i) boxes.push_back(Box({static_cast<float>(i), 0, 0}));
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(RayFrom({1500, 0, -5}, {0, 0, 1}), hit));
  for (int i = 0; i < 3000; i += 2)
    scene().DestroyImmediate(boxes[static_cast<size_t>(i)]->Owner());
  for (int i = 0; i < 3000; i += 100) {
    EXPECT_FALSE(physics().Raycast(RayFrom({static_cast<float>(i), 0, -5}, {0, 0, 1}), hit)) << i;
    ASSERT_TRUE(physics().Raycast(RayFrom({i + 1.0f, 0, -5}, {0, 0, 1}), hit)) << i;
    EXPECT_EQ(hit.collider, boxes[static_cast<size_t>(i) + 1]);
    // Each ray also sees a collider added just before it.
    auto* fresh = Box({static_cast<float>(i), 0, 10}, glm::vec3(1), "fresh");
    ASSERT_TRUE(physics().Raycast(RayFrom({static_cast<float>(i), 0, -5}, {0, 0, 1}), hit)) << i;
    EXPECT_EQ(hit.collider, fresh);
  }
  EXPECT_EQ(physics().ColliderCount(), 1500u + 30u);
}

TEST_F(PhysicsTest, RaycastAllSortsByDistanceAndTiesByCreationOrder) {
  auto* mid = Box({0, 0, 5}, glm::vec3(1), "mid");
  auto* far = Box({0, 0, 9}, glm::vec3(1), "far");
  auto* nearA = Box({0, 0, 2}, glm::vec3(1), "nearA");
  auto* nearB = Box({0, 0, 2}, glm::vec3(1), "nearB");  // same place: a tie
  const Ray ray = RayFrom({0, 0, 0}, {0, 0, 1});
  const auto all = physics().RaycastAll(ray);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].collider, nearA);
  EXPECT_EQ(all[1].collider, nearB);
  EXPECT_EQ(all[2].collider, mid);
  EXPECT_EQ(all[3].collider, far);
  EXPECT_FLOAT_EQ(all[2].distance, 4.5f);
  RaycastHit hit;
  ASSERT_TRUE(physics().Raycast(ray, hit));
  EXPECT_EQ(hit.collider, nearA) << "ties go to the collider created first";

  // Many equal boxes spread over several leaves of the tree: the tie rule still holds.
  std::vector<BoxCollider*> stack;
  for (int i = 0; i < 40; ++i) stack.push_back(Box({20, 0, 5}, glm::vec3(1), "stacked"));
  ASSERT_TRUE(physics().Raycast(RayFrom({20, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, stack.front());
  const auto stacked = physics().RaycastAll(RayFrom({20, 0, 0}, {0, 0, 1}));
  ASSERT_EQ(stacked.size(), stack.size());
  for (size_t i = 0; i < stack.size(); ++i) EXPECT_EQ(stacked[i].collider, stack[i]);

  // The filter skips objects before they can win.
  nearA->Owner()->SetTag("Face");
  far->Owner()->SetTag("Face");
  auto faces = [](const Collider& c) { return c.Owner()->CompareTag("Face"); };
  const auto tagged = physics().RaycastAll(ray, Physics::INFINITE_DISTANCE, faces);
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[1].collider, far);
  auto notNearA = [&](const Collider& c) { return &c != nearA; };
  ASSERT_TRUE(physics().Raycast(ray, hit, Physics::INFINITE_DISTANCE, notNearA));
  EXPECT_EQ(hit.collider, nearB);
}

TEST_F(PhysicsTest, OverlapSphereListsTouchingCollidersInCreationOrder) {
  auto* c = Box({0, 0, 3});     // face 2.5 from the centre
  auto* a = Box({0, 0, 1.4f});  // 0.9
  auto* b = Box({2.5f, 0, 0});  // 2.0: touches a sphere of radius 2
  // Turned 45° on the diagonal: its face is 1.6·√2 - 0.5 ≈ 1.763 away, its world box only 1.26.
  auto* turned = Box({1.6f, 0, 1.6f});
  turned->GetTransform().SetEulerAngles({0, 45, 0});
  Box({0, 5, 0});                                  // out of reach
  auto* inside = Box({0, 0, 0}, glm::vec3(0.5f));  // wholly inside the sphere
  using List = std::vector<Collider*>;
  EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 1.5f), (List{a, inside}));
  EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 2.0f), (List{a, b, turned, inside}));
  EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 2.6f), (List{c, a, b, turned, inside}));
  EXPECT_TRUE(physics().OverlapSphere({0, 0, 0}, -1.0f).empty());
  auto notA = [&](const Collider& x) { return &x != a; };
  EXPECT_EQ(physics().OverlapSphere({0, 0, 0}, 1.5f, notA), (List{inside}));
}

TEST_F(PhysicsTest, MaxDistanceAndDegenerateRays) {
  Box({0, 0, 5});  // front face at 4.5
  struct Case {
    const char* name;
    Ray ray;
    float maxDistance;
    bool hit;
  };
  Ray unnormalised;
  unnormalised.direction = {0, 0, 10};  // distances are still in world units
  Ray zero;
  zero.direction = glm::vec3(0);
  Ray nan = RayFrom({0, 0, 0}, {0, 0, 1});
  nan.origin.x = std::nanf("");
  const Case cases[] = {
      {"beyond reach", RayFrom({0, 0, 0}, {0, 0, 1}), 4.0f, false},
      {"exactly at reach", RayFrom({0, 0, 0}, {0, 0, 1}), 4.5f, true},
      {"within reach", RayFrom({0, 0, 0}, {0, 0, 1}), 5.0f, true},
      {"unnormalised direction", unnormalised, 4.6f, true},
      {"zero max distance", RayFrom({0, 0, 0}, {0, 0, 1}), 0.0f, false},
      {"negative max distance", RayFrom({0, 0, 0}, {0, 0, 1}), -1.0f, false},
      {"NaN max distance", RayFrom({0, 0, 0}, {0, 0, 1}), std::nanf(""), false},
      {"zero direction", zero, Physics::INFINITE_DISTANCE, false},
      {"NaN origin", nan, Physics::INFINITE_DISTANCE, false},
      {"pointing away", RayFrom({0, 0, 0}, {0, 0, -1}), Physics::INFINITE_DISTANCE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaycastHit hit;
    EXPECT_EQ(physics().Raycast(c.ray, hit, c.maxDistance), c.hit);
    EXPECT_EQ(physics().RaycastAll(c.ray, c.maxDistance).size(), c.hit ? 1u : 0u);
    if (c.hit) {
      EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    }
  }
}

TEST_F(PhysicsTest, CountsRaysAndSurvivesCollidersOutlivingTheService) {
  Box({0, 0, 5});
  physics().ResetCounters();
  RaycastHit hit;
  (void)physics().Raycast(RayFrom({0, 0, 0}, {0, 0, 1}), hit);
  (void)physics().RaycastAll(RayFrom({0, 0, 0}, {0, 0, 1}));
  (void)physics().RaycastBruteForce(RayFrom({0, 0, 0}, {0, 0, 1}), hit);
  EXPECT_EQ(physics().RayCount(), 2u) << "the brute-force reference is not counted";
  // Colliders on a degenerate (zero) scale are never hit and never poison the index.
  auto* flat = Box({0, 0, 2});
  flat->GetTransform().SetLocalScale({0, 1, 1});
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_NE(hit.collider, flat);
  // A flat box (zero size) still works as a plane.
  auto* plane = Box({0, 0, 1}, {10, 10, 0});
  ASSERT_TRUE(physics().Raycast(RayFrom({0, 0, 0}, {0, 0, 1}), hit));
  EXPECT_EQ(hit.collider, plane);
  EXPECT_FLOAT_EQ(hit.distance, 1.0f);
}
