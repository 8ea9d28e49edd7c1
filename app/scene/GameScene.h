// The one game scene: every component, with the values the scene sets, under one builder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/gallery/CharacterManager.h"
#include "game/gallery/ImportSheet.h"

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace tessera {

inline constexpr const char* GAME_SCENE = "Game";

struct GameSceneOptions {
  // Sounds load from the assets folder; tests may leave them out.
  bool loadSounds = true;
  // Where the sounds are when not in the assets folder's "sounds" (tests on a private folder).
  std::string soundsFolder;
  // The tutorial on a first start; scripted tests that paint at once leave it out.
  bool tutorial = true;
  // The packs to offer instead of the assets folder's pack list (tests, tools).
  std::optional<std::vector<CharacterPack>> packs;
  // Width and height of a gallery thumbnail in pixels.
  int thumbnailSize = 400;
  // Runs the import sheet's work (app/import's StartImportJob); without it dropped files are
  // ignored and the sheet only explains.
  ImportStarter startImport;
  // A picked model's file is read on a worker while the frames go on (the game in a window).
  // Without it the read is waited for in the pick's frame, so that fixed-step runs (tests,
  // pictures, the headless autoplayer) see the model in the same frame every time.
  bool loadModelsInBackground = false;
};

// Puts the game's statics back to a fresh start (ResetGameStatics: listeners of the static events
// connect after this), registers the builder under GAME_SCENE and builds it.
void BuildGameScene(engine::Engine& engine, const GameSceneOptions& options = {});

}  // namespace tessera
