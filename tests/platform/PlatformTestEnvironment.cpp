// Process-wide settings for the platform tests, made before main so that they hold however the
// test binary is built and run (ctest, by hand, under a sanitizer): SDL uses its offscreen video
// driver and its dummy audio driver (no X server, no sound card) and gets a private runtime
// folder, unless the caller chose otherwise.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Mesa leaks a little inside the driver in every GL test; leak reports are off for this binary
// only (the engine and game tests keep them).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

struct PlatformTestEnvironment {
  PlatformTestEnvironment() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
      std::string dir = "/tmp/tessera-platform-tests-XXXXXX";
      if (mkdtemp(dir.data())) {
        chmod(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        runtimeDir = dir;
      }
    }
  }
  ~PlatformTestEnvironment() {
    if (!runtimeDir.empty()) rmdir(runtimeDir.c_str());
  }
  std::string runtimeDir;
};

PlatformTestEnvironment g_environment;

}  // namespace
