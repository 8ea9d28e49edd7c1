// Ray-cast costs: the collider index against a scan of every box on solid voxel models of 1 000,
// 10 000 and 100 000 unit cubes (rays through a screen grid of an orthographic camera), the
// growth of the indexed cost with model size, index builds, and rays on a 100 000-triangle mesh.
// The figures that matter are the ratios (speedup, growth), which hold on a noisy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/io/Paths.h"
#include "engine/math/Euler.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"
#include "engine/render/Projection.h"

namespace {

void Quiet() {
  engine::paths::SetPersistentDataPath("/tmp/tessera-bench");
  engine::log::SetStderrEnabled(false);
}

// A solid, roughly round voxel model of exactly n unit cubes (the n cells nearest the centre),
// laid out like a model: a root, colour groups, cubes.
struct VoxelModel {
  std::unique_ptr<engine::Engine> engine;
  float radius = 0;

  explicit VoxelModel(int n) : engine(std::make_unique<engine::Engine>()) {
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n)) * 1.3)) + 2;
    struct Cell {
      glm::ivec3 p;
      float d2;
    };
    std::vector<Cell> cells;
    const float c = static_cast<float>(side - 1) * 0.5f;
    for (int x = 0; x < side; ++x)
      for (int y = 0; y < side; ++y)
        for (int z = 0; z < side; ++z) {
          const glm::vec3 d = glm::vec3(x, y, z) - c;
          cells.push_back({{x, y, z}, glm::dot(d, d)});
        }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const Cell& a, const Cell& b) { return a.d2 < b.d2; });
    cells.resize(static_cast<size_t>(n));
    engine::Scene& scene = engine->GetScene();
    engine::Scene::CreationBatch batch(scene);
    auto* root = scene.CreateObject("model");
    std::vector<engine::SceneObject*> groups;
    for (int g = 0; g < 8; ++g) groups.push_back(scene.CreateObject("color", root));
    for (size_t i = 0; i < cells.size(); ++i) {
      const glm::vec3 p = glm::vec3(cells[i].p) - c;
      radius = std::max(radius, glm::length(p) + 1.0f);
      auto* cube = scene.CreateObject("cube", groups[i % groups.size()]);
      cube->GetTransform().SetLocalPosition(p);
      cube->AddComponent<engine::BoxCollider>();
    }
  }
  engine::Physics& Physics() { return engine->Get<engine::Physics>(); }
};

// Rays through a grid of viewport points of an orthographic camera framing a sphere of the
// given radius at the origin, from the game's start view (pitch 20, yaw 45).
std::vector<engine::Ray> ScreenGrid(float radius, int grid) {
  engine::OrthoProjection proj;
  proj.size = radius * 1.1f;
  proj.aspect = 1;
  const glm::quat rotation = engine::QuatFromEuler({20, 45, 0});
  const glm::vec3 forward = rotation * glm::vec3(0, 0, 1);
  glm::mat4 world = glm::mat4_cast(rotation);
  world[3] = glm::vec4(-forward * (radius * 3.0f), 1.0f);
  std::vector<engine::Ray> rays;
  rays.reserve(static_cast<size_t>(grid) * static_cast<size_t>(grid));
  for (int y = 0; y < grid; ++y)
    for (int x = 0; x < grid; ++x)
      rays.push_back(
          engine::ViewportPointToRay(proj, world,
                                     {(static_cast<float>(x) + 0.5f) / static_cast<float>(grid),
                                      (static_cast<float>(y) + 0.5f) / static_cast<float>(grid)}));
  return rays;
}

int CastAll(engine::Physics& physics, const std::vector<engine::Ray>& rays, bool bruteForce) {
  int hits = 0;
  engine::RaycastHit hit;
  for (const auto& ray : rays)
    hits += bruteForce ? physics.RaycastBruteForce(ray, hit) : physics.Raycast(ray, hit);
  return hits;
}

// Fastest of a few passes, in nanoseconds per ray.
double NsPerRay(engine::Physics& physics, const std::vector<engine::Ray>& rays, bool bruteForce,
                int passes) {
  double best = 1e300;
  for (int i = 0; i < passes; ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CastAll(physics, rays, bruteForce));
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, elapsed.count() / static_cast<double>(rays.size()));
  }
  return best;
}

void BM_RaycastIndexed(benchmark::State& state) {
  Quiet();
  VoxelModel model(static_cast<int>(state.range(0)));
  const auto rays = ScreenGrid(model.radius, 64);
  model.Physics().UpdateIndex();
  int hits = 0;
  for (auto _ : state) hits = CastAll(model.Physics(), rays, false);
  state.counters["rays_per_second"] = benchmark::Counter(
      static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(rays.size());
}
BENCHMARK(BM_RaycastIndexed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RaycastBruteForce(benchmark::State& state) {
  Quiet();
  VoxelModel model(static_cast<int>(state.range(0)));
  const auto rays = ScreenGrid(model.radius, 16);
  model.Physics().UpdateIndex();
  for (auto _ : state) benchmark::DoNotOptimize(CastAll(model.Physics(), rays, true));
  state.counters["rays_per_second"] = benchmark::Counter(
      static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RaycastBruteForce)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The ratio the index is for: the scan's cost per ray over the index's, same rays, same run.
// Target: at least 100 at 100 000 boxes.
void BM_RaycastSpeedupOverBruteForce(benchmark::State& state) {
  Quiet();
  VoxelModel model(static_cast<int>(state.range(0)));
  const auto rays = ScreenGrid(model.radius, 16);
  model.Physics().UpdateIndex();
  double indexed = 0, brute = 0;
  for (auto _ : state) {
    indexed = NsPerRay(model.Physics(), rays, false, 20);
    brute = NsPerRay(model.Physics(), rays, true, 3);
  }
  state.counters["indexed_ns_per_ray"] = indexed;
  state.counters["brute_ns_per_ray"] = brute;
  state.counters["speedup"] = brute / indexed;
}
BENCHMARK(BM_RaycastSpeedupOverBruteForce)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// How the indexed cost grows from 10 000 to 100 000 boxes (target: below 3).
void BM_RaycastGrowth10kTo100k(benchmark::State& state) {
  Quiet();
  VoxelModel small(10000);
  VoxelModel large(100000);
  // The same screen grid over each model, so the share of rays that hit is the same.
  const auto smallRays = ScreenGrid(small.radius, 64);
  const auto largeRays = ScreenGrid(large.radius, 64);
  small.Physics().UpdateIndex();
  large.Physics().UpdateIndex();
  double a = 0, b = 0;
  for (auto _ : state) {
    a = NsPerRay(small.Physics(), smallRays, false, 10);
    b = NsPerRay(large.Physics(), largeRays, false, 10);
  }
  state.counters["ns_per_ray_10k"] = a;
  state.counters["ns_per_ray_100k"] = b;
  state.counters["growth"] = b / a;
}
BENCHMARK(BM_RaycastGrowth10kTo100k)->Iterations(3)->Unit(benchmark::kMillisecond);

// Index upkeep on a 100 000-cube model. Moving the model moves every collider: the tree is
// refitted, not rebuilt.
void BM_IndexRefitAfterModelMove(benchmark::State& state) {
  Quiet();
  VoxelModel model(static_cast<int>(state.range(0)));
  auto* root = model.engine->GetScene().FindObject("model");
  model.Physics().UpdateIndex();
  model.Physics().ResetCounters();
  float x = 0;
  for (auto _ : state) {
    root->GetTransform().SetPosition({x += 1, 0, 0});
    model.Physics().UpdateIndex();
  }
  state.counters["builds"] = static_cast<double>(model.Physics().BuildCount());
  state.counters["refits"] = static_cast<double>(model.Physics().RefitCount());
}
BENCHMARK(BM_IndexRefitAfterModelMove)->Arg(100000)->Unit(benchmark::kMillisecond);

// Hiding and showing the model takes every collider out and puts it back: a full build (plus
// the component enable/disable calls).
void BM_IndexRebuildAfterReactivation(benchmark::State& state) {
  Quiet();
  VoxelModel model(static_cast<int>(state.range(0)));
  auto* root = model.engine->GetScene().FindObject("model");
  model.Physics().UpdateIndex();
  model.Physics().ResetCounters();
  for (auto _ : state) {
    root->SetActive(false);
    root->SetActive(true);
    model.Physics().UpdateIndex();
  }
  state.counters["builds"] = static_cast<double>(model.Physics().BuildCount());
}
BENCHMARK(BM_IndexRebuildAfterReactivation)->Arg(100000)->Unit(benchmark::kMillisecond);

// A closed sphere of about 100 000 triangles: 224 segments × 224 rings.
std::shared_ptr<engine::Mesh> MakeSphere(int segments, int rings) {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float phi = v * glm::pi<float>();
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float theta = u * glm::two_pi<float>();
      positions.emplace_back(std::sin(phi) * std::cos(theta), -std::cos(phi),
                             std::sin(phi) * std::sin(theta));
      uvs.emplace_back(u, v);
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      // Wound so that cross(b - a, c - a) points outward.
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  auto mesh = std::make_shared<engine::Mesh>("sphere");
  mesh->SetPositions(std::move(positions));
  mesh->SetUvs(std::move(uvs));
  mesh->SetIndices(std::move(indices));
  return mesh;
}

void BM_MeshRaycast100kTriangles(benchmark::State& state) {
  Quiet();
  engine::Engine eng;
  auto mesh = MakeSphere(224, 224);
  auto* o = eng.GetScene().CreateObject("sphere");
  o->AddComponent<engine::MeshCollider>(mesh);
  const auto rays = ScreenGrid(1.0f, 64);
  engine::Physics& physics = eng.Get<engine::Physics>();
  int hits = CastAll(physics, rays, false);  // builds the triangle tree
  for (auto _ : state) hits = CastAll(physics, rays, false);
  state.counters["triangles"] = static_cast<double>(mesh->TriangleCount());
  state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(rays.size());
  state.counters["rays_per_second"] = benchmark::Counter(
      static_cast<double>(rays.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MeshRaycast100kTriangles)->Unit(benchmark::kMillisecond);

// The once-per-mesh-version cost: building the triangle tree after an edit.
void BM_MeshTreeBuild100kTriangles(benchmark::State& state) {
  Quiet();
  engine::Engine eng;
  auto mesh = MakeSphere(224, 224);
  eng.GetScene().CreateObject("sphere")->AddComponent<engine::MeshCollider>(mesh);
  engine::Physics& physics = eng.Get<engine::Physics>();
  const engine::Ray ray({0, 0, -5}, {0, 0, 1});
  engine::RaycastHit hit;
  for (auto _ : state) {
    mesh->SetIndices(std::vector<uint32_t>(mesh->Indices()));  // a new version
    benchmark::DoNotOptimize(physics.Raycast(ray, hit));
  }
}
BENCHMARK(BM_MeshTreeBuild100kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
