// The small shared enumerations and records of the game.
#pragma once

#include <cstdint>

namespace tessera {

enum class GameState : int32_t { Prepare = 0, Playing = 1, Paused = 2, PreGameOver = 3, GameOver = 4 };

enum class TutorialStep : int32_t { Zoom = 0, MoveCam = 1, Paint = 2, Rotate = 3, Waiting = 4, Done = 5 };

enum class LoadMode : int32_t { Create = 0, Change = 1 };

// A model that has a thumbnail file, by 0-based pack and model index.
struct ModelColored {
  int32_t packIndex = 0;
  int32_t modelIndex = 0;
  friend bool operator==(const ModelColored&, const ModelColored&) = default;
};

}  // namespace tessera
