// The benchmark table's figures of a game left alone: the CPU time of the whole process (every
// thread: the game's, the loading worker's, the audio mixer's and the software rasteriser's)
// over a few seconds of wall time with nothing moving on screen, against a tenth of one core.
// The game runs as a player's window runs it: the real game scene in the SDL window (SDL's
// offscreen driver headless, a hidden-until-shown X window under Xvfb), the same frame loop
// (SdlApp::RunFrame: events, the engine's step, frames that would look like the one on screen
// left out, the wait for the frame-rate target) and SDL audio. Cases:
//   reward card     the daily reward's card once its coins are counted out
//   gallery         the gallery at rest, the daily reward taken (its countdown ticks once a second)
//   painting        the painting screen on a shipped model, a colour chosen
//   x-ray outline   the same with the chosen colour's last cubes outlined (pulsing), after the
//                   pulse's few seconds
//   finished        a finished model reopened, its turntable stopped by a touch
// Each case first waits for what the screen does on its own to end (the ambient motion's
// seconds), then measures. The turning turntable is motion, not rest: shown without a goal.
// Under Xvfb (SDL's X11 driver) frames are presented as on a desktop; on the offscreen driver
// nothing is ever presented and llvmpipe drops most of a frame's rasterising, so its figures read
// low (scripts/bench uses Xvfb where it can).
// TESSERA_FRAME_TRACE=1 logs why each frame was drawn (with TESSERA_BENCH_LOG=1).
#if defined(TESSERA_HAVE_PLATFORM_HEADLESS)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL.h>

#include "BenchSupport.h"
#include "Figures.h"
#include "TableModels.h"
#include "app/scene/GameScene.h"
#include "engine/base/Log.h"
#include "engine/core/Core.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/ui/Button.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameStatics.h"
#include "game/economy/RewardUIController.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/model/ColorController.h"
#include "game/painting/LastCubesOutline.h"
#include "game/painting/PlayerController.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"
#include "game/ui/UIManager.h"
#include "platform/sdl/SdlApp.h"

namespace {

namespace fs = std::filesystem;
using bench::Goal;

constexpr double GOAL_SHARE = 0.10;  // of one core
constexpr double MEASURE_SECONDS = 4;
constexpr int OUTLINED = 10;  // the scene's default for "few cubes left"

// CPU seconds of the whole process, every thread.
double ProcessSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

struct Rest {
  double cpu = 0;                // CPU seconds over the measurement
  double wall = 0;               // its wall seconds
  uint64_t drawn = 0, left = 0;  // frames drawn and left out meanwhile
  [[nodiscard]] double Share() const { return wall > 0 ? cpu / wall : 0; }
};

// The game in its window, on the shipped assets, with a fresh player's data.
struct IdleGame {
  explicit IdleGame(const tessera::JsonData* save) {
    tessera::ResetGameStatics();
    tessera::PlayerController::showDebugLog = false;
    engine::paths::SetAssetsPath(bench::ShippedAssets());
    bench::FreshDataFolder("idle");
    if (save) {
      const std::string path = tessera::DataController::GetSaveDataFilePath(1, 1);
      (void)engine::files::CreateDirectories(fs::path(path).parent_path().string());
      (void)save->WriteToFile(path);
    }
    engine = std::make_unique<engine::Engine>();
    platform::sdl::WindowOptions options;  // as the game opens it
    auto opened = platform::sdl::SdlApp::Open(*engine, options);
    if (!opened) {
      why = "no window: " + opened.ErrorMessage();
      return;
    }
    app = std::move(*opened);
    // The game's own size, a phone's screen, whatever room the (virtual) desktop has: what a
    // frame costs the rasteriser grows with its pixels.
    SDL_SetWindowSize(app->Window(), options.width, options.height);
    (void)app->RunFrame();
    tessera::GameSceneOptions scene;
    scene.tutorial = false;
    scene.loadModelsInBackground = true;
    tessera::BuildGameScene(*engine, scene);
    tessera::PlayerController::showDebugLog = false;
  }
  ~IdleGame() {
    app.reset();
    engine.reset();
    tessera::ResetGameStatics();
  }

  // Frames of the game loop for `seconds` of wall time.
  void Run(double seconds) {
    const double end = bench::WallSeconds() + seconds;
    while (bench::WallSeconds() < end && app->RunFrame()) {
    }
  }
  // Frames until `done` or `seconds`; false on the time limit.
  template <class Done>
  bool RunUntil(Done done, double seconds) {
    const double end = bench::WallSeconds() + seconds;
    while (!done()) {
      if (bench::WallSeconds() > end || !app->RunFrame()) return false;
    }
    return true;
  }
  // Frames until the screen has had no change but ambient motion for the ambient seconds and a
  // little more: what the game does after a touch is over.
  void Settle() {
    const auto& skip = app->FrameSkipping();
    Run(0.5);
    (void)RunUntil(
        [&] {
          return engine->time.realtimeSinceStartup - skip.changedAt > skip.ambientSeconds + 0.5;
        },
        15);
  }
  Rest Measure(double seconds = MEASURE_SECONDS) {
    const auto& skip = app->FrameSkipping();
    Rest r;
    const uint64_t drawn = skip.drawn, left = skip.skipped;
    const double cpu = ProcessSeconds(), wall = bench::WallSeconds();
    Run(seconds);
    r.cpu = ProcessSeconds() - cpu;
    r.wall = bench::WallSeconds() - wall;
    r.drawn = skip.drawn - drawn;
    r.left = skip.skipped - left;
    return r;
  }

  // A tap as SDL hands it over: the left button down and up at `points` (window points).
  void Tap(glm::vec2 points) {
    SDL_Event e{};
    e.button.windowID = SDL_GetWindowID(app->Window());
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(points.x);
    e.button.y = static_cast<int>(points.y);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    Run(0.1);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    Run(0.1);
  }

  // The first model of the gallery picked through its cell, until painting is live.
  bool Open() {
    auto* gallery = tessera::CharacterSelectManager::Instance;
    tessera::ModelCallBack* cell =
        gallery ? bench::FirstModelCell(gallery->allModelScroll.Get()) : nullptr;
    if (!cell) {
      why = "no gallery cell";
      return false;
    }
    cell->btnComponent->Click();
    if (!RunUntil([] { return tessera::PlayerController::isPlay; }, 60)) {
      why = "painting never started after the pick";
      return false;
    }
    return true;
  }

  std::string Size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(app->Window(), &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  }

  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<platform::sdl::SdlApp> app;
  std::string why;
};

// `motion`: something turns on screen; shown, not judged.
void Report(benchmark::State& state, const std::string& what, const Rest& r,
            const std::string& note, bool motion = false) {
  char frames[128];
  std::snprintf(frames, sizeof frames, "%s%llu frames drawn, %llu left out in %.1f s",
                note.empty() ? "" : "; ", static_cast<unsigned long long>(r.drawn),
                static_cast<unsigned long long>(r.left), r.wall);
  bench::Report(state, {std::string(motion ? "in motion" : "at rest") +
                            ": CPU of the whole process, " + what + " / a tenth of a core",
                        100 * r.Share(), 100 * GOAL_SHARE, "% of a core",
                        motion ? Goal::None : Goal::AtMost, motion ? 0.0 : 1.0, note + frames});
}

void BM_TableIdle(benchmark::State& state) {
  engine::log::SetMinLevel(engine::LogLevel::Info);  // TESSERA_FRAME_TRACE's lines are infos
  for (auto _ : state) {
    const char* driver = nullptr;
    tessera::JsonData finished;
    std::string where;
    {
      IdleGame game(nullptr);
      if (!game.app) {
        state.SkipWithError(game.why.c_str());
        return;
      }
      driver = SDL_GetCurrentVideoDriver();
      where = std::string("SDL ") + (driver ? driver : "?") + " window " + game.Size();
      bench::Note("idle", where + ", " + game.app->Renderer().Description());
      // The daily reward taken, as on most days: the button counts down to the next.
      game.Run(1);
      if (auto* ui = tessera::UIManager::Instance) ui->GrabDailyReward();
      (void)game.RunUntil(
          [] {
            auto* ui = tessera::UIManager::Instance;
            engine::SceneObject* screen = ui ? ui->rewardUI.Get() : nullptr;
            auto* reward = screen ? screen->GetComponent<tessera::RewardUIController>() : nullptr;
            return !reward || !reward->isRewarding;
          },
          20);
      game.Settle();
      Report(state, "the daily reward's card, counted out", game.Measure(), "");
      if (auto* ui = tessera::UIManager::Instance) ui->HideRewardUI();  // its OK
      game.Settle();
      Report(state, "the gallery", game.Measure(), where + ", the reward's countdown ticking");

      if (!game.Open()) {
        state.SkipWithError(game.why.c_str());
        return;
      }
      auto* player = tessera::PlayerController::Current();
      engine::SceneObject* root = tessera::PlayerController::currentModel.Get();
      if (!player || !root) {
        state.SkipWithError("no model on the painting screen");
        return;
      }
      player->ChangeColorIndex(1, true, false);  // as a tap on the palette
      game.Settle();
      Report(state, "the painting screen, " + root->Name() + ", a colour chosen", game.Measure(),
             "");

      finished = bench::FinishedRecord(*root);
      auto* group = root->GetChild(static_cast<size_t>(player->currentColorIndex))
                        ->GetComponent<tessera::ColorController>();
      if (group && static_cast<int>(group->listCubeRemains.size()) > OUTLINED) {
        group->listCubeRemains.resize(OUTLINED);
        game.Run(0.5);
        auto* outline = game.engine->GetScene().FindObjectOfType<tessera::LastCubesOutline>();
        const int shown = outline ? outline->Outlined() : 0;
        game.Settle();
        Report(state, "the painting screen, x-ray outlines pulsing", game.Measure(),
               std::to_string(shown) + " cubes outlined, after the pulse's seconds");
      }
    }
    {
      // The same model reopened finished: the completion card, the model on its turntable.
      IdleGame game(&finished);
      game.Run(1);
      if (!game.Open()) {
        state.SkipWithError(game.why.c_str());
        return;
      }
      auto* camera = tessera::CameraMovement::Instance;
      engine::SceneObject* root = tessera::PlayerController::currentModel.Get();
      if (!game.RunUntil([&] { return camera && camera->TurntableTurning(); }, 10)) {
        bench::Note("idle", "the finished model never turned");
      } else {
        game.Run(1);
        Report(state, "a finished model on its turntable", game.Measure(), root ? root->Name() : "",
               true);
      }
      int w = 0, h = 0;
      SDL_GetWindowSize(game.app->Window(), &w, &h);
      game.Tap({w * 0.5f, h * 0.45f});  // a touch on the model stops the turntable
      game.Settle();
      Report(state,
             std::string("the completion screen, turntable stopped") +
                 (camera && camera->TurntableTurning() ? " (still turning)" : ""),
             game.Measure(), "");
    }
  }
}
BENCHMARK(BM_TableIdle)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

#endif  // TESSERA_HAVE_PLATFORM_HEADLESS
