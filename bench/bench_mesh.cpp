// Mesh combining (the painted-cube merge that runs during play) and the ray-box slab test.
#include <benchmark/benchmark.h>

#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/math/Bounds.h"
#include "engine/math/Random.h"
#include "engine/render/MeshCombine.h"

namespace {

void BM_CombineCubes(benchmark::State& state) {
  const auto cube = engine::MakeCubeMesh();  // 6 faces, 24 vertices
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::CombineInstance> parts;
  parts.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Fills rows of 20 and layers of 400, so no two cubes share a cell: index 4999 lands at (19,
    // 9, 12).
    const glm::vec3 cell(i % 20, (i / 20) % 20, i / 400);
    // The part holds a raw pointer to the one shared mesh, so `cube` must outlive `parts`.
    parts.push_back({cube.get(), glm::translate(glm::mat4(1), cell)});
  }
  size_t vertices = 0;
  for (auto _ : state) {
    auto combined = engine::CombineMeshes(parts);
    vertices += combined->VertexCount();
    benchmark::DoNotOptimize(combined);
  }
  state.counters["vertices"] =
      benchmark::Counter(static_cast<double>(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CombineCubes)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RayBoxSlab(benchmark::State& state) {
  // The fixed seed repeats the same rays and boxes on each run.
  engine::RandomGenerator rng(1);
  std::vector<engine::Ray> rays;
  std::vector<engine::Bounds> boxes;
  for (int i = 0; i < 1024; ++i) {
    rays.emplace_back(rng.InsideUnitSphere() * 10.0f, rng.OnUnitSphere());
    boxes.push_back(engine::Bounds::FromCenterSize(rng.InsideUnitSphere() * 5.0f, glm::vec3(1)));
  }
  size_t tests = 0;
  int hits = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < rays.size(); ++i) {
      float t;
      // Since 7 is odd, stepping by it modulo 1024 pairs each box with a different ray and uses
      // every ray once per pass; box 147 gets ray 5. The mask needs the ray count to stay 1024.
      hits += boxes[i].IntersectRay(rays[(i * 7) & 1023], t) ? 1 : 0;
    }
    tests += rays.size();
  }
  // Using the total here keeps the compiler from removing the intersection tests.
  benchmark::DoNotOptimize(hits);
  state.counters["tests"] =
      benchmark::Counter(static_cast<double>(tests), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RayBoxSlab);

}  // namespace
