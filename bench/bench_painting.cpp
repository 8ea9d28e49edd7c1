// Painting costs. A drag that paints one cube per frame: the touch handling's CPU time per frame
// (its ray, the painted cube's bookkeeping in the colour group, the badge) on a 20 000-cube model
// against the same drag on a 1 000-cube model — the ratio shows whether the per-frame cost grows
// with the model (goal: under 1.5). The whole frame's time is reported beside it. And the completion of a 20 000-cube model: the save
// (thumbnail and file) and the replay's cost per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "authoring/SampleModels.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Paths.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraRig.h"
#include "game/core/GameManager.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/painting/PlayerController.h"
#include "game/painting/TakeScreenShot.h"

namespace {

constexpr int GROUPS = 24;
constexpr int DRAG_CUBES = 60;
constexpr int RUNS = 3;

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One game scene with a model of `cubes` cubes set up and painting live.
struct PaintingWorld {
  explicit PaintingWorld(int cubes) {
    tessera::ResetGameStatics();
    tessera::PlayerController::showDebugLog = false;  // no save texts in the log, as in the table
    dataDir = (std::filesystem::temp_directory_path() /
               ("tessera-bench-painting-" + std::to_string(getpid()) + "-" + std::to_string(cubes)))
                  .string();
    std::filesystem::remove_all(dataDir);
    engine::paths::SetPersistentDataPath(dataDir);
    engine::log::SetStderrEnabled(false);
    engine::Scene& scene = engine.GetScene();
    game = scene.CreateObject("GameManager")->AddComponent<tessera::GameManager>();
    packs = scene.CreateObject("CharacterManager")->AddComponent<tessera::CharacterManager>();
    packs->characterPacks = {{"Bench", "bench/", {{"sphere", "", true}}}};
    rig = tessera::BuildCameraRig(scene);
    auto* thumbnailCamera = scene.CreateObject("ThumbnailCamera");
    thumbnailCamera->AddComponent<engine::Camera>();
    thumbnailCamera->SetActive(false);
    auto* shot = rig.camera->AddComponent<tessera::TakeScreenShot>();
    shot->cameraObject = thumbnailCamera;
    player = scene.CreateObject("PlayerController")->AddComponent<tessera::PlayerController>();
    player->showDebug = false;
    game->playerController = player;
    engine.StepFrames(1);

    tessera::ModelAsset asset = tessera::SampleModels::Sphere(cubes, GROUPS);
    asset.delayTime = 0;
    cubeCount = static_cast<int>(asset.CubeCount());
    root = tessera::ModelLoader::Instantiate(scene, asset);
    tessera::PlayerController::currentModel = root;
    root->GetComponent<tessera::Model>()->SetupModelData();
    rig.movement->originalTarget = root;
    rig.movement->Initial();
    for (int i = 0; i < 2000 && !tessera::PlayerController::isPlay; ++i) engine.StepFrames(1);
    engine.StepFrames(2);
  }
  ~PaintingWorld() {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  // The path of the drag: one point per visible unpainted cube of one colour. Selects it.
  std::vector<glm::vec2> DragPath() {
    return bench::OneColourDragPath(engine, *rig.view, *player, {40, 680, 100, 1200, 6}, DRAG_CUBES, false);
  }

  std::string dataDir;
  engine::Engine engine;
  tessera::GameManager* game = nullptr;
  tessera::CharacterManager* packs = nullptr;
  tessera::CameraRig rig;
  tessera::PlayerController* player = nullptr;
  engine::SceneObject* root = nullptr;
  int cubeCount = 0;
};

struct DragCost {
  double secondsPerFrame = 0;       // HandleTouch and the groups' work, per frame
  double frameSecondsPerFrame = 0;  // the whole frame around it, for reference
  int painted = 0;
};

// The fastest of a few drags over fresh copies of the model.
DragCost MeasureDrag(int cubes) {
  DragCost best{1e9, 0};
  for (int run = 0; run < RUNS; ++run) {
    PaintingWorld w(cubes);
    const std::vector<glm::vec2> path = w.DragPath();
    if (path.empty()) continue;
    engine::ScriptedInput input(w.engine);
    input.Press(0, path.front());
    input.HoldSeconds(0.2);  // the camera hands the touch to painting
    // From here the frame no longer calls the touch handling itself: each frame, after the input
    // is in, it is called and timed here. The touch stays with painting (canMove is false). The
    // groups' per-frame work while a finger is down is their early return in Update (merging
    // waits for a frame without a touch), which the frame time below holds.
    tessera::PlayerController::isPlay = false;
    const int before = w.player->coloredObjectCount;
    double touchSeconds = 0;
    const auto start = Clock::now();
    for (size_t i = 1; i < path.size(); ++i) {
      input.MoveTo(0, path[i]);
      const auto t0 = Clock::now();
      w.player->HandleTouch();
      touchSeconds += Since(t0);
    }
    const double frames = static_cast<double>(path.size() - 1);
    const double perFrame = touchSeconds / frames;
    const double framePerFrame = Since(start) / frames;
    const int painted = w.player->coloredObjectCount - before;
    input.Release(0);
    if (perFrame < best.secondsPerFrame) best = {perFrame, framePerFrame, painted};
  }
  return best;
}

void BM_DragFrameCostGrowth(benchmark::State& state) {
  DragCost small;
  DragCost large;
  for (auto _ : state) {
    small = MeasureDrag(1000);
    large = MeasureDrag(20000);
  }
  state.counters["us_per_frame_1k"] = small.secondsPerFrame * 1e6;
  state.counters["us_per_frame_20k"] = large.secondsPerFrame * 1e6;
  state.counters["frame_us_1k"] = small.frameSecondsPerFrame * 1e6;
  state.counters["frame_us_20k"] = large.frameSecondsPerFrame * 1e6;
  state.counters["painted_1k"] = small.painted;
  state.counters["painted_20k"] = large.painted;
  // The goal: under 1.5.
  state.counters["ratio_20k_to_1k"] = large.secondsPerFrame / small.secondsPerFrame;
}
BENCHMARK(BM_DragFrameCostGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

// Every cube painted by code (no touches), painting live, then the completion: the save and the
// replay frame by frame at the default pace.
void BM_CompletionOf20kModel(benchmark::State& state) {
  double saveSeconds = 0;
  double replayPerFrame = 0;
  double replayWorstFrame = 0;
  int replayFrames = 0;
  int cubes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PaintingWorld w(20000);
    cubes = w.cubeCount;
    tessera::PlayerController::isPlay = false;  // no automatic rebuild while painting by code
    auto& list = tessera::Model::currentData->listColoredObjectIndex;
    if (!list) list.emplace();
    for (size_t g = 0; g + 1 < w.root->ChildCount(); ++g) {
      auto* group = w.root->GetChild(g)->GetComponent<tessera::ColorController>();
      if (!group) continue;
      const auto remains = group->listCubeRemains;
      for (const auto& ref : remains) {
        tessera::CubeController* cube = ref.Get();
        if (!cube || cube->hasColored) continue;
        list->push_back({static_cast<int>(g), cube->ChildIndex()});
        cube->ActiveObject();
        group->RemoveFromList(cube, false, true);
        w.player->coloredObject.emplace_back(cube->Owner());
      }
      w.engine.StepFrames(1);
    }
    w.player->coloredObjectCount = static_cast<int>(w.player->coloredObject.size());
    w.engine.StepFrames(2);
    tessera::PlayerController::isPlay = true;
    bool completed = false;
    auto done = tessera::PlayerController::CompleteRebuild.Connect([&] { completed = true; });
    state.ResumeTiming();

    auto start = Clock::now();
    w.player->SaveGame();
    saveSeconds = Since(start);

    state.PauseTiming();
    w.player->StartReBuildModel();
    replayFrames = 0;
    double total = 0;
    replayWorstFrame = 0;
    while (!completed && replayFrames < 100000) {
      start = Clock::now();
      w.engine.StepFrames(1);
      const double frame = Since(start);
      total += frame;
      replayWorstFrame = std::max(replayWorstFrame, frame);
      ++replayFrames;
    }
    replayPerFrame = total / std::max(replayFrames, 1);
    state.ResumeTiming();
  }
  state.counters["cubes"] = cubes;
  state.counters["save_ms"] = saveSeconds * 1e3;
  state.counters["replay_frames"] = replayFrames;
  state.counters["replay_ms_per_frame"] = replayPerFrame * 1e3;
  state.counters["replay_worst_frame_ms"] = replayWorstFrame * 1e3;
}
BENCHMARK(BM_CompletionOf20kModel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
