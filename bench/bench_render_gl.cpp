// Frames per second and draw calls of the GL renderer on Mesa's llvmpipe (headless EGL) for
// flat grids of 1 000, 10 000 and 50 000 cubes in four colours (each cube with the faces no
// neighbour covers), drawn three ways in the same run:
//   naive     one renderer per cube, one draw call each (instancing off)
//   instanced the same renderers, cubes with the same faces sharing a mesh, drawn instanced
//   merged    the cubes of each colour combined into one mesh, one renderer per colour
// Compare the rows' frame rates: the merged path's draw calls stay at four whatever the count.
// Compiled only where the bench links the headless platform library.
#if defined(TESSERA_HAVE_PLATFORM_HEADLESS)

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Core.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"
#include "platform/gl/GlFrame.h"
#include "platform/headless/HeadlessContext.h"

#include "Figures.h"

namespace {

enum class Path { Naive = 0, Instanced = 1, Merged = 2 };

// One scene at a time; rebuilt when a benchmark asks for another count or path, so that Google
// Benchmark's repeated calls of one case do not rebuild it.
struct BenchScene {
  int cubes = -1;
  Path path = Path::Naive;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<platform::HeadlessContext> context;

  ~BenchScene() { Reset(); }
  void Reset() {
    context.reset();
    engine.reset();
  }

  bool Build(int count, Path p) {
    if (engine && count == cubes && p == path) return true;
    Reset();
    engine::log::SetMinLevel(engine::LogLevel::Warning);
    engine = std::make_unique<engine::Engine>();
    auto made = platform::HeadlessContext::Create(*engine, {720, 1280, platform::gl::GlApi::DesktopCore});
    if (!made) return false;
    context = std::move(*made);
    cubes = count;
    path = p;
    context->Renderer().SetInstancing(p != Path::Naive);

    engine::Scene& scene = engine->GetScene();
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::vector<engine::MaterialPtr> materials;
    for (int i = 0; i < 4; ++i)
      materials.push_back(std::make_shared<engine::Material>(
          "colour", engine::MaterialKind::Lit, engine::HSVToRGB(static_cast<float>(i) / 4.0f, 0.7f, 0.9f)));
    // Each cube draws the faces that no neighbour covers (the ground plate covers the bottoms),
    // as the game's cubes do; cubes with the same open faces share a mesh.
    std::vector<std::shared_ptr<engine::Mesh>> meshByFaces(64);
    auto meshFor = [&](int x, int z) {
      int mask = 1 << static_cast<int>(engine::CubeFace::Top);
      auto open = [&](int nx, int nz) { return nx < 0 || nz < 0 || nx >= side || nz * side + nx >= count; };
      if (open(x - 1, z)) mask |= 1 << static_cast<int>(engine::CubeFace::Left);
      if (open(x + 1, z)) mask |= 1 << static_cast<int>(engine::CubeFace::Right);
      if (open(x, z - 1)) mask |= 1 << static_cast<int>(engine::CubeFace::Back);
      if (open(x, z + 1)) mask |= 1 << static_cast<int>(engine::CubeFace::Forward);
      auto& mesh = meshByFaces[static_cast<size_t>(mask)];
      if (!mesh) {
        mesh = std::make_shared<engine::Mesh>("cube faces");
        for (int f = 0; f < engine::CUBE_FACE_COUNT; ++f)
          if (mask & (1 << f)) mesh->AppendCubeFace(static_cast<engine::CubeFace>(f));
      }
      return mesh;
    };
    std::vector<std::vector<engine::CombineInstance>> groups(4);
    for (int i = 0; i < count; ++i) {
      const int x = i % side, z = i / side;
      const size_t colour = static_cast<size_t>((x / 8 + z / 8) % 4);
      const glm::vec3 position(static_cast<float>(x), 0.0f, static_cast<float>(z));
      const auto mesh = meshFor(x, z);
      if (p == Path::Merged) {
        groups[colour].push_back({mesh.get(), glm::translate(glm::mat4(1.0f), position)});
        continue;
      }
      engine::SceneObject* o = scene.CreateObject("Cube");
      o->GetTransform().SetPosition(position);
      o->AddComponent<engine::MeshFilter>(mesh);
      o->AddComponent<engine::MeshRenderer>(materials[colour]);
    }
    if (p == Path::Merged)
      for (size_t c = 0; c < groups.size(); ++c) {
        if (groups[c].empty()) continue;
        engine::SceneObject* o = scene.CreateObject("Merged");
        o->AddComponent<engine::MeshFilter>(engine::CombineMeshes(groups[c]));
        o->AddComponent<engine::MeshRenderer>(materials[c]);
      }

    engine::SceneObject* cameraObject = scene.CreateObject("Camera");
    cameraObject->SetTag(engine::MAIN_CAMERA_TAG);
    const glm::quat rotation = engine::QuatFromEuler({30, 45, 0});
    const glm::vec3 centre(side * 0.5f, 0, side * 0.5f);
    cameraObject->GetTransform().SetPosition(centre - rotation * glm::vec3(0, 0, side * 2.0f + 10));
    cameraObject->GetTransform().SetRotation(rotation);
    auto* camera = cameraObject->AddComponent<engine::Camera>();
    // Wide enough for the whole diamond the grid makes on a portrait screen.
    camera->SetOrthographicSize(side * 1.3f + 2);
    camera->SetFarClipPlane(side * 4.0f + 50);
    engine->StepFrames(1);  // wakes everything and uploads the meshes
    return true;
  }
};

BenchScene g_scene;

void BM_RenderCubes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto path = static_cast<Path>(state.range(1));
  if (!g_scene.Build(count, path)) {
    state.SkipWithError("no headless GL context");
    return;
  }
  platform::gl::GlRenderer& renderer = g_scene.context->Renderer();
  g_scene.context->MakeCurrent();
  uint64_t drawCalls = 0;
  for (auto _ : state) {
    renderer.BeginFrame();
    platform::gl::DrawFrame(*g_scene.engine, renderer);
    renderer.Finish();
    drawCalls = renderer.DrawCallCount();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["draw_calls"] = static_cast<double>(drawCalls);
  state.counters["cubes"] = count;
  static const char* NAMES[] = {"naive", "instanced", "merged"};
  state.SetLabel(NAMES[state.range(1)]);
}

BENCHMARK(BM_RenderCubes)
    ->ArgsProduct({{1000, 10000, 50000}, {0, 1, 2}})
    ->ArgNames({"cubes", "path"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// The table's rendering figures, all from one run: the frame time of per-cube drawing over that
// of merged meshes at 50 000 cubes (goal: at least 10), and the merged path's draw calls at
// 50 000 cubes over those at 1 000 (goal: 1, the count does not grow with the cubes). Frame
// time is wall time to the end of a glFinish: llvmpipe rasterises on worker threads.
struct FrameCost {
  double seconds = 0;  // per frame, the fastest of a few rounds
  uint64_t drawCalls = 0;
};

// `shrink` > 1 draws into a screen that much smaller on each side, to show what rasterising
// costs on the software renderer.
FrameCost MeasureFrames(int count, Path path, int frames, int shrink = 1) {
  FrameCost cost{1e9, 0};
  if (!g_scene.Build(count, path)) return {};
  platform::gl::GlRenderer& renderer = g_scene.context->Renderer();
  g_scene.context->MakeCurrent();
  if (shrink > 1) g_scene.context->Resize(720 / shrink, 1280 / shrink);
  for (int round = 0; round < 3; ++round) {
    const double start = bench::WallSeconds();
    for (int i = 0; i < frames; ++i) {
      renderer.BeginFrame();
      platform::gl::DrawFrame(*g_scene.engine, renderer);
      renderer.Finish();
    }
    cost.seconds = std::min(cost.seconds, (bench::WallSeconds() - start) / frames);
    cost.drawCalls = renderer.DrawCallCount();
  }
  if (shrink > 1) g_scene.context->Resize(720, 1280);
  return cost;
}

void BM_TableRendering(benchmark::State& state) {
  for (auto _ : state) {
    const FrameCost naiveLarge = MeasureFrames(50000, Path::Naive, 3);
    if (!g_scene.context) {
      state.SkipWithError("no headless GL context");
      return;
    }
    bench::Note("renderer", g_scene.context->Renderer().Description());
    const FrameCost mergedLarge = MeasureFrames(50000, Path::Merged, 20);
    const FrameCost naiveSmall = MeasureFrames(1000, Path::Naive, 20);
    const FrameCost mergedSmall = MeasureFrames(1000, Path::Merged, 20);
    const FrameCost instancedLarge = MeasureFrames(50000, Path::Instanced, 10);
    const FrameCost naiveTiny = MeasureFrames(50000, Path::Naive, 3, 8);
    const FrameCost mergedTiny = MeasureFrames(50000, Path::Merged, 20, 8);
    g_scene.Reset();
    bench::Report(state, {"rendering: frame time, 50 000 cubes drawn one by one / merged", naiveLarge.seconds * 1e3,
                          mergedLarge.seconds * 1e3, "ms/frame", bench::Goal::AtLeast, 10,
                          std::to_string(naiveLarge.drawCalls) + " vs " + std::to_string(mergedLarge.drawCalls) +
                              " draw calls; headless llvmpipe"});
    bench::Report(state, {"rendering: draw calls of merged meshes, 50 000 cubes / 1 000",
                          static_cast<double>(mergedLarge.drawCalls), static_cast<double>(mergedSmall.drawCalls),
                          "draw calls", bench::Goal::AtMost, 1, "one per colour whatever the cube count"});
    bench::Report(state, {"rendering: frame time of merged meshes, 50 000 cubes / 1 000", mergedLarge.seconds * 1e3,
                          mergedSmall.seconds * 1e3, "ms/frame", bench::Goal::None, 0,
                          "grows with the pixels and vertices llvmpipe shades, not with draw calls"});
    bench::Report(state, {"rendering: frame time, 1 000 cubes drawn one by one / merged", naiveSmall.seconds * 1e3,
                          mergedSmall.seconds * 1e3, "ms/frame", bench::Goal::None, 0,
                          std::to_string(naiveSmall.drawCalls) + " vs " + std::to_string(mergedSmall.drawCalls) +
                              " draw calls"});
    bench::Report(state, {"rendering: frame time, 50 000 cubes drawn one by one / merged, at 90x160 pixels",
                          naiveTiny.seconds * 1e3, mergedTiny.seconds * 1e3, "ms/frame", bench::Goal::None, 0,
                          "the same frames with 1/64 of the pixels: what llvmpipe's rasterising costs"});
    bench::Report(state, {"rendering: frame time, 50 000 cubes instanced / merged", instancedLarge.seconds * 1e3,
                          mergedLarge.seconds * 1e3, "ms/frame", bench::Goal::None, 0,
                          std::to_string(instancedLarge.drawCalls) + " draw calls instanced"});
  }
}
BENCHMARK(BM_TableRendering)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

#endif  // TESSERA_HAVE_PLATFORM_HEADLESS
