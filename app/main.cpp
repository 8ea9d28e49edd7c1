// The game: a window by default; --headless runs the game loop without one for a while and
// reports what happened.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/scene/GameScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "platform/DeviceServicesBridge.h"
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
  return "?";
}

void PrintUsage() {
  std::puts(
      "usage: tessera [--data-dir DIR] [--assets-dir DIR] [--headless [--seconds N]] [--frames N]\n"
      "  --data-dir DIR    where progress and settings are kept (default ~/.local/share/tessera)\n"
      "  --assets-dir DIR  the game's content folder\n"
      "  --headless        run the game loop without a window and report what happened\n"
      "  --seconds N       how long the headless loop runs (default 3)\n"
      "  --frames N        close the window after N frames (smoke tests)");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  engine::paths::ConsumeArguments(args);
  double seconds = 3;
  bool headless = false;
  long long frames = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      PrintUsage();
      return 0;
    }
    if (args[i] == "--headless") {
      headless = true;
    } else if (args[i] == "--seconds" && i + 1 < args.size()) {
      seconds = std::atof(args[++i].c_str());
    } else if (args[i] == "--frames" && i + 1 < args.size()) {
      frames = std::atoll(args[++i].c_str());
    } else {
      std::fprintf(stderr, "tessera: unknown argument '%s'\n", args[i].c_str());
      PrintUsage();
      return 2;
    }
  }

  engine::Engine engine;
  if (!headless) {
    platform::sdl::WindowOptions options;
    options.maxFrames = frames;
    auto result = platform::sdl::RunWindowed(engine, options, [](engine::Engine& e) {
      platform::InstallDeviceServicesBridge(e);
      tessera::BuildGameScene(e);
    });
    if (!result) {
      std::fprintf(stderr, "tessera: %s\n", result.ErrorMessage().c_str());
      return 1;
    }
    return 0;
  }
  auto stateListener = tessera::GameManager::GameStateChanged.Connect(
      [](tessera::GameState now, tessera::GameState old) {
        std::printf("state: %s -> %s\n", StateName(old), StateName(now));
      });
  tessera::BuildGameScene(engine);
  std::printf("data folder: %s\nassets folder: %s\n", engine::paths::PersistentDataPath().c_str(),
              engine::paths::AssetsPath().c_str());
  if (auto* packs = tessera::CharacterManager::Instance) {
    int models = 0;
    for (auto& p : packs->characterPacks) models += static_cast<int>(p.charactersInPack.size());
    std::printf("packs: %d, models: %d, current pick: pack %d model %d\n", packs->PackCount(),
                models, packs->ValidPackIndex(), packs->ValidModelIndex());
  }
  engine.StepSeconds(seconds);
  if (auto* gm = tessera::GameManager::Instance)
    std::printf("after %.1f s (%lld frames): state %s\n", engine.time.time,
                static_cast<long long>(engine.time.frameCount), StateName(gm->GameState()));
  engine.Quit();
  engine.Step(engine.time.FixedStep());
  return 0;
}
