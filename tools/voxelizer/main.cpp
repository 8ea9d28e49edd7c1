// tessera-voxelize SOURCE -o ASSET [options]: a textured model file into a model asset (and,
// with --picture, its stock picture), with a progress bar on the terminal and a summary.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/import/StockPicture.h"
#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/GridModel.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

namespace {

// Always returns 1, so main can report an error and leave with a failing exit status in one
// statement. Writing to stderr keeps messages out of the summary on stdout.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tessera-voxelize: %s\n", message.c_str());
  return 1;
}

// Redraws a single stderr line in place: each drawing starts with a carriage return and has no
// newline. The destructor calls Done, so an early return from main still ends the line.
class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : enabled_(enabled) {}
  ~ProgressBar() { Done(); }
  // The fraction must lie between 0 and 1. At 1.04 the filled count would be 31, and WIDTH -
  // filled, being -1, would become a huge size_t string length.
  void Show(std::string_view phase, float fraction) {
    if (!enabled_) return;
    const int percent = static_cast<int>(fraction * 100.0f);
    // Progress is compared in whole percents, so 0.421 and 0.429 both give 42 and the second call
    // writes nothing to the terminal.
    if (phase == phase_ && percent == percent_) return;
    phase_ = std::string(phase);
    percent_ = percent;
    constexpr int WIDTH = 30;
    // Multiplying before dividing keeps the integer result useful: 42 percent gives 1260 / 100 =
    // 12 marks and 18 spaces, whereas 42 / 100 first would give 0.
    const int filled = percent * WIDTH / 100;
    std::fprintf(stderr, "\r%-8s [%s%s] %3d%%", phase_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(WIDTH - filled), ' ').c_str(), percent);
    std::fflush(stderr);
    shown_ = true;
  }
  // Clearing shown_ makes a repeated call harmless: main calls this before printing results or
  // errors, and the destructor calls it again without adding a blank line.
  void Done() {
    if (shown_) std::fprintf(stderr, "\n");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::string phase_;
  // No valid percentage equals -1, so the first Show call draws even at 0 percent.
  int percent_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = voxelizer::ParseCommandLine(args);
  if (!parsed) return Fail(parsed.ErrorMessage());
  const voxelizer::CommandLine& cl = *parsed;
  if (cl.help) {
    std::printf("%s", voxelizer::Usage().c_str());
    return 0;
  }
  if (cl.version) {
    std::printf("tessera-voxelize (Tessera) %s\n", TESSERA_VERSION);
    return 0;
  }

  // Output paths are checked before the source is read, so a rejected path costs no conversion
  // time.
  if (auto paths = voxelizer::CheckOutputPaths(cl); !paths) return Fail(paths.ErrorMessage());
  // With stderr redirected to a file or pipe the bar stays off, which keeps carriage returns out
  // of logs.
  ProgressBar bar(!cl.quiet && isatty(STDERR_FILENO));
  const auto progress = [&bar](std::string_view phase, float fraction) {
    bar.Show(phase, fraction);
  };
  size_t cubes = 0;
  size_t groups = 0;
  size_t blocks = 0;
  double seconds = 0;
  // Stays 0 for a voxel grid, as that branch casts no rays; the summary then reports 0 rays/s.
  uint64_t rays = 0;
  if (voxelizer::IsVoxFile(cl.source)) {
    // A voxel grid is built into the asset directly (the same bytes as through the scene).
    auto grid = voxelizer::ReadVoxFile(cl.source);
    if (!grid) return Fail(grid.ErrorMessage());
    const voxelizer::RunLimits limits;
    // The width is tested before BuildGridModel starts, while the cube and byte limits are handed
    // to it through the options.
    if (const double across = voxelizer::EstimateRun(*grid).cubesAcross;
        across > limits.maxCubesAcross)
      return Fail("'" + cl.source + "': " + std::to_string(static_cast<long long>(across)) +
                  " cubes across is more than the " +
                  std::to_string(static_cast<long long>(limits.maxCubesAcross)) + " allowed");
    voxelizer::GridModelOptions options;
    options.modelName = cl.voxelizer.modelName;
    options.maxColors = cl.voxelizer.maxColors;
    options.setupDelay = cl.voxelizer.setupDelay;
    options.maxCubes = static_cast<size_t>(limits.maxCubes);
    options.maxBytes = limits.maxBytes;
    options.onProgress = progress;
    const auto start = std::chrono::steady_clock::now();
    auto asset = voxelizer::BuildGridModel(*grid, options);
    bar.Done();
    if (!asset) return Fail("'" + cl.source + "': " + asset.ErrorMessage());
    if (auto written = asset->WriteFile(cl.output); !written) return Fail(written.ErrorMessage());
    // The measured time covers both building the asset and writing it to disk.
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cubes = asset->CubeCount();
    groups = asset->groups.size();
    for (const tessera::GroupAsset& g : asset->groups) blocks += g.blocks.size();
  } else {
    // Declared before setup, which is built on its scene, so the engine is destroyed after it.
    engine::Engine engine;
    voxelizer::ImportReport report;
    auto source = voxelizer::ImportModel(cl.source, cl.import, &report);
    if (!source) return Fail(source.ErrorMessage());
    // Warnings appear even with quiet set, and are printed before the first progress drawing so
    // they don't land on the bar's line.
    for (const std::string& w : report.warnings) std::fprintf(stderr, "tessera-voxelize: warning: %s\n", w.c_str());
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*source, cl.voxelizer)); !fits)
      return Fail("'" + cl.source + "': " + fits.ErrorMessage() + " (see --resolution and --voxel-size)");
    const voxelizer::VoxelizerSetup setup =
        voxelizer::BuildVoxelizer(engine.GetScene(), *source, cl.voxelizer);
    setup.tool->onProgress = progress;
    auto run = voxelizer::RunVoxelizer(engine, setup);
    bar.Done();
    if (!run) return Fail(run.ErrorMessage());
    cubes = run->cubes;
    groups = run->groups;
    blocks = run->blocks;
    seconds = run->seconds;
    rays = run->rays;
  }

  if (!cl.picture.empty()) {
    // Reading the asset back from disk lets both branches share this step, and requires that each
    // has finished writing cl.output by now. If the picture fails, the exit status is 1 but the
    // asset file remains.
    auto asset = tessera::ModelAsset::ReadFile(cl.output);
    if (!asset) return Fail(asset.ErrorMessage());
    auto picture = voxelizer::RenderStockPicture(*asset, cl.pictureSize);
    if (!picture) return Fail(picture.ErrorMessage());
    if (auto saved = engine::SavePng(*picture, cl.picture); !saved) return Fail(saved.ErrorMessage());
  }
  // The rate is guarded against a zero duration; 500000 rays in 2 seconds print as 250000 rays/s.
  if (!cl.quiet)
    std::printf("%s: %zu cubes, %zu colour groups, %zu blocks, %.2f s (%llu rays, %.0f rays/s)\n",
                cl.output.c_str(), cubes, groups, blocks, seconds,
                static_cast<unsigned long long>(rays),
                seconds > 0 ? static_cast<double>(rays) / seconds : 0.0);
  return 0;
}
