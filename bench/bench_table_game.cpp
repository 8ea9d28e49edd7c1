// The benchmark table's game figures, on every shipped model and on generated spheres of 1 000
// and 50 000 cubes:
//   painting  the whole game's CPU per frame during a drag that paints (the real game scene,
//             picked through the gallery, fingers scripted, draw lists built every frame but
//             handed to no GL driver), each model against the 1 000-cube sphere; goal: at most
//             1.5 at 50 000 cubes
//   loading   CPU of reading, building and setting a model up (its batches run back to back)
//             against the batch waits it is designed with; goal: at most a tenth
//   saving    writing and reading a save of about 50 000 painted cubes against writing the same
//             bytes raw (the same durable write, without the record); goal: at most 5 each. And
//             the main thread's part of an autosave of that record (the copy handed to the
//             writer's worker) against one frame at 60 frames a second; goal: at most 1
//   memory    peak resident memory per cube of a loaded model; goal: at most 2 KiB at 50 000
//             cubes (smaller models are shown, not judged: fixed costs on fewer cubes). Each case
//             must run in a process of its own (scripts/bench does): the peak is the process's.
// CPU is this thread's CPU time, so a busy machine changes the figures little.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "Figures.h"
#include "TableModels.h"
#include "app/scene/GameScene.h"
#include "engine/core/Core.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderBackend.h"
#include "engine/render/RenderWorld.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/painting/AutoSave.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"

namespace {

using bench::CubesText;
using bench::Figure;
using bench::Goal;
using bench::StatusBytes;
using bench::TableModel;

constexpr int DRAG_CUBES = 60;
constexpr double DESIGNED_WAIT = 0.1;  // seconds before each set-up batch, as designed

// A fresh game for each case, quiet: no save texts in the log.
void ResetStatics() {
  tessera::ResetGameStatics();
  tessera::PlayerController::showDebugLog = false;
}

std::string Describe(const TableModel& m) {
  return m.generated ? CubesText(m.cubes) + " cubes" : m.label + " (" + CubesText(m.cubes) + ")";
}

// --- Painting: the real game scene -------------------------------------------------------------

// Takes the finished draw lists and draws nothing: the frame keeps the game's own render work
// (culling and sorting the scene, building the UI's vertices) without the GL driver's.
class DrawListSink final : public engine::IRenderBackend {
 public:
  void BeginFrame() override { drawCalls_ = 0; }
  void Render(const engine::DrawList& list, engine::RenderTexture*) override { drawCalls_ += list.items.size(); }
  engine::Result<engine::Image> ReadPixels(engine::RenderTexture*, const engine::PixelRect&) override {
    return engine::MakeError("the benchmark draws no pixels");
  }
  [[nodiscard]] uint64_t DrawCallCount() const override { return drawCalls_; }

 private:
  uint64_t drawCalls_ = 0;
};

struct GameWorld {
  explicit GameWorld(const TableModel& model) {
    ResetStatics();
    engine::paths::SetAssetsPath(bench::TableAssets());
    bench::FreshDataFolder("game");
    engine = std::make_unique<engine::Engine>();
    engine->Get<engine::RenderWorld>().SetBackend(std::make_unique<DrawListSink>());
    engine->SetRenderCallback([e = engine.get()] {
      e->Get<engine::RenderWorld>().RenderFrame();
      if (auto* ui = e->Find<engine::ui::UiSystem>()) benchmark::DoNotOptimize(ui->BuildDrawList());
    });
    tessera::GameSceneOptions options;
    options.loadSounds = false;
    options.tutorial = false;
    options.packs = std::vector<tessera::CharacterPack>{model.pack};
    options.thumbnailSize = 64;
    tessera::BuildGameScene(*engine, options);  // a fresh game: statics reset again
    tessera::PlayerController::showDebugLog = false;
    engine->StepFrames(2);
  }
  ~GameWorld() {
    engine.reset();
    ResetStatics();
  }

  // Picks the one model through the gallery and waits until painting is live.
  bool Open(std::string& why) {
    auto* gallery = tessera::CharacterSelectManager::Instance;
    if (!gallery || !gallery->modelScrollTab.count(tessera::CharacterSelectManager::ALL_LIST_KEY)) {
      why = "no gallery";
      return false;
    }
    engine::SceneObject* listObject = gallery->modelScrollTab.at(tessera::CharacterSelectManager::ALL_LIST_KEY).Get();
    tessera::ModelCallBack* cell = bench::FirstModelCell(listObject);
    if (!cell) {
      why = "no gallery cell for the model";
      return false;
    }
    engine::LogCapture log;
    cell->btnComponent->Click();
    for (int i = 0; i < 20000 && !tessera::PlayerController::isPlay; ++i) engine->StepFrames(1);
    engine->StepFrames(2);
    if (!tessera::PlayerController::isPlay) {
      // What it got to: picked at all, model built, set-up still running, and what was logged.
      why = "painting never started after the pick";
      if (!tessera::CharacterSelectManager::hasSelect) why += " (the gallery took no pick)";
      if (engine::SceneObject* root = tessera::PlayerController::currentModel.Get())
        if (auto* model = root->GetComponent<tessera::Model>())
          why += " (model built, " + std::to_string(model->RunningTaskCount()) + " set-up tasks running)";
      for (const auto& entry : log.Entries())
        if (entry.level != engine::LogLevel::Info) why += "; " + entry.text;
    }
    return tessera::PlayerController::isPlay;
  }

  // The path of the drag: one point per visible unpainted cube of one colour, off the UI.
  // Selects that colour.
  std::vector<glm::vec2> DragPath() {
    engine::Camera* camera = engine::Camera::Main();
    auto* player = tessera::PlayerController::Current();
    if (!camera || !player) return {};
    std::vector<glm::vec2> path =
        bench::OneColourDragPath(*engine, *camera, *player, {30, 690, 100, 1200, 5}, DRAG_CUBES, true);
    engine->StepFrames(1);
    return path;
  }

  std::unique_ptr<engine::Engine> engine;
};

struct DragCost {
  double cpuPerFrame = 0;  // thread CPU seconds per frame of the drag
  int painted = 0;
  int frames = 0;
};

// The cheapest of a few drags, each on a fresh game.
DragCost MeasureDrag(const TableModel& model, int runs, std::string& why) {
  DragCost best{1e9, 0, 0};
  for (int run = 0; run < runs; ++run) {
    GameWorld w(model);
    if (!w.Open(why)) continue;
    const std::vector<glm::vec2> path = w.DragPath();
    if (path.size() < 2) {
      why = "no colour shows two cubes on screen";
      continue;
    }
    auto* player = tessera::PlayerController::Current();
    engine::ScriptedInput input(*w.engine);
    input.Press(0, path.front());
    input.HoldSeconds(0.3);  // the camera hands a held touch to painting
    const int before = player->coloredObjectCount;
    const double start = bench::ThreadSeconds();
    for (size_t i = 1; i < path.size(); ++i) input.MoveTo(0, path[i]);  // one whole frame each
    const double cpu = bench::ThreadSeconds() - start;
    const int frames = static_cast<int>(path.size() - 1);
    const DragCost cost{cpu / frames, player->coloredObjectCount - before, frames};
    input.Release(0);
    if (cost.painted == 0) why = "the drag over " + std::to_string(path.size()) + " cubes painted none";
    if (cost.painted > 0 && cost.cpuPerFrame < best.cpuPerFrame) best = cost;
  }
  return best;
}

void BM_TablePainting(benchmark::State& state) {
  const auto& models = bench::TableModels();
  for (auto _ : state) {
    std::string why;
    const DragCost small = MeasureDrag(bench::SmallSphere(), 3, why);
    if (small.painted == 0) {
      state.SkipWithError("the drag on the 1 000-cube sphere painted nothing");
      return;
    }
    for (const TableModel& m : models) {
      if (&m == &bench::SmallSphere()) continue;
      const bool headline = &m == &bench::LargeSphere();
      const DragCost cost = MeasureDrag(m, headline ? 3 : 2, why);
      if (cost.painted == 0) {
        bench::Note("painting", m.label + " left out: " + why);
        continue;
      }
      Figure f;
      f.name = "painting: game CPU per drag frame, " + Describe(m) + " / 1 000 cubes";
      f.value = cost.cpuPerFrame * 1e3;
      f.reference = small.cpuPerFrame * 1e3;
      f.unit = "ms/frame";
      f.goal = Goal::AtMost;
      f.target = 1.5;
      f.note = std::to_string(cost.painted) + " cubes painted in " + std::to_string(cost.frames) + " frames";
      bench::Report(state, std::move(f));
    }
  }
}
BENCHMARK(BM_TablePainting)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --- Loading ------------------------------------------------------------------------------------

struct ModelWorld {
  ModelWorld() {
    ResetStatics();
    bench::FreshDataFolder("model");
    engine = std::make_unique<engine::Engine>();
    engine->GetScene().CreateObject("Player")->AddComponent<tessera::PlayerController>();
    engine->StepFrames(1);
  }
  ~ModelWorld() {
    engine.reset();
    ResetStatics();
  }
  // Reads the file, builds the subtree and runs every set-up batch, one a frame. `afterBuild`
  // runs once the subtree is built, while the asset is still held.
  engine::SceneObject* LoadAndSetUp(const TableModel& m, int* batches, const std::function<void()>& afterBuild = {}) {
    auto asset = tessera::ModelAsset::ReadFile(bench::AssetPath(m));
    if (!asset) return nullptr;
    asset->delayTime = 0;
    engine::SceneObject* root = tessera::ModelLoader::Instantiate(engine->GetScene(), *asset);
    if (!root) return nullptr;
    if (batches) {
      // One batch per numberOfCubeEachSetting children of each root child (at least one).
      *batches = 0;
      for (const auto& child : root->Children())
        *batches += static_cast<int>(child->ChildCount()) / asset->numberOfCubeEachSetting + 1;
    }
    if (afterBuild) afterBuild();
    asset.Value() = {};
    auto* model = root->GetComponent<tessera::Model>();
    model->SetupModelData();
    while (model->RunningTaskCount() > 0) engine->Step(1.0f / 30);
    return root;
  }
  std::unique_ptr<engine::Engine> engine;
};

void BM_TableLoading(benchmark::State& state) {
  for (auto _ : state) {
    for (const TableModel& m : bench::TableModels()) {
      double best = 1e9;
      int batches = 0;
      for (int run = 0; run < 3; ++run) {
        ModelWorld w;
        const double start = bench::ThreadSeconds();
        engine::SceneObject* root = w.LoadAndSetUp(m, &batches);
        const double cpu = bench::ThreadSeconds() - start;
        if (root) best = std::min(best, cpu);
      }
      if (best >= 1e9 || batches == 0) continue;
      Figure f;
      f.name = "loading: CPU of load and set-up, " + Describe(m) + " / designed batch waits";
      f.value = best * 1e3;
      f.reference = batches * DESIGNED_WAIT * 1e3;
      f.unit = "ms";
      f.goal = Goal::AtMost;
      f.target = 0.1;
      f.note = std::to_string(batches) + " batches";
      bench::Report(state, std::move(f));
    }
  }
}
BENCHMARK(BM_TableLoading)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --- Saving -------------------------------------------------------------------------------------


template <typename Fn>
double FastestWall(int runs, Fn&& fn) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const double start = bench::WallSeconds();
    fn();
    best = std::min(best, bench::WallSeconds() - start);
  }
  return best;
}

void BM_TableSaving(benchmark::State& state) {
  ModelWorld w;
  engine::SceneObject* root = w.LoadAndSetUp(bench::LargeSphere(), nullptr);
  if (!root) {
    state.SkipWithError("the 50 000-cube sphere did not load");
    return;
  }
  const tessera::JsonData record = bench::PaintedRecord(*root);
  const std::string folder = bench::FreshDataFolder("save");
  (void)engine::files::CreateDirectories(folder);
  const std::string savePath = folder + "/savedata-bench.json";
  const std::string rawPath = folder + "/raw-bench.json";
  const std::string bytes = record.ToJson();
  constexpr int RUNS = 9;
  for (auto _ : state) {
    const double saveWrite = FastestWall(RUNS, [&] { (void)record.WriteToFile(savePath); });
    const double rawWrite = FastestWall(RUNS, [&] { (void)engine::files::WriteText(rawPath, bytes); });
    const double saveRead = FastestWall(RUNS, [&] { benchmark::DoNotOptimize(tessera::JsonData::ReadFromFile(savePath)); });
    const double rawRead = FastestWall(RUNS, [&] { benchmark::DoNotOptimize(engine::files::ReadText(rawPath)); });
    const std::string entries = CubesText(static_cast<int>(record.listColoredObjectIndex->size())) + " entries, " +
                                std::to_string(bytes.size() / 1024) + " KiB";
    bench::Report(state, {"saving: write a save of " + entries + " / write its bytes raw", saveWrite * 1e3,
                          rawWrite * 1e3, "ms", Goal::AtMost, 5,
                          "both through the durable write (temp file, fsync, rename)"});
    bench::Report(state, {"saving: read a save of " + entries + " / write its bytes raw", saveRead * 1e3,
                          rawWrite * 1e3, "ms", Goal::AtMost, 5, "read and parsed into the record"});
    bench::Report(state, {"saving: read a save of " + entries + " / read its bytes raw", saveRead * 1e3,
                          rawRead * 1e3, "ms", Goal::None, 0,
                          "the raw read comes from the page cache: this is the JSON parse"});
  }
  (void)engine::files::Delete(savePath);
  (void)engine::files::Delete(rawPath);

  // The autosave as the game makes it, every cube of the record one change newer each time; its
  // frame pays for what happens on the main thread only. The slowest run counts: a frame budget
  // is about the worst frame.
  engine::Engine& e = *w.engine;
  e.GetScene().CreateObject("Packs")->AddComponent<tessera::CharacterManager>();
  (void)tessera::DataController::Instance();
  auto* autoSave = tessera::PlayerController::instance->GetComponent<tessera::AutoSave>();
  double fakeSeconds = 0;
  autoSave->clock = [&fakeSeconds] {
    return tessera::AutoSave::Clock::time_point(
        std::chrono::duration_cast<tessera::AutoSave::Clock::duration>(std::chrono::duration<double>(fakeSeconds)));
  };
  tessera::Model::currentData = std::make_shared<tessera::JsonData>(record);
  tessera::PlayerController::currentModel = root;
  (void)autoSave->Tick();  // takes the loaded record as what its file holds
  constexpr double FRAME_MS = 1000.0 / 60.0;
  double slowestAutosave = 0;
  double slowestWrite = 0;
  for (int i = 0; i < RUNS; ++i) {
    tessera::Model::currentData->listColoredObjectIndex->push_back(record.listColoredObjectIndex->front());
    fakeSeconds += 3;
    const double start = bench::WallSeconds();
    const bool queued = autoSave->Tick();
    slowestAutosave = std::max(slowestAutosave, bench::WallSeconds() - start);
    if (!queued) {
      state.SkipWithError("the autosave did not write a changed record");
      return;
    }
    const double waitStart = bench::WallSeconds();
    tessera::DataController::Instance()->WaitForBackgroundWrites();
    slowestWrite = std::max(slowestWrite, bench::WallSeconds() - waitStart);
  }
  const std::string entries = CubesText(static_cast<int>(record.listColoredObjectIndex->size())) + " entries";
  bench::Report(state, {"saving: main-thread cost of an autosave of " + entries + " / one frame at 60 fps",
                        slowestAutosave * 1e3, FRAME_MS, "ms", Goal::AtMost, 1,
                        "slowest of 9: the copy handed to the worker"});
  bench::Report(state, {"saving: the worker's write of that autosave / one frame at 60 fps", slowestWrite * 1e3,
                        FRAME_MS, "ms", Goal::None, 0, "slowest of 9: what would stall a frame on the main thread"});
  tessera::PlayerController::currentModel.Reset();
  tessera::Model::currentData.reset();
}
BENCHMARK(BM_TableSaving)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// --- Memory -------------------------------------------------------------------------------------

// Lets the peak start again from the current resident size.
bool ResetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  return static_cast<bool>(out);
}

void BM_TableMemory(benchmark::State& state) {
  const auto& models = bench::TableModels();
  const size_t index = static_cast<size_t>(state.range(0));
  if (index >= models.size()) {
    state.SkipWithError("no such model");
    return;
  }
  const TableModel& m = models[index];
  for (auto _ : state) {
    ModelWorld w;
    malloc_trim(0);
    const bool reset = ResetPeak();
    const size_t before = StatusBytes("VmRSS");
    size_t built = 0;
    engine::SceneObject* root = w.LoadAndSetUp(m, nullptr, [&] { built = StatusBytes("VmRSS"); });
    if (!root) {
      state.SkipWithError("the model did not load");
      return;
    }
    w.engine->Get<engine::Physics>().UpdateIndex();  // the first touch ray builds it otherwise
    const size_t peak = StatusBytes("VmHWM");
    const size_t after = StatusBytes("VmRSS");
    const auto perCube = [&](size_t bytes) {
      return static_cast<double>(bytes > before ? bytes - before : 0) / std::max(m.cubes, 1);
    };
    const std::string note = std::string(reset ? "peak" : "peak (not reset: an upper bound)") +
                             " of the process over its size before the load; resident once built " +
                             std::to_string(static_cast<int>(perCube(built))) + " B/cube, once set up " +
                             std::to_string(static_cast<int>(perCube(after))) + " B/cube";
    // Judged at the size the goal is set for; smaller models carry the fixed costs on fewer cubes.
    const bool judged = &m == &bench::LargeSphere();
    bench::Report(state, {"memory: peak resident memory per cube, " + Describe(m), perCube(peak), 2048,
                          "B/cube", judged ? Goal::AtMost : Goal::None, 1, note, perCube(peak) / 2048});
  }
}
// One case per table model (tessera_bench --table-models lists them); indexes past the end skip.
BENCHMARK(BM_TableMemory)
    ->DenseRange(0, 39)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
