// The stored-settings reader, through the file it reads at start-up: any file content must load
// (keeping what it can) or be set aside, never crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/io/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  const std::string& folder = fuzz_support::ScratchFolder();
  std::filesystem::remove(folder + "/settings.json.corrupt");
  fuzz_support::WriteFile(folder + "/settings.json", data, size);
  engine::Settings settings(folder);
  (void)settings.GetInt("CURRENT_LANGUAGE");
  (void)settings.GetString("CURRENT_LANGUAGE");
  (void)settings.HasKey("volume");
  return 0;
}
