/*
 * Turns the model lines of the source manifest into parsed voxelizer settings for benchmarks, when
 * the voxelizer is built in. Each line becomes a command line, which goes through the voxelizer's
 * own parser.
 */
#include "Sources.h"

#ifdef TESSERA_HAVE_VOXELIZER

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/io/Files.h"

#ifndef TESSERA_BENCH_SOURCE_ROOT
#define TESSERA_BENCH_SOURCE_ROOT "."
#endif

namespace bench {

std::string SourcesFolder() {
  if (const char* env = std::getenv("TESSERA_SOURCES"); env && *env) return env;
  return std::string(TESSERA_BENCH_SOURCE_ROOT) + "/.cache/sources";
}

std::vector<SourceCase> ShippedSources(std::string& error) {
  std::vector<SourceCase> out;
  const std::string manifest = std::string(TESSERA_BENCH_SOURCE_ROOT) + "/assets/sources/manifest";
  std::ifstream in(manifest);
  if (!in) {
    error = "cannot read " + manifest;
    return out;
  }
  const std::string sources = SourcesFolder();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, folder, name, source;
    // Blank lines, other kinds and lines with fewer than four words are skipped. `folder` is read
    // only to reach the words after it.
    if (!(words >> kind) || kind != "model" || !(words >> folder >> name >> source)) continue;
    std::vector<std::string> args{engine::files::Join(sources, source), "-o", name + ".tmodel"};
    for (std::string word; words >> word;) {
      for (size_t at; (at = word.find("{sources}")) != std::string::npos;)
        word.replace(at, 9, sources);
      args.push_back(word);
    }
    auto parsed = voxelizer::ParseCommandLine(args);
    if (!parsed) {
      // A line that fails to parse does not stop the rest, so the caller can receive both cases
      // and an error; the last failure is the one kept.
      error = name + ": " + parsed.ErrorMessage();
      continue;
    }
    parsed->voxelizer.assetPath.clear();  // measured, not saved
    out.push_back({name, std::move(parsed).Value()});
  }
  if (out.empty() && error.empty()) error = "no model lines in " + manifest;
  return out;
}

}  // namespace bench

#endif  // TESSERA_HAVE_VOXELIZER
