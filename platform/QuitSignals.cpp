#include "platform/QuitSignals.h"

#include <csignal>
#include <cstring>
#include <iterator>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"

namespace platform {
namespace {

volatile std::sig_atomic_t g_signal = 0;
constexpr int QUIT_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[std::size(QUIT_SIGNALS)];
bool g_installed = false;

extern "C" void RecordQuitSignal(int signal) { g_signal = signal; }

}  // namespace

void InstallQuitSignals() {
  g_signal = 0;
  struct sigaction action {};
  action.sa_handler = RecordQuitSignal;
  sigemptyset(&action.sa_mask);
  // One-shot: the second signal has its default effect and ends a game that does not quit.
  action.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(QUIT_SIGNALS); ++i)
    sigaction(QUIT_SIGNALS[i], &action, g_installed ? nullptr : &g_previous[i]);
  g_installed = true;
}

void UninstallQuitSignals() {
  if (g_installed)
    for (size_t i = 0; i < std::size(QUIT_SIGNALS); ++i) sigaction(QUIT_SIGNALS[i], &g_previous[i], nullptr);
  g_installed = false;
  g_signal = 0;
}

int PendingQuitSignal() { return g_signal; }

bool QuitOnSignal(engine::Engine& engine) {
  const int signal = g_signal;
  if (signal == 0) return false;
  if (!engine.QuitRequested()) {
    engine::LogInfo("Quitting on signal ", signal, " (", strsignal(signal), ")");
    engine.Quit();
  }
  return true;
}

}  // namespace platform
