// The voxelizer on two shipped sources (from scripts/fetch-sources) at two resolutions: wall time
// per model, rays per second, and how the cost grows with the resolution (cubes and rays are
// reported as counters; compare the two resolutions of one source). Without the sources the
// cases report themselves skipped.
#ifdef TESSERA_HAVE_VOXELIZER

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/io/Files.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

#ifndef TESSERA_BENCH_SOURCE_ROOT
#define TESSERA_BENCH_SOURCE_ROOT "."
#endif

namespace {

std::string SourcesFolder() {
  if (const char* env = std::getenv("TESSERA_SOURCES")) return env;
  return std::string(TESSERA_BENCH_SOURCE_ROOT) + "/.cache/sources";
}

struct Case {
  const char* path;  // under the sources folder
  voxelizer::ImportOptions import;
};

const Case TRUCK{"packages/assimp-testmodels/usr/share/assimp/models/glTF/CesiumMilkTruck/CesiumMilkTruck.gltf", {}};
const Case TEAPOT{"archives/Scopia/scopia/teapot/teapot.obj", {voxelizer::UpAxis::PosY, 180.0f, true, {}}};

void Voxelize(benchmark::State& state, const Case& c) {
  const std::string path = engine::files::Join(SourcesFolder(), c.path);
  if (!engine::files::Exists(path)) {
    state.SkipWithError("source missing: run scripts/fetch-sources");
    return;
  }
  auto source = voxelizer::ImportModel(path, c.import);
  if (!source) {
    state.SkipWithError(source.ErrorMessage().c_str());
    return;
  }
  engine::log::SetMinLevel(engine::LogLevel::Error);
  double cubes = 0;
  double rays = 0;
  double seconds = 0;
  for (auto _ : state) {
    engine::Engine engine;
    voxelizer::VoxelizerOptions options;
    options.resolution = static_cast<int>(state.range(0));
    options.maxColors = 12;
    const auto setup = voxelizer::BuildVoxelizer(engine.GetScene(), *source, options);
    auto run = voxelizer::RunVoxelizer(engine, setup);
    if (!run) {
      state.SkipWithError(run.ErrorMessage().c_str());
      return;
    }
    cubes = static_cast<double>(run->cubes);
    rays = static_cast<double>(run->rays);
    seconds += run->seconds;
  }
  state.counters["cubes"] = cubes;
  state.counters["rays"] = rays;
  state.counters["rays_per_second"] = benchmark::Counter(rays * static_cast<double>(state.iterations()) / seconds);
  state.counters["seconds_per_cube_us"] = seconds / static_cast<double>(state.iterations()) / cubes * 1e6;
}

void BM_VoxelizeMilkTruck(benchmark::State& state) { Voxelize(state, TRUCK); }
void BM_VoxelizeTeapot(benchmark::State& state) { Voxelize(state, TEAPOT); }

BENCHMARK(BM_VoxelizeMilkTruck)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VoxelizeTeapot)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

#endif  // TESSERA_HAVE_VOXELIZER
