// QuitSignals: SIGTERM, SIGINT and SIGHUP (the system stopping the game, Ctrl-C, the terminal
// closing) become a request to quit that the frame loop honours, so the game leaves the way it
// does when the window closes: progress saved, settings flushed. The handler only records the
// signal; a second one of the same kind ends the process at once, for a game that hangs.
// Does not touch other signals.
#pragma once

namespace engine {
class Engine;
}

namespace platform {

// Installs the handlers (again harmless) and forgets a signal that arrived before.
void InstallQuitSignals();
// Puts back what the signals did before the first install, and forgets a signal that arrived.
void UninstallQuitSignals();
// The signal that arrived since the handlers were installed, 0 when none.
[[nodiscard]] int PendingQuitSignal();
// When a quit signal arrived: logs it, asks `engine` to quit and returns true.
bool QuitOnSignal(engine::Engine& engine);

}  // namespace platform
