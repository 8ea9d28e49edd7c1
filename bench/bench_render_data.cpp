// Render data costs: building a camera's draw list over many mesh renderers (visible, after the
// model moved, mostly culled), reported as time per renderer so sizes compare directly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace {

void Quiet() {
  engine::paths::SetPersistentDataPath("/tmp/tessera-bench");
  engine::log::SetStderrEnabled(false);
}

// A voxel model of n cubes in a roughly cubic block under one root, eight colour materials,
// every other cube recoloured through its own override, and a camera that frames all of it.
struct ModelScene {
  engine::Engine eng;
  engine::SceneObject* root = nullptr;
  engine::Camera* camera = nullptr;
  std::vector<engine::MaterialPtr> materials;
  engine::DrawList list;

  explicit ModelScene(int n) {
    engine::Scene& scene = eng.GetScene();
    auto cube = engine::MakeCubeMesh();
    for (int i = 0; i < 8; ++i) materials.push_back(std::make_shared<engine::Material>());
    const int side = static_cast<int>(std::ceil(std::cbrt(static_cast<double>(n))));
    const float half = 0.5f * static_cast<float>(side);  // centred, so turning keeps it in view
    root = scene.CreateObject("model");
    {
      engine::Scene::CreationBatch batch(scene);
      for (int i = 0; i < n; ++i) {
        engine::SceneObject* o = scene.CreateObject("cube", root);
        o->GetTransform().SetLocalPosition(glm::vec3(static_cast<float>(i % side),
                                                     static_cast<float>((i / side) % side),
                                                     static_cast<float>(i / (side * side))) -
                                           half);
        o->AddComponent<engine::MeshFilter>(cube);
        auto* r = o->AddComponent<engine::MeshRenderer>(materials[static_cast<size_t>(i % 8)]);
        if (i % 2) r->SetPropertyBlockColor(engine::COLOR_PROPERTY, engine::Color::Red());
      }
    }
    engine::SceneObject* cam = scene.CreateObject("camera");
    cam->GetTransform().SetLocalPosition({0, 0, -4.0f * static_cast<float>(side)});
    camera = cam->AddComponent<engine::Camera>();
    camera->SetOrthographicSize(static_cast<float>(side) * 1.5f);  // the whole model, turned or not
    World().BuildDrawList(*camera, list);  // first build computes every placement
  }
  engine::RenderWorld& World() { return eng.Get<engine::RenderWorld>(); }
};

void PerRenderer(benchmark::State& state, int n, const ModelScene& s) {
  state.counters["ns_per_renderer"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["drawn"] = static_cast<double>(s.list.items.size());
  state.counters["batches"] = static_cast<double>(s.list.batches.size());
}

void BM_BuildDrawList(benchmark::State& state) {
  Quiet();
  const int n = static_cast<int>(state.range(0));
  ModelScene s(n);
  for (auto _ : state) {
    s.World().BuildDrawList(*s.camera, s.list);
    benchmark::DoNotOptimize(s.list.items.data());
  }
  PerRenderer(state, n, s);
}
BENCHMARK(BM_BuildDrawList)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The orbit rig turns the model every frame: every placement is recomputed.
void BM_BuildDrawListAfterModelMoves(benchmark::State& state) {
  Quiet();
  const int n = static_cast<int>(state.range(0));
  ModelScene s(n);
  float yaw = 0;
  for (auto _ : state) {
    yaw += 1.0f;
    s.root->GetTransform().SetLocalEulerAngles({0, yaw, 0});
    s.World().BuildDrawList(*s.camera, s.list);
    benchmark::DoNotOptimize(s.list.items.data());
  }
  PerRenderer(state, n, s);
}
BENCHMARK(BM_BuildDrawListAfterModelMoves)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);

// Zoomed in on a corner: most renderers are culled by the view box.
void BM_BuildDrawListZoomedIn(benchmark::State& state) {
  Quiet();
  const int n = static_cast<int>(state.range(0));
  ModelScene s(n);
  s.camera->SetOrthographicSize(2.0f);
  for (auto _ : state) {
    s.World().BuildDrawList(*s.camera, s.list);
    benchmark::DoNotOptimize(s.list.items.data());
  }
  PerRenderer(state, n, s);
}
BENCHMARK(BM_BuildDrawListZoomedIn)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace
