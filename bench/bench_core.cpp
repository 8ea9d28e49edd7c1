// Engine core costs: frames over many objects, waiting tasks, instantiating and destroying.
#include <benchmark/benchmark.h>

#include "engine/core/Core.h"
#include "engine/io/Paths.h"

namespace {

class Idle : public engine::Component {
 protected:
  // Gives the otherwise empty update a visible effect, so the compiler can't drop its body.
  void Update() override { benchmark::DoNotOptimize(this); }
};

class Waiter : public engine::Component {
 public:
  engine::Task Wait() {
    // At 1/30 s per step a wait lasts about 108 000 steps, so the frames measure tasks that stay
    // suspended.
    for (;;) co_await engine::WaitForSeconds{3600.0f};
  }
};

void Quiet() {
  engine::paths::SetPersistentDataPath("/tmp/tessera-bench");
  engine::log::SetStderrEnabled(false);
}

void BM_FrameIdleUpdate(benchmark::State& state) {
  Quiet();
  engine::Engine eng;
  const int n = static_cast<int>(state.range(0));
  {
    // The inner block ends the batch before the first frame is stepped.
    engine::Scene::CreationBatch batch(eng.GetScene());
    for (int i = 0; i < n; ++i) eng.GetScene().CreateObject("o")->AddComponent<Idle>();
  }
  // Two untimed frames keep first-frame work out of the measurement.
  eng.StepFrames(2);
  for (auto _ : state) eng.Step(1.0f / 30);
  // The rate is n times the iterations over the elapsed time, and the inversion turns it into
  // seconds per object. With 100 000 objects and 2 ms per frame, that is 5e7 objects per second,
  // or 20 ns each.
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameIdleUpdate)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FrameWaitingTasks(benchmark::State& state) {
  Quiet();
  engine::Engine eng;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* w = eng.GetScene().CreateObject("o")->AddComponent<Waiter>();
    w->StartCoroutine(w->Wait());
  }
  eng.StepFrames(2);
  for (auto _ : state) eng.Step(1.0f / 30);
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWaitingTasks)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each iteration creates and destroys n objects besides the root: for 20 000, that is 10 000 cubes
// with one faces child each. The root is not counted in the per-object figure.
void BM_InstantiateAndDestroySubtree(benchmark::State& state) {
  Quiet();
  engine::Engine eng;
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    auto* root = eng.GetScene().Instantiate([n](engine::Scene& s) {
      auto* r = s.CreateObject("root");
      // Groups of cubes, each cube with a faces child, as a model asset is laid out.
      for (int i = 0; i < n / 2; ++i) {
        auto* cube = s.CreateObject("cube", r);
        cube->AddComponent<Idle>();
        s.CreateObject("faces", cube);
      }
      return r;
    });
    eng.GetScene().DestroyImmediate(root);
    // This step stays inside the timed loop, so the cost of releasing is part of the result.
    eng.Step(1.0f / 30);  // releases the memory
  }
  state.counters["ns_per_object"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InstantiateAndDestroySubtree)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace


