// The one list of the game's process-wide state: every static member of game/ (the `Instance`s,
// the events, `currentData`, the counters and flags) and the caches kept in function statics.
// ResetGameStatics puts each back to the value a fresh process starts with; the scene assembly
// calls it before building the game, and tests and benchmarks around each run, so that no run
// sees what an earlier one left. Does not touch the engine's state (paths, settings, log).
//
// A class that gets a static member adds it to its own ResetStatics(); a class that gets its
// first one adds a ResetStatics() and a line below. tests/game/core/GameStaticsTest checks that
// nothing is left out.
#pragma once

namespace tessera {

void ResetGameStatics();

}  // namespace tessera
