// tessera-voxelize SOURCE -o ASSET [options]: a textured model file into a model asset (and,
// with --picture, its stock picture), with a progress bar on the terminal and a summary.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/import/StockPicture.h"
#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/image/Image.h"
#include "voxelizer/CommandLine.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxelizerScene.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tessera-voxelize: %s\n", message.c_str());
  return 1;
}

class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : enabled_(enabled) {}
  ~ProgressBar() { Done(); }
  void Show(std::string_view phase, float fraction) {
    if (!enabled_) return;
    const int percent = static_cast<int>(fraction * 100.0f);
    if (phase == phase_ && percent == percent_) return;
    phase_ = std::string(phase);
    percent_ = percent;
    constexpr int WIDTH = 30;
    const int filled = percent * WIDTH / 100;
    std::fprintf(stderr, "\r%-8s [%s%s] %3d%%", phase_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(WIDTH - filled), ' ').c_str(), percent);
    std::fflush(stderr);
    shown_ = true;
  }
  void Done() {
    if (shown_) std::fprintf(stderr, "\n");
    shown_ = false;
  }

 private:
  bool enabled_;
  bool shown_ = false;
  std::string phase_;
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

  if (auto paths = voxelizer::CheckOutputPaths(cl); !paths) return Fail(paths.ErrorMessage());
  engine::Engine engine;
  voxelizer::VoxelizerSetup setup;
  if (voxelizer::IsVoxFile(cl.source)) {
    auto grid = voxelizer::ReadVoxFile(cl.source);
    if (!grid) return Fail(grid.ErrorMessage());
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*grid)); !fits)
      return Fail("'" + cl.source + "': " + fits.ErrorMessage());
    setup = voxelizer::BuildVoxelizer(engine.GetScene(), *grid, cl.voxelizer);
  } else {
    voxelizer::ImportReport report;
    auto source = voxelizer::ImportModel(cl.source, cl.import, &report);
    if (!source) return Fail(source.ErrorMessage());
    for (const std::string& w : report.warnings) std::fprintf(stderr, "tessera-voxelize: warning: %s\n", w.c_str());
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*source, cl.voxelizer)); !fits)
      return Fail("'" + cl.source + "': " + fits.ErrorMessage() + " (see --resolution and --voxel-size)");
    setup = voxelizer::BuildVoxelizer(engine.GetScene(), *source, cl.voxelizer);
  }
  ProgressBar bar(!cl.quiet && isatty(STDERR_FILENO));
  setup.tool->onProgress = [&bar](std::string_view phase, float fraction) { bar.Show(phase, fraction); };
  auto run = voxelizer::RunVoxelizer(engine, setup);
  bar.Done();
  if (!run) return Fail(run.ErrorMessage());

  if (!cl.picture.empty()) {
    auto asset = tessera::ModelAsset::ReadFile(cl.output);
    if (!asset) return Fail(asset.ErrorMessage());
    auto picture = voxelizer::RenderStockPicture(*asset, cl.pictureSize);
    if (!picture) return Fail(picture.ErrorMessage());
    if (auto saved = engine::SavePng(*picture, cl.picture); !saved) return Fail(saved.ErrorMessage());
  }
  if (!cl.quiet)
    std::printf("%s: %zu cubes, %zu colour groups, %zu blocks, %.2f s (%llu rays, %.0f rays/s)\n",
                cl.output.c_str(), run->cubes, run->groups, run->blocks, run->seconds,
                static_cast<unsigned long long>(run->rays), run->seconds > 0 ? static_cast<double>(run->rays) / run->seconds : 0.0);
  return 0;
}
