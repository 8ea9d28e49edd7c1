// WorkerThread: game code that runs on a thread of its own (a player's import beside the running
// game) works in an engine of its own and must not reach the game's singletons, static events or
// shared materials, which belong to the game's thread. Enter marks the calling thread as such.
#pragma once

namespace tessera {

class WorkerThread {
 public:
  static void Enter();
  [[nodiscard]] static bool IsCurrent();
};

}  // namespace tessera
