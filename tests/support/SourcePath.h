// The folder of a test's source file, for fixtures kept beside it. CMake passes sources by
// absolute path, but a compiler cache with a base folder (CCACHE_BASEDIR) makes __FILE__
// relative to the build folder; then it is looked for from the working folder upwards.
#pragma once

#include <filesystem>

namespace testing_support {

inline std::filesystem::path SourceFolderOf(const char* file) {
  const std::filesystem::path path(file);
  if (path.is_absolute()) return path.parent_path();
  std::filesystem::path inRoot;
  bool leading = true;
  for (const auto& part : path) {
    if (leading && (part == ".." || part == ".")) continue;
    leading = false;
    inRoot /= part;
  }
  std::error_code ec;
  for (std::filesystem::path dir = std::filesystem::current_path(ec); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / inRoot, ec)) return (dir / inRoot).parent_path();
    if (dir == dir.parent_path()) break;
  }
  return path.parent_path();
}

}  // namespace testing_support
