// Model costs per cube for a 20 000-cube model in 24 colour groups: reading and building the
// subtree, the set-up batches run back to back (their 0.1 s waits left out), restoring a save that
// lists about 20 000 painted cubes, writing and reading that save, and memory per cube once set
// up. Counters are per cube, plus the share of the designed waits the CPU work takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>

#include "BenchSupport.h"
#include "authoring/SampleModels.h"
#include "engine/core/Core.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/physics/Physics.h"
#include "game/core/GameStatics.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/JsonData.h"

namespace {

constexpr int CUBES = 20000;
constexpr int GROUPS = 24;
constexpr double DESIGNED_WAIT = 0.1;  // seconds before each batch

void Quiet() {
  engine::paths::SetPersistentDataPath("/tmp/tessera-bench");
  engine::log::SetStderrEnabled(false);
}

const tessera::ModelAsset& Asset() {
  static const tessera::ModelAsset asset = tessera::SampleModels::Sphere(CUBES, GROUPS);
  return asset;
}

const std::vector<uint8_t>& AssetBytes() {
  static const std::vector<uint8_t> bytes = *Asset().Encode();
  return bytes;
}

// Batches the set-up runs: one per 200 children of each root child (at least one), as designed.
int BatchCount(const engine::SceneObject& root, int perBatch) {
  int batches = 0;
  for (const auto& child : root.Children()) batches += static_cast<int>(child->ChildCount()) / perBatch + 1;
  return batches;
}


struct World {
  World() {
    tessera::ResetGameStatics();
    Quiet();
    engine.GetScene().CreateObject("Player")->AddComponent<tessera::PlayerController>();
    engine.StepFrames(1);
  }
  ~World() { tessera::Model::currentData.reset(); }
  engine::Engine engine;
};

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_ModelLoadAndBuild(benchmark::State& state) {
  World w;
  const size_t cubes = Asset().CubeCount();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto asset = tessera::ModelAsset::Decode(AssetBytes(), "sphere");
    engine::SceneObject* root = tessera::ModelLoader::Instantiate(w.engine.GetScene(), *asset);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    w.engine.GetScene().DestroyImmediate(root);
    w.engine.StepFrames(1);
    state.ResumeTiming();
  }
  state.counters["cubes"] = static_cast<double>(cubes);
  state.counters["us_per_cube"] = seconds / static_cast<double>(state.iterations()) / static_cast<double>(cubes) * 1e6;
  state.counters["file_bytes_per_cube"] = static_cast<double>(AssetBytes().size()) / static_cast<double>(cubes);
}
BENCHMARK(BM_ModelLoadAndBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ModelSetupBatches(benchmark::State& state) {
  World w;
  const size_t cubes = Asset().CubeCount();
  double setupSeconds = 0;
  double loadSeconds = 0;
  int batches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto loadStart = std::chrono::steady_clock::now();
    auto asset = tessera::ModelAsset::Decode(AssetBytes(), "sphere");
    asset->delayTime = 0;  // batches back to back: one per frame
    engine::SceneObject* root = tessera::ModelLoader::Instantiate(w.engine.GetScene(), *asset);
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    batches = BatchCount(*root, asset->numberOfCubeEachSetting);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    root->GetComponent<tessera::Model>()->SetupModelData();
    // The last batch ends the model's tasks.
    while (root->GetComponent<tessera::Model>()->RunningTaskCount() > 0) w.engine.Step(1.0f / 30);
    setupSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    w.engine.GetScene().DestroyImmediate(root);
    w.engine.StepFrames(1);
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["batches"] = batches;
  state.counters["setup_us_per_cube"] = setupSeconds / n / static_cast<double>(cubes) * 1e6;
  // The goal: load and set-up together under a tenth of the waits the set-up is designed with.
  state.counters["cpu_share_of_waits"] = (setupSeconds + loadSeconds) / n / (batches * DESIGNED_WAIT);
}
BENCHMARK(BM_ModelSetupBatches)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap in use for the model once set up, its collider index built, per cube. Counts what the
// process had to grow for it; run it on its own (--benchmark_filter=ModelMemory) so that earlier
// benchmarks have not already grown the shared tables.
void BM_ModelMemoryPerCube(benchmark::State& state) {
  const size_t cubes = Asset().CubeCount();
  double perCube = 0;
  for (auto _ : state) {
    const size_t before = HeapInUse();
    {
      World w;
      auto asset = tessera::ModelAsset::Decode(AssetBytes(), "sphere");
      asset->delayTime = 0;
      engine::SceneObject* root = tessera::ModelLoader::Instantiate(w.engine.GetScene(), *asset);
      asset.Value() = {};
      root->GetComponent<tessera::Model>()->SetupModelData();
      while (root->GetComponent<tessera::Model>()->RunningTaskCount() > 0) w.engine.Step(1.0f / 30);
      w.engine.Get<engine::Physics>().UpdateIndex();  // built by the first touch ray otherwise
      perCube = static_cast<double>(HeapInUse() - before) / static_cast<double>(cubes);
    }
  }
  state.counters["heap_bytes_per_cube"] = perCube;
}
BENCHMARK(BM_ModelMemoryPerCube)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ModelRestorePaintedCubes(benchmark::State& state) {
  World w;
  size_t restored = 0;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine::SceneObject* root = tessera::ModelLoader::Instantiate(w.engine.GetScene(), Asset());
    auto* model = root->GetComponent<tessera::Model>();
    tessera::Model::currentData = std::make_shared<tessera::JsonData>(bench::PaintedRecord(*root));
    restored = tessera::Model::currentData->listColoredObjectIndex->size();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    model->HandleLastSaveData();
    w.engine.Step(1.0f / 30);  // the first frame merges every group's restored cubes
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    w.engine.GetScene().DestroyImmediate(root);
    w.engine.StepFrames(1);
    state.ResumeTiming();
  }
  state.counters["painted_cubes"] = static_cast<double>(restored);
  state.counters["us_per_cube"] = seconds / static_cast<double>(state.iterations()) / static_cast<double>(restored) * 1e6;
}
BENCHMARK(BM_ModelRestorePaintedCubes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveFileWriteAndRead(benchmark::State& state) {
  World w;
  engine::SceneObject* root = tessera::ModelLoader::Instantiate(w.engine.GetScene(), Asset());
  const tessera::JsonData record = bench::PaintedRecord(*root);
  const std::string path = "/tmp/tessera-bench/savedata-bench.json";
  (void)engine::files::CreateDirectories("/tmp/tessera-bench");
  double writeSeconds = 0;
  double readSeconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto written = record.WriteToFile(path);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tessera::JsonData::ReadFromFile(path));
    auto t2 = std::chrono::steady_clock::now();
    if (!written) state.SkipWithError(written.ErrorMessage().c_str());
    writeSeconds += std::chrono::duration<double>(t1 - t0).count();
    readSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double cubes = static_cast<double>(record.listColoredObjectIndex->size());
  const double n = static_cast<double>(state.iterations());
  state.counters["painted_cubes"] = cubes;
  state.counters["write_us_per_cube"] = writeSeconds / n / cubes * 1e6;
  state.counters["read_us_per_cube"] = readSeconds / n / cubes * 1e6;
  state.counters["file_bytes_per_cube"] =
      static_cast<double>(engine::files::ReadText(path)->size()) / cubes;
  (void)engine::files::Delete(path);
}
BENCHMARK(BM_SaveFileWriteAndRead)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
