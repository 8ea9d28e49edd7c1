#include "platform/web/WebApp.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "game/core/GameManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/ImportSheet.h"
#include "game/gallery/UserModels.h"
#include "game/painting/PlayerController.h"
#include "platform/sdl/SdlApp.h"
#include "platform/web/WebPlatformServices.h"

// platform/web/library.js
extern "C" {
void tessera_web_runtime();  // brings in what SDL needs of emscripten's runtime
void tessera_web_mount_storage(const char* dir);
void tessera_web_sync_storage();
int tessera_web_syncs();
int tessera_web_syncing();
void tessera_web_watch_visibility();
double tessera_web_page_width();
double tessera_web_page_height();
void tessera_web_report_failure(const char* text);
void tessera_web_watch_files();
}

namespace platform::web {
namespace {

struct WebGame {
  WebAppOptions options;
  std::function<void(engine::Engine&)> buildScene;
  engine::Engine engine;
  std::unique_ptr<sdl::SdlApp> app;
  bool started = false;
  bool failed = false;
  std::string error;
  bool storageDirty = false;
  // Presses the game was given: a finger down, or a mouse button that is not a finger's echo.
  long long presses = 0;
  int filesHandedOver = 0;
  // Frame times of the last second, for the probe's frame rate.
  double fps = 0;
  int framesThisSecond = 0;
  std::chrono::steady_clock::time_point secondStart = std::chrono::steady_clock::now();
};

WebGame* g_game = nullptr;

void OnFileChanged() {
  if (g_game) g_game->storageDirty = true;
}

int CountPresses(void* data, SDL_Event* event) {
  auto* game = static_cast<WebGame*>(data);
  if (event->type == SDL_FINGERDOWN) ++game->presses;
  if (event->type == SDL_MOUSEBUTTONDOWN && event->button.which != SDL_TOUCH_MOUSEID)
    ++game->presses;
  return 1;
}

void Frame(void* data) {
  auto* game = static_cast<WebGame*>(data);
  if (!game->app) return;
  game->app->RunFrame();
  ++game->framesThisSecond;
  const auto now = std::chrono::steady_clock::now();
  const double seconds = std::chrono::duration<double>(now - game->secondStart).count();
  if (seconds >= 1.0) {
    game->fps = game->framesThisSecond / seconds;
    game->framesThisSecond = 0;
    game->secondStart = now;
  }
  if (game->storageDirty) {
    game->storageDirty = false;
    tessera_web_sync_storage();
  }
}

void Start(WebGame& game) {
  engine::files::SetChangeObserver(&OnFileChanged);
  sdl::WindowOptions window;
  // The canvas takes the page's size; SDL follows it when the page resizes or turns.
  const double cssWidth = tessera_web_page_width();
  const double cssHeight = tessera_web_page_height();
  window.width = std::max(1, static_cast<int>(cssWidth));
  window.height = std::max(1, static_cast<int>(cssHeight));
  window.externalPacing = true;
  window.msaaSamples = 4;
  auto app = sdl::SdlApp::Open(game.engine, window);
  if (!app) {
    game.failed = true;
    game.error = app.ErrorMessage();
    engine::LogError("tessera: ", game.error);
    tessera_web_report_failure(game.error.c_str());
    return;
  }
  game.app = std::move(*app);
  game.engine.Install<engine::DeviceServices>(std::make_unique<WebPlatformServices>());
  SDL_AddEventWatch(&CountPresses, &game);
  if (game.buildScene) game.buildScene(game.engine);
  game.started = true;
  tessera_web_watch_visibility();
  tessera_web_watch_files();
  emscripten_set_main_loop_arg(&Frame, &game, 0, 0);
}

std::string ProbeText() {
  nlohmann::json probe;
  WebGame* game = g_game;
  probe["started"] = game && game->started;
  probe["failed"] = game && game->failed;
  if (game && game->failed) probe["error"] = game->error;
  if (!game || !game->started) return probe.dump();
  probe["frames"] = game->app->FramesRun();
  probe["fps"] = game->fps;
  probe["presses"] = game->presses;
  probe["syncs"] = tessera_web_syncs();
  probe["syncing"] = tessera_web_syncing() != 0 || game->storageDirty;
  const auto* manager = tessera::GameManager::Instance;
  probe["state"] = manager ? static_cast<int>(manager->GameState()) : -1;
  probe["playing"] = tessera::PlayerController::isPlay;
  const auto* player = tessera::PlayerController::Current();
  probe["painted"] = player ? player->coloredObjectCount : 0;
  probe["files"] = game->filesHandedOver;
  int sheetState = 0;  // ImportSheet::State: 0 closed
  std::string sheetStatus;
  for (auto* sheet : game->engine.GetScene().FindObjectsOfType<tessera::ImportSheet>(false)) {
    sheetState = static_cast<int>(sheet->GetState());
    sheetStatus = sheet->StatusPhrase();
  }
  probe["importSheet"] = sheetState;
  probe["importStatus"] = sheetStatus;
  // The gallery's pack of the player's own models, as it shows now.
  nlohmann::json myModels = nlohmann::json::array();
  if (const auto* packs = tessera::CharacterManager::Instance)
    for (const tessera::CharacterPack& pack : packs->characterPacks)
      if (pack.packName == tessera::MY_MODELS_PACK_NAME)
        for (const tessera::ModelInPack& model : pack.charactersInPack)
          myModels.push_back(model.modelName);
  probe["myModels"] = myModels;
  const engine::Camera* camera = engine::Camera::Main();
  probe["zoom"] = camera ? camera->OrthographicSize() : 0.0f;
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(game->app->Window(), &width, &height);
  probe["drawable"] = {width, height};
  return probe.dump();
}

}  // namespace

void StartInBrowser(const WebAppOptions& options, std::function<void(engine::Engine&)> buildScene) {
  engine::paths::SetPersistentDataPath(options.dataDir);
  engine::paths::SetAssetsPath(options.assetsDir);
  tessera_web_runtime();
  g_game = new WebGame();  // lives as long as the page
  g_game->options = options;
  g_game->buildScene = std::move(buildScene);
  tessera_web_mount_storage(options.dataDir.c_str());
}

}  // namespace platform::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void tessera_storage_loaded() {
  if (platform::web::g_game && !platform::web::g_game->started)
    platform::web::Start(*platform::web::g_game);
}

// The page was hidden (a switch of app, a locked phone, a closing tab) or shown again: the game
// saves as it does when it loses focus, and what it saved goes to storage now, while it still can.
EMSCRIPTEN_KEEPALIVE void tessera_page_hidden(int hidden) {
  auto* game = platform::web::g_game;
  if (!game || !game->started) return;
  game->engine.NotifyApplicationFocus(hidden == 0);
  if (hidden) {
    game->storageDirty = false;
    tessera_web_sync_storage();
  }
}

// A file from the page (library.js has copied it into the memory file system): the answer to the
// picker the game opened, or a file dropped on the page, which goes where a dropped file goes.
EMSCRIPTEN_KEEPALIVE void tessera_file_chosen(const char* path, int fromPicker) {
  auto* game = platform::web::g_game;
  if (!game || !game->started) return;
  const std::string file = path ? path : "";
  ++game->filesHandedOver;
  if (fromPicker && platform::web::WebPlatformServices::FileChosen(file)) return;
  if (!file.empty()) game->engine.Get<engine::Input>().PushDroppedFile(file);
}

// The game's state as JSON, for the page and its tests.
EMSCRIPTEN_KEEPALIVE const char* tessera_probe() {
  static std::string text;
  text = platform::web::ProbeText();
  return text.c_str();
}
}
