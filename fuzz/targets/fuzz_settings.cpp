// The stored-settings reader, through the file it reads at start-up: any file content must load
// (keeping what it can) or be set aside, never crash, and never be written over while held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/io/Files.h"
#include "engine/io/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string& folder = fuzz_support::ScratchFolder();
  // Every damaged copy is kept under its own name: clear them, or the folder fills up.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("settings.json.", 0) == 0) std::filesystem::remove(entry.path());
  engine::files::ReleaseAll();
  const std::string file = folder + "/settings.json";
  fuzz_support::WriteFile(file, data, size);
  engine::Settings settings(folder);
  (void)settings.GetInt("CURRENT_LANGUAGE");
  (void)settings.GetString("CURRENT_LANGUAGE");
  (void)settings.HasKey("volume");
  const engine::Settings::ReadOutcome outcome = settings.Outcome();
  // What was kept aside or copied is the input, byte for byte.
  if (outcome == engine::Settings::ReadOutcome::KeptAside || outcome == engine::Settings::ReadOutcome::CopyKeptAside) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().rfind("settings.json.damaged-", 0) == 0)
        found = found || engine::files::ReadText(entry.path().string()).Value() == input;
    if (!found) std::abort();
  }
  return 0;
}
