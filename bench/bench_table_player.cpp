// The benchmark table's figures of what a player feels: the real game scene drawn by the real GL
// renderer (headless EGL on Mesa's llvmpipe, glFinish at the end of every frame), picked through
// its gallery cell, on the 1 000-cube reference sphere, every shipped model and models of about
// 20 000, 80 000 and 150 000 cubes voxelized from a shipped source (made once and kept in the
// build folder, bench-models/). Each model is opened fresh and then resumed nearly finished
// (all but the last fiftieth of each group painted, from a save):
//   frames  wall time per frame while one finger turns the camera and while one paints (the
//           median frame of each), against the 1 000-cube sphere; goals: 150 000 cubes at most
//           2x 20 000 and at least 30 frames a second, nearly finished at most 1.1x fresh
//   open    the longest frame from the pick to the first frame that can paint, fresh and with
//           the save; goal: none longer than 50 ms
//   memory  resident memory of the whole process with the model on screen, fresh and nearly
//           finished; goal: nearly finished at most 1.2x fresh
// All in one process, models from small to large; the memory between models is handed back
// (malloc_trim) before the next is measured.
#if defined(TESSERA_HAVE_PLATFORM_HEADLESS) && defined(TESSERA_HAVE_VOXELIZER)

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.h"
#include "Figures.h"
#include "Sources.h"
#include "TableModels.h"
#include "app/scene/GameScene.h"
#include "engine/core/Core.h"
#include "engine/base/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/model/ModelAsset.h"
#include "game/model/ModelLoader.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"
#include "platform/gl/GlFrame.h"
#include "platform/headless/HeadlessContext.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

namespace {

namespace fs = std::filesystem;
using bench::CubesText;
using bench::Goal;
using bench::TableModel;

constexpr double FRAME_GOAL_MS = 1000.0 / 30.0;
constexpr double LONGEST_FRAME_GOAL_MS = 50.0;
constexpr int TURN_FRAMES = 24;
constexpr int PAINT_CUBES = 24;
// The scaled models, and the shipped source they are made from.
constexpr int SCALED_CUBES[] = {20000, 80000, 150000};
constexpr const char* SCALED_SOURCE = "TeddyBear";
constexpr const char* SCALED_FOLDER = "models/bench/";

std::string Describe(const TableModel& m) {
  return m.generated ? m.label + " (" + CubesText(m.cubes) + " cubes)"
                     : m.label + " (" + CubesText(m.cubes) + ")";
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// --- The scaled models -----------------------------------------------------------------------

// Where made models are kept between runs: beside the benchmark binary.
std::string CacheFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ((ec ? fs::path(".") : exe.parent_path()) / "bench-models").string();
}

// A model of about `cubes` cubes from the shipped source at its shipped settings but the
// resolution; the resolution is chosen from the tool's own estimate. Empty when it cannot be
// made (no sources).
std::string ScaledModel(int cubes, std::string& why) {
  std::string error;
  const auto cases = bench::ShippedSources(error);
  const auto it = std::find_if(cases.begin(), cases.end(),
                               [](const bench::SourceCase& c) { return c.name == SCALED_SOURCE; });
  if (it == cases.end() || !engine::files::Exists(it->command.source)) {
    why = "no source for the scaled models (scripts/fetch-sources)";
    return {};
  }
  const std::string name = std::string(SCALED_SOURCE) + std::to_string(cubes / 1000) + "k";
  const std::string path = CacheFolder() + "/" + name + std::string(tessera::ModelAsset::EXTENSION);
  if (engine::files::Exists(path)) return path;
  auto source = voxelizer::ImportModel(it->command.source, it->command.import);
  if (!source) {
    why = source.ErrorMessage();
    return {};
  }
  voxelizer::VoxelizerOptions options = it->command.voxelizer;
  options.setupDelay = -1;  // paced as the tool paces a big model
  // Cubes grow with the square of the resolution; two refinements of the estimate.
  int resolution = options.resolution > 0 ? options.resolution : 64;
  for (int round = 0; round < 3; ++round) {
    options.resolution = resolution;
    const double estimate = voxelizer::EstimateRun(*source, options).cubes;
    if (estimate <= 0) break;
    resolution = std::clamp(static_cast<int>(std::lround(resolution * std::sqrt(cubes / estimate))),
                            8, 2048);
  }
  for (int round = 0; round < 2; ++round) {
    options.resolution = resolution;
    options.modelName = name;
    std::error_code ec;
    fs::create_directories(CacheFolder(), ec);
    options.assetPath = path + ".part";
    engine::Engine engine;
    const auto setup = voxelizer::BuildVoxelizer(engine.GetScene(), *source, options);
    auto run = voxelizer::RunVoxelizer(engine, setup, 4000);
    if (!run) {
      why = run.ErrorMessage();
      return {};
    }
    // Within a tenth of the size asked for is close enough; otherwise once more, rescaled.
    const double ratio =
        static_cast<double>(cubes) / static_cast<double>(std::max<size_t>(run->cubes, 1));
    if (std::abs(ratio - 1) < 0.1 || round == 1) {
      fs::rename(options.assetPath, path, ec);
      if (ec) {
        why = "cannot keep " + path + ": " + ec.message();
        return {};
      }
      return path;
    }
    resolution = std::clamp(static_cast<int>(std::lround(resolution * std::sqrt(ratio))), 8, 2048);
  }
  return {};
}

// The reference, the shipped models and the scaled ones, small to large.
std::vector<TableModel> PlayerModels() {
  std::vector<TableModel> out;
  out.push_back(bench::SmallSphere());
  for (const TableModel& m : bench::TableModels())
    if (!m.generated) out.push_back(m);
  const std::string picture = out.size() > 1 ? out[1].pack.charactersInPack.front().screenShot : "";
  // TESSERA_BENCH_PLAYER_ONLY=150k (say) keeps the reference and the models so labelled: for
  // profiling one size without the rest.
  const char* only = std::getenv("TESSERA_BENCH_PLAYER_ONLY");
  if (only && *only) out.resize(1);
  for (int cubes : SCALED_CUBES) {
    if (only && *only && (CubesText(cubes / 1000) + "k") != only) continue;
    std::string why;
    const std::string made = ScaledModel(cubes, why);
    if (made.empty()) {
      bench::Note("frames", "the " + CubesText(cubes) + "-cube model left out: " + why);
      continue;
    }
    const std::string name = fs::path(made).stem().string();
    const std::string copy = bench::TableAssets() + "/" + SCALED_FOLDER + name +
                             std::string(tessera::ModelAsset::EXTENSION);
    std::error_code ec;
    fs::create_directories(fs::path(copy).parent_path(), ec);
    fs::copy_file(made, copy, fs::copy_options::overwrite_existing, ec);
    auto asset = tessera::ModelAsset::ReadFile(copy);
    if (!asset) continue;
    TableModel m;
    m.label = std::string(SCALED_SOURCE) + " at " + CubesText(cubes / 1000) + "k";
    m.pack = {"Bench", SCALED_FOLDER, {{name, picture, true}}};
    m.generated = true;
    m.cubes = static_cast<int>(asset->CubeCount());
    out.push_back(std::move(m));
  }
  return out;
}

// --- The game on the GL renderer -----------------------------------------------------------------

struct GlWorld {
  explicit GlWorld(const TableModel& model, const tessera::JsonData* save) {
    tessera::ResetGameStatics();
    tessera::PlayerController::showDebugLog = false;
    engine::paths::SetAssetsPath(bench::TableAssets());
    bench::FreshDataFolder("player");
    if (save) {
      // Model 1 of pack 1: the one model of the world's pack.
      const std::string path = tessera::DataController::GetSaveDataFilePath(1, 1);
      (void)engine::files::CreateDirectories(fs::path(path).parent_path().string());
      (void)save->WriteToFile(path);
    }
    engine = std::make_unique<engine::Engine>();
    auto made =
        platform::HeadlessContext::Create(*engine, {720, 1280, platform::gl::GlApi::DesktopCore});
    if (!made) {
      why = made.ErrorMessage();
      return;
    }
    context = std::move(*made);
    // What a player waits for: the frame drawn to its end.
    engine->SetRenderCallback([this] {
      context->MakeCurrent();
      platform::gl::DrawFrame(*engine, context->Renderer());
      context->Renderer().Finish();
    });
    tessera::GameSceneOptions options;
    options.loadSounds = false;
    options.tutorial = false;
    options.packs = std::vector<tessera::CharacterPack>{model.pack};
    options.thumbnailSize = 64;
    options.loadModelsInBackground = true;  // as the game in a window does
    tessera::BuildGameScene(*engine, options);
    tessera::PlayerController::showDebugLog = false;
    // To weigh the face rectangles against faces drawn one by one, in the same build (after the
    // scene, which resets the game's statics).
    if (const char* one = std::getenv("TESSERA_BENCH_FACES_ONE_BY_ONE"); one && *one == '1')
      tessera::ModelLoader::mergeFaceRectangles = false;
    // And the lean cell program against the general one.
    if (const char* lean = std::getenv("TESSERA_BENCH_LEAN_CELLS"); lean && *lean == '0')
      context->Renderer().SetLeanCells(false);
    engine->StepFrames(2);
  }
  ~GlWorld() {
    context.reset();
    engine.reset();
    tessera::ResetGameStatics();
  }

  // One frame's wall time, in milliseconds.
  double TimedFrame() {
    const double start = bench::WallSeconds();
    engine->StepFrames(1);
    return (bench::WallSeconds() - start) * 1e3;
  }

  // Picks the model through its gallery cell; the longest frame until painting is live, which
  // frame that was (0: the tap's) and how many there were.
  bool Open(double& longestMs, int& longestFrame, int& frames) {
    auto* gallery = tessera::CharacterSelectManager::Instance;
    if (!context || !gallery ||
        !gallery->modelScrollTab.count(tessera::CharacterSelectManager::ALL_LIST_KEY)) {
      if (why.empty()) why = "no gallery";
      return false;
    }
    engine::SceneObject* listObject =
        gallery->modelScrollTab.at(tessera::CharacterSelectManager::ALL_LIST_KEY).Get();
    tessera::ModelCallBack* cell = bench::FirstModelCell(listObject);
    if (!cell) {
      why = "no gallery cell for the model";
      return false;
    }
    // The tap's frame carries the pick's work: both count as one frame.
    const double start = bench::WallSeconds();
    cell->btnComponent->Click();
    engine->StepFrames(1);
    longestMs = (bench::WallSeconds() - start) * 1e3;
    longestFrame = 0;
    frames = 1;
    // TESSERA_BENCH_OPEN_FRAMES=1 prints every frame of the open: where the long ones fall.
    const char* print = std::getenv("TESSERA_BENCH_OPEN_FRAMES");
    const bool printFrames = print && *print == '1';
    if (printFrames) std::fprintf(stderr, "open frames (ms): %.1f", longestMs);
    for (; frames < 20000 && !tessera::PlayerController::isPlay; ++frames) {
      const double ms = TimedFrame();
      if (printFrames) std::fprintf(stderr, " %.1f", ms);
      if (ms > longestMs) {
        longestMs = ms;
        longestFrame = frames;
      }
    }
    if (printFrames) std::fprintf(stderr, "\n");
    if (!tessera::PlayerController::isPlay) {
      why = "painting never started after the pick";
      return false;
    }
    engine->StepFrames(3);
    return true;
  }

  // One finger turning the camera: a press away from the palette, moved a little every frame.
  double TurnFrame() {
    engine::ScriptedInput input(*engine);
    const glm::vec2 from(360, 700);
    input.Press(0, from);
    std::vector<double> frames;
    for (int i = 1; i <= TURN_FRAMES; ++i) {
      const double start = bench::WallSeconds();
      input.MoveTo(0, from + glm::vec2(6.0f * static_cast<float>(i), 0));  // one whole frame
      frames.push_back((bench::WallSeconds() - start) * 1e3);
    }
    triangles = context->Renderer().Stats().triangles;
    input.Release(0);
    engine->StepFrames(2);
    return Median(frames);
  }

  // The lean cell program against the general one, frames in turns so that a loaded machine
  // weighs on both alike: the median of each.
  std::pair<double, double> TurnLeanAndGeneral() {
    engine::ScriptedInput input(*engine);
    const glm::vec2 from(360, 700);
    input.Press(0, from);
    std::vector<double> frames[2];
    for (int i = 1; i <= 2 * TURN_FRAMES; ++i) {
      context->Renderer().SetLeanCells(i % 2 == 0);
      const double start = bench::WallSeconds();
      input.MoveTo(0, from + glm::vec2(6.0f * static_cast<float>(i), 0));
      frames[i % 2].push_back((bench::WallSeconds() - start) * 1e3);
    }
    context->Renderer().SetLeanCells(true);
    input.Release(0);
    engine->StepFrames(2);
    return {Median(frames[0]), Median(frames[1])};
  }

  // One finger painting cubes of one colour, one a frame; 0 when no colour shows two cubes.
  double PaintFrame(int& painted) {
    engine::Camera* camera = engine::Camera::Main();
    auto* player = tessera::PlayerController::Current();
    if (!camera || !player) return 0;
    const std::vector<glm::vec2> path = bench::OneColourDragPath(
        *engine, *camera, *player, {30, 690, 100, 1200, 5}, PAINT_CUBES, true);
    engine->StepFrames(1);
    if (path.size() < 2) return 0;
    engine::ScriptedInput input(*engine);
    input.Press(0, path.front());
    input.HoldSeconds(0.3);  // the camera hands a held touch to painting
    const int before = player->coloredObjectCount;
    std::vector<double> frames;
    for (size_t i = 1; i < path.size(); ++i) {
      const double start = bench::WallSeconds();
      input.MoveTo(0, path[i]);
      frames.push_back((bench::WallSeconds() - start) * 1e3);
    }
    input.Release(0);
    painted = player->coloredObjectCount - before;
    engine->StepFrames(2);
    return painted > 0 ? Median(frames) : 0;
  }

  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<platform::HeadlessContext> context;
  std::string why;
  uint64_t triangles = 0;  // drawn in the last turning frame
};

struct Feel {
  bool ok = false;
  double openMs = 0;    // longest frame from the pick to painting
  int openLongest = 0;  // which frame that was
  int openFrames = 0;
  double turnMs = 0;   // median turning frame
  double paintMs = 0;  // median painting frame (0: not measured)
  int painted = 0;
  size_t bytes = 0;  // resident, model on screen
  uint64_t triangles = 0;  // drawn in a turning frame
  double leanMs = 0, generalMs = 0;  // turning with the lean cell program and without, in turns
};

// One visit: opened (or resumed from `save`), drawn, turned, painted; `record` gets the nearly
// finished save of the model when asked for.
Feel Visit(const TableModel& m, const tessera::JsonData* save, tessera::JsonData* record,
           int turnRounds, bool leanAndGeneral, std::string& why) {
  Feel feel;
  malloc_trim(0);
  GlWorld w(m, save);
  if (!w.Open(feel.openMs, feel.openLongest, feel.openFrames)) {
    why = w.why;
    return feel;
  }
  if (record)
    if (engine::SceneObject* root = tessera::PlayerController::currentModel.Get())
      *record = bench::PaintedRecord(*root, 50);
  feel.bytes = bench::StatusBytes("VmRSS");
  feel.paintMs = w.PaintFrame(feel.painted);
  feel.turnMs = 1e9;
  for (int round = 0; round < turnRounds; ++round)
    feel.turnMs = std::min(feel.turnMs, w.TurnFrame());
  feel.triangles = w.triangles;
  if (leanAndGeneral) std::tie(feel.leanMs, feel.generalMs) = w.TurnLeanAndGeneral();
  feel.ok = true;
  return feel;
}

// Where the pick's frame goes on the largest model: reading the asset, building its subtree and
// reading its save, each on its own.
void ReportPickParts(benchmark::State& state, const TableModel& m,
                     const tessera::JsonData& record) {
  const std::string d = Describe(m);
  double start = bench::WallSeconds();
  auto asset = tessera::ModelAsset::ReadFile(bench::AssetPath(m));
  const double read = bench::WallSeconds() - start;
  if (!asset) return;
  double build = 0;
  {
    engine::Engine e;
    start = bench::WallSeconds();
    benchmark::DoNotOptimize(tessera::ModelLoader::Instantiate(e.GetScene(), *asset));
    build = bench::WallSeconds() - start;
  }
  const std::string path = bench::FreshDataFolder("parts") + "/save.json";
  (void)engine::files::CreateDirectories(fs::path(path).parent_path().string());
  (void)record.WriteToFile(path);
  start = bench::WallSeconds();
  benchmark::DoNotOptimize(tessera::JsonData::ReadFromFile(path));
  const double save = bench::WallSeconds() - start;
  for (auto [what, seconds] :
       {std::pair{"reading the asset", read}, std::pair{"building its subtree", build},
        std::pair{"reading the nearly finished save", save}})
    bench::Report(state,
                  {std::string("open: the pick's frame, ") + what + ", " + d + " / 50 ms",
                   seconds * 1e3, LONGEST_FRAME_GOAL_MS, "ms", Goal::None, 0, "measured alone"});
}

void BM_TablePlayer(benchmark::State& state) {
  engine::log::SetMinLevel(engine::LogLevel::Error);
  for (auto _ : state) {
    const std::vector<TableModel> models = PlayerModels();
    std::vector<std::pair<Feel, Feel>> feels;  // fresh, nearly finished, per model
    std::string why;
    for (size_t i = 0; i < models.size(); ++i) {
      const TableModel& m = models[i];
      // The reference is turned longest: it is what every frame figure is divided by.
      const int rounds = i == 0 ? 12 : 2;
      tessera::JsonData record;
      const bool last = i + 1 == models.size();
      Feel fresh = Visit(m, nullptr, &record, rounds, last, why);
      Feel finished = fresh.ok ? Visit(m, &record, nullptr, rounds, last, why) : Feel{};
      if (fresh.ok && i + 1 == models.size()) ReportPickParts(state, m, record);
      if (!fresh.ok || !finished.ok) {
        if (i == 0) {
          state.SkipWithError(("the reference did not open: " + why).c_str());
          return;
        }
        bench::Note("frames", m.label + " left out: " + why);
      }
      feels.emplace_back(fresh, finished);
    }
    const Feel& ref = feels.front().first;
    const auto find = [&](int cubes) -> const std::pair<Feel, Feel>* {
      for (size_t i = 0; i < models.size(); ++i)
        if (models[i].generated &&
            models[i].label.find(CubesText(cubes / 1000) + "k") != std::string::npos &&
            feels[i].first.ok && feels[i].second.ok)
          return &feels[i];
      return nullptr;
    };
    for (size_t i = 0; i < models.size(); ++i) {
      const auto& [fresh, finished] = feels[i];
      if (!fresh.ok || !finished.ok) continue;
      const std::string d = Describe(models[i]);
      const bool largest = models[i].cubes >= SCALED_CUBES[2] * 9 / 10;
      // The curve: every model against the reference.
      bench::Report(
          state, {"frames: turning, " + d + ", fresh / 1 000 cubes", fresh.turnMs, ref.turnMs, "ms",
                  Goal::None, 0,
                  "median frame of a one-finger turn, drawn to glFinish; " +
                      bench::CubesText(static_cast<int>(fresh.triangles)) + " triangles"});
      bench::Report(state, {"frames: turning, " + d + ", nearly finished / fresh", finished.turnMs,
                            fresh.turnMs, "ms", Goal::AtMost, 1.1,
                            "all but a fiftieth of each group painted, resumed from a save"});
      if (fresh.paintMs > 0 && finished.paintMs > 0) {
        bench::Report(state, {"frames: painting, " + d + ", fresh / 1 000 cubes", fresh.paintMs,
                              ref.paintMs, "ms", Goal::None, 0,
                              std::to_string(fresh.painted) + " cubes painted, one a frame"});
        bench::Report(state, {"frames: painting, " + d + ", nearly finished / fresh",
                              finished.paintMs, fresh.paintMs, "ms", Goal::AtMost, 1.1,
                              std::to_string(finished.painted) + " cubes painted, one a frame"});
      }
      for (const auto* f : {&fresh, &finished})
        if (f->leanMs > 0 && f->generalMs > 0)
          bench::Report(state, {std::string("frames: turning, ") + d +
                                    (f == &fresh ? ", fresh" : ", nearly finished") +
                                    ", general mesh program / lean cell program",
                                f->generalMs, f->leanMs, "ms", Goal::None, 0,
                                "medians of frames drawn in turns, one way then the other"});
      if (largest)
        for (const auto* f : {&fresh, &finished})
          bench::Report(
              state, {std::string("frames: turning, ") + d +
                          (f == &fresh ? ", fresh" : ", nearly finished") + " / 30 frames a second",
                      f->turnMs, FRAME_GOAL_MS, "ms", Goal::AtMost, 1,
                      "on this machine's software renderer"});
      const auto which = [](const Feel& f) {
        return "frame " + std::to_string(f.openLongest) + " of " + std::to_string(f.openFrames) +
               " (0: the tap's)";
      };
      bench::Report(state,
                    {"open: longest frame from the pick to painting, " + d + ", fresh / 50 ms",
                     fresh.openMs, LONGEST_FRAME_GOAL_MS, "ms", Goal::AtMost, 1, which(fresh)});
      bench::Report(
          state, {"open: the same, " + d + ", resumed nearly finished from a save / 50 ms",
                  finished.openMs, LONGEST_FRAME_GOAL_MS, "ms", Goal::AtMost, 1, which(finished)});
      bench::Report(state, {"memory: the whole process, " + d + ", nearly finished / fresh",
                            static_cast<double>(finished.bytes) / (1 << 20),
                            static_cast<double>(fresh.bytes) / (1 << 20), "MiB", Goal::AtMost, 1.2,
                            "resident, model on screen, renderer included"});
    }
    const auto* small = find(SCALED_CUBES[0]);
    const auto* large = find(SCALED_CUBES[2]);
    if (small && large) {
      bench::Report(state, {"frames: turning, 150k / 20k cubes, fresh", large->first.turnMs,
                            small->first.turnMs, "ms", Goal::AtMost, 2, "median frames"});
      bench::Report(state,
                    {"frames: turning, 150k / 20k cubes, nearly finished", large->second.turnMs,
                     small->second.turnMs, "ms", Goal::AtMost, 2, "median frames"});
      if (large->first.paintMs > 0 && small->first.paintMs > 0)
        bench::Report(state, {"frames: painting, 150k / 20k cubes, fresh", large->first.paintMs,
                              small->first.paintMs, "ms", Goal::AtMost, 2, "median frames"});
    }
  }
}
BENCHMARK(BM_TablePlayer)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

#endif
