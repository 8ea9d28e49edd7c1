// Shared by the fuzz targets: a quiet log and a private scratch folder for the readers that take
// a path. Not a test framework: a target only has to survive every input.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"

namespace fuzz_support {

// Logging every rejected input to stderr would drown the fuzzer's own output and slow it down.
inline void Quiet() {
  static const bool done = [] {
    engine::log::SetStderrEnabled(false);
    return true;
  }();
  (void)done;
}

// One folder per process, so that parallel jobs (-jobs=N) do not share files.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() /
                ("tessera-fuzz-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzz_support
