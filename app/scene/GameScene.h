// The one game scene: every component, with the values the scene sets, under one builder.
#pragma once

#include <string>

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace tessera {

inline constexpr const char* GAME_SCENE = "Game";

struct GameSceneOptions {
  // Sounds load from the assets folder; tests may leave them out.
  bool loadSounds = true;
};

// Registers the builder under GAME_SCENE and builds it.
void BuildGameScene(engine::Engine& engine, const GameSceneOptions& options = {});

}  // namespace tessera
