// The benchmark table's voxelizer and mesh ray-cast figures, on the shipped models' sources
// (assets/sources/manifest; scripts/fetch-sources puts them in .cache/sources, and without them
// these cases report themselves skipped):
//   voxelizer  seconds and rays per second of each source at its shipped settings, and how the
//              CPU cost per cube grows from 64 to 256 across (goal: at most 1.5, linear in cubes)
//   ray cast   our mesh ray cast (Physics::Raycast on a MeshCollider, as the voxelizer casts)
//              against Embree's rtcIntersect1 on the same mesh and the same rays, single rays on
//              one thread (goal: at least half of Embree's throughput). Built only with Embree.
#ifdef TESSERA_HAVE_VOXELIZER

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#ifdef TESSERA_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

#include "Figures.h"
#include "engine/base/Log.h"
#include "Sources.h"
#include "engine/core/Engine.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

namespace {

using bench::Figure;
using bench::Goal;
using bench::ShippedSources;
using bench::SourceCase;

struct RunCost {
  double seconds = 0;
  size_t cubes = 0;
  uint64_t rays = 0;
  double cpuSeconds = 0;  // this thread's, set up to finished model (a run is single-threaded)
};

// The fastest of `runs` voxelizations of an imported source (by wall time; cpuSeconds is the
// least of the runs' too).
RunCost Voxelize(const voxelizer::SourceMesh& source, voxelizer::VoxelizerOptions options, int runs,
                 std::string& error) {
  RunCost best{1e9, 0, 0, 1e9};
  for (int i = 0; i < runs; ++i) {
    engine::Engine engine;
    const auto setup = voxelizer::BuildVoxelizer(engine.GetScene(), source, options);
    const double cpuStart = bench::ThreadSeconds();
    auto run = voxelizer::RunVoxelizer(engine, setup, 2000);
    const double cpu = bench::ThreadSeconds() - cpuStart;
    if (!run) {
      error = run.ErrorMessage();
      return {};
    }
    if (run->seconds < best.seconds) best = {run->seconds, run->cubes, run->rays, best.cpuSeconds};
    best.cpuSeconds = std::min(best.cpuSeconds, cpu);
  }
  return best;
}

void Quiet() {
  engine::paths::SetPersistentDataPath("/tmp/tessera-bench");
  engine::log::SetStderrEnabled(false);
  engine::log::SetMinLevel(engine::LogLevel::Error);
}

void BM_TableVoxelizer(benchmark::State& state) {
  Quiet();
  std::string error;
  const auto cases = ShippedSources(error);
  if (cases.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    bool any = false;
    for (const SourceCase& c : cases) {
      if (!engine::files::Exists(c.command.source)) continue;
      auto source = voxelizer::ImportModel(c.command.source, c.command.import);
      if (!source) {
        bench::Note("voxelizer", c.name + ": " + source.ErrorMessage());
        continue;
      }
      const RunCost cost = Voxelize(*source, c.command.voxelizer, 2, error);
      if (cost.cubes == 0) {
        bench::Note("voxelizer", c.name + ": " + error);
        continue;
      }
      any = true;
      Figure f;
      f.name = "voxelizer: rays per second, " + c.name + " at " + std::to_string(c.command.voxelizer.resolution) +
               " across";
      f.value = static_cast<double>(cost.rays) / cost.seconds;
      f.reference = std::numeric_limits<double>::quiet_NaN();
      f.unit = "rays/s";
      f.note = std::to_string(cost.cubes) + " cubes, " + std::to_string(cost.rays) + " rays in " +
               std::to_string(cost.seconds).substr(0, 5) +
               " s (whole run: scan, colours, faces, blocks)";
      bench::Report(state, std::move(f));
    }
    if (!any) {
      state.SkipWithError("sources missing: run scripts/fetch-sources");
      return;
    }
  }
}
BENCHMARK(BM_TableVoxelizer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Cost growth with the resolution on the teapot (a closed, smooth source of the shipped set).
void BM_TableVoxelizerGrowth(benchmark::State& state) {
  Quiet();
  std::string error;
  const auto cases = ShippedSources(error);
  const auto it = std::find_if(cases.begin(), cases.end(), [](const SourceCase& c) { return c.name == "Teapot"; });
  if (it == cases.end() || !engine::files::Exists(it->command.source)) {
    state.SkipWithError("source missing: run scripts/fetch-sources");
    return;
  }
  auto source = voxelizer::ImportModel(it->command.source, it->command.import);
  if (!source) {
    state.SkipWithError(source.ErrorMessage().c_str());
    return;
  }
  for (auto _ : state) {
    voxelizer::VoxelizerOptions options = it->command.voxelizer;
    // CPU time, the least of several runs taken in turns (the machine is shared, and the load
    // comes in bursts: the short run's least of seven in a row moved by 75 % between runs).
    RunCost small{1e9, 0, 0, 1e9};
    RunCost large{1e9, 0, 0, 1e9};
    bool failed = false;
    for (int round = 0; round < 3 && !failed; ++round) {
      options.resolution = 64;
      const RunCost s = Voxelize(*source, options, 3, error);
      failed = s.cubes == 0;
      if (!failed && s.cpuSeconds < small.cpuSeconds) small = s;
      if (failed || round == 2) continue;
      options.resolution = 256;
      const RunCost l = Voxelize(*source, options, 1, error);
      failed = l.cubes == 0;
      if (!failed && l.cpuSeconds < large.cpuSeconds) large = l;
    }
    if (failed) small.cubes = 0;
    if (small.cubes == 0 || large.cubes == 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    const double smallPerCube = small.cpuSeconds / static_cast<double>(small.cubes);
    const double largePerCube = large.cpuSeconds / static_cast<double>(large.cubes);
    bench::Report(state, {"voxelizer: cost per cube, Teapot at 256 across / at 64",
                          largePerCube * 1e6, smallPerCube * 1e6, "us/cube", Goal::AtMost, 1.5,
                          std::to_string(large.cubes) + " vs " + std::to_string(small.cubes) +
                              " cubes, " + std::to_string(large.cpuSeconds).substr(0, 5) +
                              " s vs " + std::to_string(small.cpuSeconds).substr(0, 5) +
                              " s of CPU (least of 2 and 9 runs, in turns)"});
  }
}
BENCHMARK(BM_TableVoxelizerGrowth)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#ifdef TESSERA_HAVE_EMBREE

// The voxelizer's rays over a mesh: from each of the six sides a grid of parallel rays, one per
// cube across (`primary`), and after each hit the ray on from half a cube past it as the scan
// walks through a model (`all` holds both, in the order the scan casts them).
struct ScanRaySet {
  std::vector<engine::Ray> primary;
  std::vector<engine::Ray> all;
};

ScanRaySet ScanRays(engine::Physics& physics, const engine::Mesh& mesh, int across) {
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const glm::vec3& p : mesh.Positions()) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec3 extent = hi - lo;
  const float cs = std::max({extent.x, extent.y, extent.z}) / static_cast<float>(across);
  ScanRaySet rays;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      glm::vec3 d(0.0f);
      d[axis] = sign;
      for (float a = lo[u] + cs * 0.5f; a < hi[u]; a += cs)
        for (float b = lo[v] + cs * 0.5f; b < hi[v]; b += cs) {
          glm::vec3 o;
          o[axis] = sign > 0 ? lo[axis] - cs : hi[axis] + cs;
          o[u] = a;
          o[v] = b;
          engine::Ray ray(o, d);
          engine::RaycastHit hit;
          rays.primary.push_back(ray);
          for (int k = 0; k < 64; ++k) {
            rays.all.push_back(ray);
            if (!physics.Raycast(ray, hit)) break;
            ray = engine::Ray(hit.point + d * (cs * 0.5f), d);
          }
        }
    }
  return rays;
}

struct EmbreeScene {
  explicit EmbreeScene(const engine::Mesh& mesh) {
    device = rtcNewDevice(nullptr);
    scene = rtcNewScene(device);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    const auto& positions = mesh.Positions();
    const auto& indices = mesh.Indices();
    auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                          3 * sizeof(float), positions.size()));
    for (size_t i = 0; i < positions.size(); ++i) {
      v[3 * i] = positions[i].x;
      v[3 * i + 1] = positions[i].y;
      v[3 * i + 2] = positions[i].z;
    }
    auto* t = static_cast<unsigned*>(rtcSetNewGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                             3 * sizeof(unsigned), indices.size() / 3));
    std::copy(indices.begin(), indices.begin() + static_cast<std::ptrdiff_t>(indices.size() / 3 * 3), t);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
  }
  ~EmbreeScene() {
    rtcReleaseScene(scene);
    rtcReleaseDevice(device);
  }
  EmbreeScene(const EmbreeScene&) = delete;
  EmbreeScene& operator=(const EmbreeScene&) = delete;

  // Distance to the nearest hit, or infinity.
  float Cast(const engine::Ray& ray) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh;
    rh.ray.org_x = ray.origin.x;
    rh.ray.org_y = ray.origin.y;
    rh.ray.org_z = ray.origin.z;
    rh.ray.dir_x = ray.direction.x;
    rh.ray.dir_y = ray.direction.y;
    rh.ray.dir_z = ray.direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    rh.ray.mask = ~0u;
    rh.ray.flags = 0;
    rh.ray.time = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<float>::infinity() : rh.ray.tfar;
  }

  RTCDevice device = nullptr;
  RTCScene scene = nullptr;
};

// Fastest of a few passes over the rays, in this thread's CPU seconds per ray.
template <typename Fn>
double SecondsPerRay(const std::vector<engine::Ray>& rays, int passes, Fn&& cast) {
  double best = 1e9;
  for (int p = 0; p < passes; ++p) {
    float sink = 0;
    const double start = bench::ThreadSeconds();
    for (const engine::Ray& ray : rays) sink += cast(ray);
    best = std::min(best, (bench::ThreadSeconds() - start) / static_cast<double>(rays.size()));
    benchmark::DoNotOptimize(sink);
  }
  return best;
}

void BM_TableRaycastVsEmbree(benchmark::State& state) {
  Quiet();
  std::string error;
  const auto cases = ShippedSources(error);
  constexpr int ACROSS = 128;
  for (auto _ : state) {
    bool any = false;
    for (const SourceCase& c : cases) {
      if (!engine::files::Exists(c.command.source)) continue;
      auto source = voxelizer::ImportModel(c.command.source, c.command.import);
      if (!source || !source->mesh) continue;
      const engine::Mesh& mesh = *source->mesh;
      engine::Engine eng;
      eng.GetScene().CreateObject("source")->AddComponent<engine::MeshCollider>(source->mesh);
      engine::Physics& physics = eng.Get<engine::Physics>();
      const ScanRaySet rays = ScanRays(physics, mesh, ACROSS);
      const EmbreeScene embree(mesh);
      engine::RaycastHit hit;
      const float inf = std::numeric_limits<float>::infinity();
      auto ours = [&](const engine::Ray& ray) { return physics.Raycast(ray, hit) ? hit.distance : inf; };
      auto theirs = [&](const engine::Ray& ray) { return embree.Cast(ray); };
      // Where the answers differ: ours is hit from the front only, Embree from both sides, which
      // matters for the rays that go on from inside the mesh.
      auto agreement = [&](const std::vector<engine::Ray>& list) {
        size_t same = 0;
        for (const engine::Ray& ray : list) {
          const float a = ours(ray), b = theirs(ray);
          if ((std::isinf(a) && std::isinf(b)) || std::abs(a - b) <= 1e-4f * (1.0f + std::abs(b))) ++same;
        }
        return std::to_string(static_cast<int>(100.0 * static_cast<double>(same) / static_cast<double>(list.size())));
      };
      any = true;
      const std::string triangles = std::to_string(mesh.TriangleCount()) + " triangles";
      for (const bool primary : {true, false}) {
        const std::vector<engine::Ray>& list = primary ? rays.primary : rays.all;
        Figure f;
        f.name = std::string("ray cast: our rays/s / Embree rtcIntersect1, ") +
                 (primary ? "scan rays from outside, " : "scan rays with those going on from inside, ") + c.name +
                 " (" + triangles + ")";
        f.value = 1.0 / SecondsPerRay(list, 5, ours);
        f.reference = 1.0 / SecondsPerRay(list, 5, theirs);
        f.unit = "rays/s";
        f.goal = primary ? Goal::AtLeast : Goal::None;
        f.target = 0.5;
        f.note = std::to_string(list.size()) + " rays, same nearest hit on " + agreement(list) + "%" +
                 (primary ? "" : " (Embree stops at back faces, ours goes on to the next front face)");
        bench::Report(state, std::move(f));
      }
    }
    if (!any) {
      state.SkipWithError("sources missing: run scripts/fetch-sources");
      return;
    }
  }
}
BENCHMARK(BM_TableRaycastVsEmbree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#endif  // TESSERA_HAVE_EMBREE

}  // namespace

#endif  // TESSERA_HAVE_VOXELIZER
