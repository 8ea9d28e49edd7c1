// Frame time and triangles per cube of the GL renderer (llvmpipe, headless EGL) drawing a game
// model as the painting screen does (the numbers level of every colour group), fresh and nearly
// finished (nine cubes in ten painted), with the two ways of drawing each: painted cubes inside
// the group face mesh and only the directions the camera can see ("new"), or merged painted
// meshes over the face mesh and all six directions ("old", kept for the comparison). Models: the
// largest shipped one and a built ellipsoid shell of about 50 000 cubes. Medians of frame times.
#if defined(TESSERA_HAVE_PLATFORM_HEADLESS)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderWorld.h"
#include "game/core/GameStatics.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/ModelAsset.h"
#include "game/model/ModelBuilder.h"
#include "game/model/ModelLoader.h"
#include "platform/gl/GlFrame.h"
#include "platform/headless/HeadlessContext.h"

#include "Figures.h"

namespace {

struct ModelFrames {
  double medianMs[2] = {0, 0};  // old path, new path
  double trianglesPerCube[2] = {0, 0};
  size_t cubes = 0;
};

tessera::ModelAsset Ellipsoid() {
  tessera::ModelBuilder b("Shell");
  for (int i = 0; i < 8; ++i)
    b.AddColor(engine::HSVToRGB(static_cast<float>(i) / 8.0f, 0.6f, 0.9f));
  b.FillEllipsoid({0, 0, 0}, {78, 62, 70}, 0);
  b.Recolor([](const glm::ivec3& c, int) {
    return ((c.x + 200) / 9 + (c.y + 200) / 7 + (c.z + 200) / 11) % 8;
  });
  return b.Build();
}

// Both paths in one process, their frames interleaved, so that a busy machine slows both alike.
ModelFrames Measure(const tessera::ModelAsset& asset, bool painted, int frames) {
  tessera::ResetGameStatics();
  engine::log::SetMinLevel(engine::LogLevel::Warning);
  auto engine = std::make_unique<engine::Engine>();
  auto made =
      platform::HeadlessContext::Create(*engine, {720, 1280, platform::gl::GlApi::DesktopCore});
  if (!made) return {};
  auto context = std::move(*made);
  auto& renderer = context->Renderer();
  engine::Scene& scene = engine->GetScene();
  engine::SceneObject* roots[2] = {tessera::ModelLoader::Instantiate(scene, asset, nullptr),
                                   tessera::ModelLoader::Instantiate(scene, asset, nullptr)};
  engine->StepFrames(1);
  ModelFrames out;
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (int path = 0; path < 2; ++path)
    for (const auto& groupObject : roots[path]->Children()) {
      auto* group = groupObject->GetComponent<tessera::ColorController>();
      if (!group) continue;
      if (path == 0) group->SetFaceMeshLayout(nullptr, {});
      if (auto* lod = groupObject->GetComponent<engine::LODGroup>()) {
        lod->SetEnabled(true);
        lod->ForceLOD(1);
      }
      std::vector<tessera::CubeController*> cubes;
      for (const auto& child : groupObject->Children())
        if (auto* cube = child->GetComponent<tessera::CubeController>()) {
          cubes.push_back(cube);
          const glm::vec3 p = cube->GetTransform().Position();
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
      if (path == 0) out.cubes += cubes.size();
      if (!painted) continue;
      for (size_t i = 0; i < cubes.size(); ++i) {
        if (i % 10 == 9) continue;
        cubes[i]->ActiveObject();
        group->RemoveFromList(cubes[i], false, true);
      }
    }
  engine->StepFrames(2);  // merges what was painted (no touches)
  engine::SceneObject* cameraObject = scene.CreateObject("Camera");
  cameraObject->SetTag(engine::MAIN_CAMERA_TAG);
  const glm::quat rotation = engine::QuatFromEuler({20, 45, 0});
  const glm::vec3 centre = (lo + hi) * 0.5f;
  const float radius = glm::length(hi - lo) * 0.5f + 0.1f;
  cameraObject->GetTransform().SetPosition(centre - rotation * glm::vec3(0, 0, radius * 3));
  cameraObject->GetTransform().SetRotation(rotation);
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  camera->SetOrthographicSize(radius);
  camera->SetFarClipPlane(radius * 6);
  context->MakeCurrent();
  std::vector<double> times[2];
  for (int i = 0; i < 2 * (frames + 2); ++i) {
    const int path = i % 2;
    roots[path]->SetActive(true);
    roots[1 - path]->SetActive(false);
    renderer.SetDrawByDirection(path == 1);
    engine->StepFrames(1);
    renderer.BeginFrame();
    const double start = bench::WallSeconds();
    platform::gl::DrawFrame(*engine, renderer);
    renderer.Finish();
    if (i >= 4) times[path].push_back(bench::WallSeconds() - start);  // the first frames upload
    out.trianglesPerCube[path] = static_cast<double>(renderer.Stats().triangles) /
                                 static_cast<double>(std::max<size_t>(1, out.cubes));
  }
  for (int path = 0; path < 2; ++path) {
    std::sort(times[path].begin(), times[path].end());
    out.medianMs[path] = times[path][times[path].size() / 2] * 1000.0;
  }
  context.reset();
  engine.reset();
  tessera::ResetGameStatics();
  return out;
}

void BM_ModelFrames(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const bool painted = state.range(1) != 0;
  static tessera::ModelAsset shipped, shell;
  if (shipped.groups.empty()) {
    auto read = tessera::ModelAsset::ReadFile(
        engine::files::Join(bench::ShippedAssets(), "models/animals/TeddyBear.tmodel"));
    if (read) shipped = std::move(*read);
    shell = Ellipsoid();
  }
  const tessera::ModelAsset& asset = big ? shell : shipped;
  if (asset.groups.empty()) {
    state.SkipWithError("no model");
    return;
  }
  ModelFrames f;
  for (auto _ : state) f = Measure(asset, painted, big ? 25 : 60);
  state.counters["old_ms"] = f.medianMs[0];
  state.counters["new_ms"] = f.medianMs[1];
  state.counters["old_tri_per_cube"] = f.trianglesPerCube[0];
  state.counters["new_tri_per_cube"] = f.trianglesPerCube[1];
  state.counters["cubes"] = static_cast<double>(f.cubes);
  state.SetLabel(std::string(big ? "shell " : "shipped ") + (painted ? "9/10 painted" : "fresh"));
}

BENCHMARK(BM_ModelFrames)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"big", "painted"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

#endif
