// The game in a browser page: the data folder on the page's storage (IndexedDB, through
// emscripten's IDBFS: loaded before the game starts, written back after every file the game
// saves and when the page is hidden), the SDL window on the page's canvas (WebGL2, the page's
// size at the device's pixel ratio, following resizes and turns), the browser's device
// services, and frames from the browser's main loop. A state probe (tessera_probe) lets the
// page and its tests wait on the game rather than on time.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Engine.h"

namespace platform::web {

struct WebAppOptions {
  std::string dataDir = "/data";
  std::string assetsDir = "/assets";
};

// Starts the game and returns at once: the browser runs it after main has returned. `buildScene`
// builds the game's scene once the window is open and the saved data is loaded.
void StartInBrowser(const WebAppOptions& options, std::function<void(engine::Engine&)> buildScene);

}  // namespace platform::web
