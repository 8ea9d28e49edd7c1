// The shipped models' sources and the tool's options for each, from the manifest's "model" lines
// (assets/sources/manifest; scripts/fetch-sources puts the files in .cache/sources, or
// TESSERA_SOURCES). Does not import or voxelize anything.
#pragma once

#ifdef TESSERA_HAVE_VOXELIZER

#include <string>
#include <vector>

#include "voxelizer/CommandLine.h"

namespace bench {

[[nodiscard]] std::string SourcesFolder();

struct SourceCase {
  std::string name;
  voxelizer::CommandLine command;  // its asset path cleared: measured, not saved
};

// `error` says why when the list is empty or a line was left out.
std::vector<SourceCase> ShippedSources(std::string& error);

}  // namespace bench

#endif  // TESSERA_HAVE_VOXELIZER
