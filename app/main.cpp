// The game: a window by default; --headless runs the game loop without one for a while and
// reports what happened; --autoplay lets the game play a model to the end by itself.
#include <cctype>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "app/import/ModelImport.h"
#include "app/scene/GameScene.h"
#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/io/CommandLine.h"
#include "engine/io/Paths.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/PackList.h"
#include "game/gallery/UserModels.h"
#include "game/painting/PlayerController.h"
#include "game/services/Timelapse.h"
#include "platform/QuitSignals.h"
#include "platform/headless/HeadlessContext.h"
#include "platform/sdl/SdlApp.h"

namespace {

const char* StateName(tessera::GameState s) {
  switch (s) {
    case tessera::GameState::Prepare: return "Prepare";
    case tessera::GameState::Playing: return "Playing";
    case tessera::GameState::Paused: return "Paused";
    case tessera::GameState::PreGameOver: return "PreGameOver";
    case tessera::GameState::GameOver: return "GameOver";
  }
  // Reached by a value outside the cases above; the callers print the result, so it must be a
  // string and not null.
  return "?";
}

// What the command line asked for. GameCommandLine hands these fields to the parser as targets,
// and the defaults stand for options that were not given. An empty string means absent, which is
// how the run functions test for a pack, a model or a picture.
struct Options {
  std::string dataDir;
  std::string assetsDir;
  bool headless = false;
  double seconds = 3;
  long long frames = 0;
  bool autoplay = false;
  std::string pack;
  std::string model;
  std::string screenshot;
  std::string timelapse;
  // -1 means no limit, because 0 is a limit a player may ask for; AimAutoplay passes on values
  // from 0 up.
  long long paintLimit = -1;
  tessera::ImportRequest import;
  std::string deleteModel;
  // 0 leaves headless frames unpaced; StepHeadless sleeps just for values above 0.
  double fps = 0;
  std::string progressLog;
};

// Writes the count of painted cubes of the model on screen with the real time, whenever it
// changes: what a crash test compares the save with after killing the game.
class PaintProgressLog : public engine::Component {
 public:
  // Owned by this component once AddProgressLog has assigned it: the destructor closes it, so
  // nobody else may. While it is null, Update writes nothing.
  std::FILE* file = nullptr;
  ~PaintProgressLog() override {
    if (file) std::fclose(file);
  }

 protected:
  // Compares the count with the last one written, once a frame, so several cubes painted in one
  // frame share a line. A save with 40 cubes gives "painted 40" first; three more in a single
  // frame give "painted 43" next.
  void Update() override {
    const tessera::PlayerController* player = tessera::PlayerController::Current();
    // From the moment painting is live: the first line is what the save restored.
    if (!file || !player || !tessera::PlayerController::isPlay) return;
    if (player->coloredObjectCount == logged_) return;
    logged_ = player->coloredObjectCount;
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::fprintf(file, "painted %d at %.3f\n", logged_, now);
    // Each line leaves the process's buffer at once; a killed process would otherwise lose the
    // lines still waiting in it.
    std::fflush(file);
  }

 private:
  // No real count is -1, so the first live frame writes a line even when nothing is painted yet.
  int logged_ = -1;
};

// False (after saying why) when the log cannot be opened.
bool AddProgressLog(engine::Engine& engine, const Options& options) {
  if (options.progressLog.empty()) return true;
  // Opening with "w" empties a log left by an earlier run, so the file holds the lines of this run
  // alone.
  std::FILE* file = std::fopen(options.progressLog.c_str(), "w");
  if (!file) {
    std::fprintf(stderr, "tessera: cannot write the progress log '%s'\n", options.progressLog.c_str());
    return false;
  }
  // The component takes over the open file here, and from then on closing it is the component's
  // job.
  engine.GetScene().CreateObject("PaintProgressLog")->AddComponent<PaintProgressLog>()->file = file;
  return true;
}

// One headless frame at the fixed step, paced to `fps` frames a second of real time when given;
// false once the game has quit (a quit signal counts).
bool StepHeadless(engine::Engine& engine, const Options& options) {
  // Taken before the step, so the work of the frame counts towards its share of time. At 50 frames
  // a second a step of 5 ms is followed by about 15 ms of sleep; a step longer than 20 ms gets no
  // sleep, and the lost time is not made up later.
  const auto start = std::chrono::steady_clock::now();
  (void)platform::QuitOnSignal(engine);
  engine.Step(engine.time.FixedStep());
  if (options.fps > 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(1.0 / options.fps));
  // Asked after the step, so a quit requested during this very frame ends the caller's loop as
  // well.
  return !engine.QuitRequested();
}

// Compares byte by byte without regard to case. The casts matter: tolower is undefined for
// negative values, which a plain char can hold for bytes outside ASCII.
bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A number from 1 or a name, against `count` names; -1 when nothing matches.
template <typename NameOf>
int Resolve(const std::string& wanted, int count, NameOf nameOf) {
  // Text that is a number to its last character is treated as a number and is not tried as a name.
  // With five names "3" gives index 2, while "0" and "9" give -1. "3 cats" stops the conversion
  // early and is looked up as a name, where the first match wins.
  char* end = nullptr;
  const long number = std::strtol(wanted.c_str(), &end, 10);
  if (!wanted.empty() && end && *end == '\0') return number >= 1 && number <= count ? static_cast<int>(number) - 1 : -1;
  for (int i = 0; i < count; ++i)
    if (SameName(wanted, nameOf(i))) return i;
  return -1;
}

// Points the autoplayer at the model the options name; false (after saying why) when there is none.
bool AimAutoplay(tessera::Autoplay& autoplay, const Options& options) {
  // The manager is found through its global instance, so BuildGameScene must have run before this
  // is called.
  auto* packs = tessera::CharacterManager::Instance;
  if (!packs) return false;
  // A model named without a pack is looked for in the first pack. With neither given, both indices
  // stay -1, which means no particular model is asked for.
  int pack = options.pack.empty() && !options.model.empty() ? 0 : -1;
  if (!options.pack.empty()) {
    pack = Resolve(options.pack, packs->PackCount(),
                   [&](int i) { return packs->characterPacks[static_cast<size_t>(i)].packName; });
    if (pack < 0) {
      std::fprintf(stderr, "tessera: no pack '%s'\n", options.pack.c_str());
      return false;
    }
  }
  int model = -1;
  // Tested before the name lookup, so the word "all" selects the whole pack even if a model bears
  // that name. The run starts at the first model.
  if (SameName(options.model, "all")) {
    autoplay.wholePack = true;
    model = 0;
  } else if (!options.model.empty()) {
    // The pack index is not -1 here: either it was resolved above, or the model given without a
    // pack set it to 0.
    model = Resolve(options.model, packs->ModelCount(pack),
                    [&](int i) { return packs->Model(pack, i)->modelName; });
    if (model < 0) {
      std::fprintf(stderr, "tessera: no model '%s' in pack %d\n", options.model.c_str(), pack + 1);
      return false;
    }
  } else if (pack >= 0) {
    // A pack given without a model starts at its first model.
    model = 0;
  }
  autoplay.packIndex = pack;
  autoplay.modelIndex = model;
  // The option is wider than the autoplayer's int. Clamping first turns 5000000000 into 2147483647
  // instead of letting the cast change it to some other number.
  if (options.paintLimit >= 0) autoplay.paintLimit = static_cast<int>(std::min<long long>(options.paintLimit, INT32_MAX));
  return true;
}

// Prints one model's result. A model that was already completed is reported as such whatever its
// completed flag says, and the failure text follows on a line of its own when the model was not
// completed.
void PrintSummary(const tessera::AutoplayReport& r, double wallSeconds) {
  std::printf("autoplay: %s / %s %s: %d of %d cubes painted, %d strokes, %d turns, %lld frames, "
              "%.1f s of game time, %.1f s\n",
              r.packName.c_str(), r.modelName.c_str(),
              r.alreadyCompleted ? "already completed" : (r.completed ? "completed" : "NOT completed"), r.cubesPainted,
              r.cubesTotal, r.strokes, r.turns, static_cast<long long>(r.frames), r.gameSeconds, wallSeconds);
  if (!r.completed && !r.failure.empty()) std::printf("autoplay: %s\n", r.failure.c_str());
  std::fflush(stdout);  // in the window the game goes on after it: show it now, not at exit
}

// Plays without a window and returns the exit status: 0 when the goal was reached, 1 when the run
// or a picture failed, 2 when the options could not be applied. A missing renderer ends the run
// just when a screenshot or timelapse was asked for; otherwise the game is played without
// pictures.
int RunAutoplayHeadless(engine::Engine& engine, const Options& options) {
  // The GL renderer draws thumbnails and the final screen; frames in between are not drawn.
  auto context = platform::HeadlessContext::Create(engine);
  if (!context) {
    if (!options.screenshot.empty() || !options.timelapse.empty()) {
      std::fprintf(stderr, "tessera: no headless renderer for the pictures: %s\n", context.ErrorMessage().c_str());
      return 1;
    }
    std::fprintf(stderr, "tessera: no headless renderer (%s); playing without pictures\n",
                 context.ErrorMessage().c_str());
  } else {
    engine.SetRenderCallback({});
  }
  tessera::GameSceneOptions sceneOptions;
  sceneOptions.tutorial = false;
  tessera::BuildGameScene(engine, sceneOptions);
  auto* autoplay = engine.GetScene().CreateObject("Autoplay")->AddComponent<tessera::Autoplay>();
  // The scene has to exist first, since the pack and model names are looked up in it.
  if (!AimAutoplay(*autoplay, options)) return 2;
  if (!AddProgressLog(engine, options)) return 2;

  const auto began = std::chrono::steady_clock::now();
  // Each model's line as soon as it is played, with its own wall time.
  auto lastEnd = began;
  int printed = 0;
  // The handler changes lastEnd and printed by reference, so both are declared before it. Time is
  // counted from the previous report: models finished 10 and 25 seconds after the start print 10.0
  // and 15.0.
  engine::Connection summaries = autoplay->finished.Connect([&](const tessera::AutoplayReport& r) {
    const auto now = std::chrono::steady_clock::now();
    PrintSummary(r, std::chrono::duration<double>(now - lastEnd).count());
    lastEnd = now;
    ++printed;
  });
  // A ceiling for a run that neither finishes nor quits. Reaching it is not an error in itself:
  // the code below goes on and judges the run by its report.
  constexpr int64_t MAX_FRAMES = 5'000'000;
  while (!autoplay->Done() && engine.time.frameCount < MAX_FRAMES && StepHeadless(engine, options)) {
  }
  // The timelapse's turn may still be going when the completion screen has been seen.
  auto* recorder = tessera::TimelapseRecorder::Instance;
  // Frames go on until the recorder has stopped recording, because Save further down needs it to
  // be ready. The wait has its own ceiling of 100,000 frames and is skipped when the model was not
  // completed.
  if (!options.timelapse.empty() && recorder && autoplay->Report().completed)
    for (int64_t wait = 0; recorder->Recording() && wait < 100'000 && StepHeadless(engine, options); ++wait) {
    }
  if (engine.QuitRequested()) {
    // Stopped from outside (a signal); the quit has saved the progress.
    std::printf("autoplay: stopped before the end\n");
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  // A copy, taken before the closing step, which the status and messages below are based on.
  const tessera::AutoplayReport report = autoplay->Report();
  summaries.Disconnect();
  // No report arrived, for example because the frame ceiling was reached. The summary is then
  // printed here with the time of the whole run, and not a second time when the handler has
  // already done it.
  if (printed == 0) PrintSummary(report, wall);
  // Stopping at the limit the player set counts as success, just as completing the model does.
  int status = report.completed || report.stoppedAtLimit ? 0 : 1;
  // A whole pack is judged more strictly. Completed reports are compared with the number of models
  // in the pack, not with the number of reports, so a model that was never reached counts as
  // missing: 11 of 12 gives status 1.
  if (autoplay->wholePack) {
    int completed = 0;
    for (const tessera::AutoplayReport& r : autoplay->Reports()) completed += r.completed ? 1 : 0;
    const int count = tessera::CharacterManager::Instance ? tessera::CharacterManager::Instance->ModelCount(report.packIndex) : 0;
    std::printf("autoplay: %d of %d models of %s completed in one run\n", completed, count, report.packName.c_str());
    if (completed != count) status = 1;
  }
  // A timelapse that was not recorded or not saved sets the status but does not return, so the
  // screenshot is still attempted.
  if (!options.timelapse.empty() && context) {
    if (!recorder || !recorder->Ready()) {
      std::fprintf(stderr, "tessera: no timelapse was recorded (%s)\n",
                   report.alreadyCompleted ? "the model was already completed" : "the model was not completed");
      status = 1;
    } else if (auto saved = recorder->Save(options.timelapse); !saved) {
      std::fprintf(stderr, "tessera: %s\n", saved.ErrorMessage().c_str());
      status = 1;
    } else {
      std::printf("autoplay: timelapse %s (%zu frames, %.1f s)\n", options.timelapse.c_str(),
                  recorder->Frames().size(), recorder->DurationSeconds());
    }
  }
  if (!options.screenshot.empty() && context) {
    // Drawn before the quit below, while the game still shows the screen the run ended on.
    auto image = (*context)->DrawToImage(3);
    if (!image) {
      std::fprintf(stderr, "tessera: drawing the screenshot failed: %s\n", image.ErrorMessage().c_str());
      status = 1;
    } else if (auto saved = engine::SavePng(*image, options.screenshot); !saved) {
      std::fprintf(stderr, "tessera: %s\n", saved.ErrorMessage().c_str());
      status = 1;
    } else {
      std::printf("autoplay: screenshot %s\n", options.screenshot.c_str());
    }
  }
  // Quit raises the request, and the step after it runs the engine once more with the request
  // standing. Both come after the pictures and the report have been taken.
  engine.Quit();
  engine.Step(engine.time.FixedStep());
  return status;
}

// Steps the ordinary game scene for the given span of game time, printing state changes on the
// way. Returns 1 when the screenshot cannot be made, otherwise 0, also when a quit signal ended
// the loop early.
int RunHeadless(engine::Engine& engine, const Options& options) {
  // With --screenshot the screen after the run is drawn; frames before it are not.
  std::optional<std::unique_ptr<platform::HeadlessContext>> context;
  if (!options.screenshot.empty()) {
    auto made = platform::HeadlessContext::Create(engine);
    if (!made) {
      std::fprintf(stderr, "tessera: no headless renderer for the screenshot: %s\n", made.ErrorMessage().c_str());
      return 1;
    }
    context = std::move(*made);
    engine.SetRenderCallback({});
  }
  tessera::BuildGameScene(engine);
  // Connected after the scene is built, so state changes made during the build are not printed.
  auto stateListener = tessera::GameManager::GameStateChanged.Connect(
      [](tessera::GameState now, tessera::GameState old) {
        std::printf("state: %s -> %s\n", StateName(old), StateName(now));
      });
  std::printf("data folder: %s\nassets folder: %s\n", engine::paths::PersistentDataPath().c_str(),
              engine::paths::AssetsPath().c_str());
  if (auto* packs = tessera::CharacterManager::Instance) {
    int models = 0;
    for (auto& p : packs->characterPacks) models += static_cast<int>(p.charactersInPack.size());
    std::printf("packs: %d, models: %d, current pick: pack %d model %d\n", packs->PackCount(), models,
                packs->ValidPackIndex(), packs->ValidModelIndex());
  }
  // The small allowance absorbs rounding in the summed frame times. Starting from 0, three seconds
  // end at 2.999999999, so a sum of 2.9999999999 stops the loop instead of adding a frame. With
  // --seconds 0 no frame runs at all.
  const double end = engine.time.time + options.seconds - 1e-9;
  while (engine.time.time < end && StepHeadless(engine, options)) {
  }
  if (auto* gm = tessera::GameManager::Instance)
    std::printf("after %.1f s (%lld frames): state %s\n", engine.time.time,
                static_cast<long long>(engine.time.frameCount), StateName(gm->GameState()));
  int status = 0;
  if (context) {
    auto image = (*context)->DrawToImage(3);
    // A failed drawing is turned into the same kind of result as a failed save, so one check below
    // reports either.
    engine::Result<void> saved = image ? engine::SavePng(*image, options.screenshot) : engine::Result<void>(engine::MakeError(image.ErrorMessage()));
    if (!saved) {
      std::fprintf(stderr, "tessera: the screenshot: %s\n", saved.ErrorMessage().c_str());
      status = 1;
    } else {
      std::printf("screenshot %s\n", options.screenshot.c_str());
    }
  }
  engine.Quit();
  engine.Step(engine.time.FixedStep());
  return status;
}

// Returns 2, the status main also gives for a command line it cannot parse, so a caller can print
// and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tessera: %s\n", message.c_str());
  return 2;
}

// Runs the import on the calling thread, without a cancel flag or progress reports. The printed
// name comes from the stored entry, since the request's name may be empty.
int RunImport(const tessera::ImportRequest& request) {
  auto imported = tessera::ImportPlayerModel(request);
  if (!imported) {
    std::fprintf(stderr, "tessera: cannot import: %s\n", imported.ErrorMessage().c_str());
    return 1;
  }
  std::printf("imported %s: %zu cubes, %zu colours, in \"%s\"\n", imported->entry.modelName.c_str(), imported->cubes,
              imported->groups, tessera::MY_MODELS_PACK_NAME);
  return 0;
}

int RunDeleteModel(const std::string& name) {
  auto models = tessera::UserModels::Load();
  if (!models) {
    std::fprintf(stderr, "tessera: %s\n", models.ErrorMessage().c_str());
    return 1;
  }
  // The index is a position in the list just loaded. It is used for the removal and again for the
  // message.
  const int index = tessera::UserModels::Find(*models, name);
  if (index < 0) {
    std::fprintf(stderr, "tessera: no model '%s' among your own models\n", name.c_str());
    return 1;
  }
  // The player's pack comes after the shipped ones.
  const int pack = static_cast<int>(tessera::LoadPackList(engine::paths::AssetsPath()).size());
  if (auto removed = tessera::UserModels::Remove(index, pack); !removed) {
    std::fprintf(stderr, "tessera: %s\n", removed.ErrorMessage().c_str());
    return 1;
  }
  // The list was loaded before the removal, so the entry can still be read here and gives the name
  // as stored, not as typed.
  std::printf("removed %s\n", (*models)[static_cast<size_t>(index)].modelName.c_str());
  return 0;
}

// Runs the game in a window until it closes. Returns 1 when the window run fails and 2 when the
// autoplay options could not be applied.
int RunWindow(engine::Engine& engine, const Options& options) {
  platform::sdl::WindowOptions window;
  window.maxFrames = options.frames;
  bool aimed = true;
  engine::Connection finished;  // the autoplayer's summary, while the window runs
  // The setup callback returns nothing, so it reports through aimed, and it keeps its connection
  // in finished. Both are captured by reference and must outlive the windowed run, which is why
  // they are declared outside the callback.
  auto result = platform::sdl::RunWindowed(engine, window, [&](engine::Engine& e) {
    tessera::GameSceneOptions sceneOptions;
    sceneOptions.tutorial = !options.autoplay;
    sceneOptions.loadModelsInBackground = true;
    // Files dropped on the window.
    sceneOptions.startImport = [](const tessera::ImportJobRequest& r) {
      return tessera::StartImportJob(r);
    };
    tessera::BuildGameScene(e, sceneOptions);
    if (!options.autoplay) return;
    auto* autoplay = e.GetScene().CreateObject("Autoplay")->AddComponent<tessera::Autoplay>();
    aimed = AimAutoplay(*autoplay, options) && AddProgressLog(e, options);
    if (!aimed) {
      // Asks the engine to close instead of leaving a window open on a game that plays nothing;
      // aimed then turns into status 2.
      e.Quit();
      return;
    }
    const auto began = std::chrono::steady_clock::now();
    // The start time is captured by value because the callback's locals are gone when a report
    // arrives. Unlike the headless run, each summary here shows the time since the start, not
    // since the previous model.
    finished = autoplay->finished.Connect([began](const tessera::AutoplayReport& r) {
      PrintSummary(r, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    });
  });
  if (!result) {
    std::fprintf(stderr, "tessera: %s\n", result.ErrorMessage().c_str());
    return 1;
  }
  return aimed ? 0 : 2;
}

// Every option of the game, with the help that --help prints and the manual page repeats.
engine::cli::Parser GameCommandLine(Options& o) {
  // The size handler below keeps a reference to o, and the parser is returned with it, so the
  // options must outlive the parser. They must not be moved or copied elsewhere before parsing, or
  // the values would land in the old object.
  engine::cli::Parser parser("tessera",
                             "tessera [--data-dir DIR] [--assets-dir DIR] [--headless [--seconds N] [--fps N]]\n"
                             "               [--frames N] [--screenshot FILE] [--autoplay [--pack P] [--model M]\n"
                             "               [--timelapse FILE] [--progress-log FILE]]\n"
                             "               [--import FILE [--name NAME] [--size S|M|L] [--colors N]] [--delete-model NAME]",
                             "Paint voxel models cube by cube, by the numbers on their cubes.");
  parser.Text("--data-dir", "DIR", "where progress and settings are kept (default ~/.local/share/tessera)", o.dataDir)
      .Text("--assets-dir", "DIR", "the game's content folder", o.assetsDir)
      .Flag("--headless", "run the game loop without a window and report what happened", o.headless)
      .Number("--seconds", "N", "how long the headless loop runs (default 3)", o.seconds, "a number of seconds, 0 or more",
              [](double s) { return s >= 0; })
      .Number("--fps", "N", "headless: at most N frames a second of real time (default: as fast as\nit can)",
              o.fps, "a number of frames a second, 0 or more", [](double f) { return f >= 0; })
      .Number("--frames", "N", "close the window after N frames (smoke tests)", o.frames,
              "a whole number of frames, 0 or more", [](long long n) { return n >= 0; })
      .Flag("--autoplay",
            "the game picks a model and paints it to the end by itself, then prints\n"
            "a summary; your own progress is left alone (it plays in a temporary\n"
            "data folder unless --data-dir is given)",
            o.autoplay)
      .Text("--pack", "P", "the pack to play: its number in the gallery (from 1) or its name", o.pack)
      .Text("--model", "M",
            "the model in that pack: its number (from 1) or its name, or 'all' to\n"
            "play every model of the pack one after another",
            o.model)
      .Text("--screenshot", "FILE",
            "with --headless: the last screen as a PNG (with --autoplay, the\n"
            "completion screen)",
            o.screenshot)
      .Text("--timelapse", "FILE",
            "with --headless --autoplay: the model being painted in the order it was\n"
            "painted, then turning once, as an animated GIF",
            o.timelapse)
      .Number("--paint-limit", "N", "with --autoplay: stop after N cubes, on the painting screen", o.paintLimit,
              "a whole number of cubes, 0 or more", [](long long n) { return n >= 0; })
      .Text("--import", "FILE",
            "make a model of your own from a mesh (OBJ, glTF, FBX, PLY, ...) or a .vox\n"
            "file, into \"My models\", without a window; prints its name and cubes",
            o.import.file)
      .Text("--name", "NAME", "with --import: its name (default: the file's name)", o.import.name)
      .Value("--size", "S|M|L", "with --import: small, medium (default) or large cubes across",
             [&o](const std::string& text) -> std::optional<std::string> {
               // The handler answers with an error text, or with nothing on success. A size that
               // cannot be read leaves the default in place.
               auto size = tessera::ParseImportSize(text);
               if (!size) return size.ErrorMessage();
               o.import.size = *size;
               return std::nullopt;
             })
      .Number("--colors", "N", "with --import: at most N colours, 2 to 16 (default 12)", o.import.colors,
              "a whole number from 2 to 16", [](int n) { return n >= tessera::IMPORT_MIN_COLORS && n <= tessera::IMPORT_MAX_COLORS; })
      .Text("--progress-log", "FILE",
            "with --autoplay: a line 'painted N at T' whenever the count of painted\n"
            "cubes changes (T: seconds since 1970), for crash tests",
            o.progressLog)
      .Text("--delete-model", "NAME", "remove one of your own models with its progress and thumbnail", o.deleteModel);
  return parser;
}

}  // namespace

// Parses, sets the folders, and then takes the first matching path: import, delete, or a game run
// in one of three modes. The exit status is 2 for a command line that does not fit together and 1
// for work that failed.
int main(int argc, char** argv) {
  Options options;
  engine::cli::Parser parser = GameCommandLine(options);
  if (auto parsed = parser.Parse(argc, argv); !parsed) {
    std::fprintf(stderr, "tessera: %s\n", parsed.ErrorMessage().c_str());
    return 2;
  }
  if (parser.HelpWanted()) {
    std::fputs(parser.Help().c_str(), stdout);
    return 0;
  }
  if (parser.VersionWanted()) {
    std::printf("tessera %s\n", TESSERA_VERSION);
    return 0;
  }
  const bool dataDirGiven = parser.Given("--data-dir");
  // The folders are set before any command runs, because deleting a model and the game runs read
  // them.
  if (dataDirGiven) engine::paths::SetPersistentDataPath(options.dataDir);
  if (parser.Given("--assets-dir")) engine::paths::SetAssetsPath(options.assetsDir);
  // Import and delete return before the checks on option combinations below. When both are given,
  // the import runs and nothing is deleted.
  if (!options.import.file.empty()) return RunImport(options.import);
  if (!options.deleteModel.empty()) return RunDeleteModel(options.deleteModel);
  // Asks whether the options were given, not what they hold: size and colours have defaults, so
  // their values cannot tell a typed "M" or 12 from no option.
  if (parser.Given("--name") || parser.Given("--size") || parser.Given("--colors"))
    return Fail("--name, --size and --colors go with --import");
  // Options that would have no effect are refused, so that a mistyped command does not quietly
  // start an ordinary game.
  if (!options.autoplay && (!options.pack.empty() || !options.model.empty() || !options.timelapse.empty() ||
                            !options.progressLog.empty())) {
    std::fprintf(stderr, "tessera: --pack, --model, --timelapse and --progress-log go with --autoplay\n");
    return 2;
  }
  if ((!options.screenshot.empty() || !options.timelapse.empty()) && !options.headless) {
    std::fprintf(stderr, "tessera: --screenshot and --timelapse go with --headless\n");
    return 2;
  }

  // Autoplay keeps away from the player's own progress unless told where to play.
  std::optional<std::filesystem::path> scratch;
  if (options.autoplay && !dataDirGiven) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessera-autoplay.XXXXXX").string();
    // mkdtemp creates the folder and replaces the six X characters in place, so from here on the
    // string holds the real path. It needs a writable buffer for that.
    if (!mkdtemp(pattern.data())) {
      std::perror("tessera: a temporary data folder");
      return 1;
    }
    // Set once the folder exists, so the removal at the end concerns a folder made by this run and
    // not one given with --data-dir.
    scratch = pattern;
    engine::paths::SetPersistentDataPath(pattern);
  }

  // SIGTERM and SIGINT quit the way closing the window does: progress saved first.
  platform::InstallQuitSignals();
  int status = 0;
  {
    // The engine has a block of its own so that it is destroyed before the temporary folder is
    // removed; its components may still hold files or write while they shut down.
    engine::Engine engine;
    if (!options.headless)
      status = RunWindow(engine, options);
    else if (options.autoplay)
      status = RunAutoplayHeadless(engine, options);
    else
      status = RunHeadless(engine, options);
  }
  if (scratch) {
    // With an error code the removal reports failure without throwing. A folder left behind does
    // not change the status of the run.
    std::error_code ignored;
    std::filesystem::remove_all(*scratch, ignored);
  }
  return status;
}
