// The command line of tessera-voxelize: SOURCE -o ASSET [options], parsed into the import and
// voxelizer options. Does not run anything.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

namespace voxelizer {

struct CommandLine {
  std::string source;
  std::string output;
  std::string picture;  // stock picture PNG, or empty
  int pictureSize = 256;
  bool quiet = false;
  bool help = false;
  bool version = false;
  ImportOptions import;
  VoxelizerOptions voxelizer;
};

// Without a --name, the model is named after the output file.
engine::Result<CommandLine> ParseCommandLine(const std::vector<std::string>& args);
[[nodiscard]] std::string Usage();
// Refuses an output or picture that names the source, its texture or each other.
engine::Result<void> CheckOutputPaths(const CommandLine& cl);

}  // namespace voxelizer
