#include "app/import/ModelImport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "app/import/StockPicture.h"
#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "game/gallery/UserModels.h"
#include "voxelizer/MeshImporter.h"
#include "voxelizer/VoxReader.h"
#include "voxelizer/VoxelizerScene.h"

namespace tessera {
namespace {

namespace fs = std::filesystem;

constexpr int PICTURE_SIZE = 256;
constexpr uintmax_t MAX_SOURCE_BYTES = 512u * 1024u * 1024u;

// What a player's import may take: far less than the authoring tool allows.
voxelizer::RunLimits PlayerLimits() {
  voxelizer::RunLimits limits;
  limits.maxCubesAcross = 256;
  limits.maxCubes = 140'000;  // about 1 GB at 7 KB a cube
  limits.maxBytes = 1024.0 * 1024 * 1024;
  return limits;
}

engine::Error Fault(const std::string& file, const std::string& message) {
  // The readers name the file themselves; the checks here do not.
  if (message.find(file) != std::string::npos) return engine::MakeError(message);
  return engine::MakeError("'" + file + "': " + message);
}

// A picture of the model's own colours when there is no renderer (a machine without GL): a
// stripe per colour group, widest first.
engine::Image FlatPicture(const ModelAsset& asset) {
  engine::Image image(PICTURE_SIZE, PICTURE_SIZE, 4);
  size_t total = 0;
  for (const GroupAsset& g : asset.groups) total += g.cubes.size();
  int x = 0;
  for (const GroupAsset& g : asset.groups) {
    const int width = total ? static_cast<int>(g.cubes.size() * PICTURE_SIZE / total) : 0;
    const auto c = g.originalColor;
    const auto byte = [](float v) {
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int i = x; i < std::min(PICTURE_SIZE, x + width); ++i)
      for (int y = 0; y < PICTURE_SIZE; ++y) image.SetPixelBytes(i, y, {byte(c.r), byte(c.g), byte(c.b), 255});
    x += width;
  }
  return image;
}

}  // namespace

int CubesAcross(ImportSize size) {
  switch (size) {
    case ImportSize::Small: return 24;
    case ImportSize::Medium: return 40;
    case ImportSize::Large: return 64;
  }
  return 40;
}

engine::Result<ImportSize> ParseImportSize(const std::string& text) {
  std::string t = text;
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "s" || t == "small") return ImportSize::Small;
  if (t == "m" || t == "medium") return ImportSize::Medium;
  if (t == "l" || t == "large") return ImportSize::Large;
  return engine::MakeError("size '" + text + "' is none of S, M, L");
}

engine::Result<ModelAsset> VoxelizePlayerFile(const ImportRequest& request, const std::atomic<bool>* cancel,
                                              const ImportProgress& progress) {
  const std::string& file = request.file;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Fault(file, "no such file");
  if (fs::file_size(file, ec) > MAX_SOURCE_BYTES) return Fault(file, "too big to import");
  if (request.colors < IMPORT_MIN_COLORS || request.colors > IMPORT_MAX_COLORS)
    return Fault(file, "colours must be from " + std::to_string(IMPORT_MIN_COLORS) + " to " +
                           std::to_string(IMPORT_MAX_COLORS));

  voxelizer::VoxelizerOptions options;
  options.modelName = request.name.empty() ? fs::path(file).stem().string() : request.name;
  options.resolution = CubesAcross(request.size);
  options.maxColors = request.colors;
  options.snapToGrid = true;
  options.dropHidden = true;

  engine::Engine engine;
  voxelizer::VoxelizerSetup setup;
  if (voxelizer::IsVoxFile(file)) {
    auto grid = voxelizer::ReadVoxFile(file);
    if (!grid) return Fault(file, grid.ErrorMessage());
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*grid), PlayerLimits()); !fits)
      return Fault(file, fits.ErrorMessage());
    setup = voxelizer::BuildVoxelizer(engine.GetScene(), *grid, options);
  } else {
    voxelizer::ImportReport report;
    auto source = voxelizer::ImportModel(file, {}, &report);
    if (!source) return Fault(file, source.ErrorMessage());
    for (const std::string& w : report.warnings) engine::LogWarning("Import: ", w);
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*source, options), PlayerLimits()); !fits)
      return Fault(file, fits.ErrorMessage());
    setup = voxelizer::BuildVoxelizer(engine.GetScene(), *source, options);
  }
  setup.tool->cancel = cancel;
  if (progress) setup.tool->onProgress = progress;
  auto run = voxelizer::RunVoxelizer(engine, setup);
  if (!run) return Fault(file, run.ErrorMessage());
  auto asset = setup.tool->PrepareSave();
  if (!asset) return Fault(file, asset.ErrorMessage());
  return asset;
}

engine::Result<ImportOutcome> ImportPlayerModel(const ImportRequest& request, const std::atomic<bool>* cancel,
                                                const ImportProgress& progress) {
  auto asset = VoxelizePlayerFile(request, cancel, progress);
  if (!asset) return engine::MakeError(asset.ErrorMessage());
  auto picture = voxelizer::RenderStockPicture(*asset, PICTURE_SIZE);
  engine::Image image;
  if (picture) {
    image = std::move(*picture);
  } else {
    engine::LogWarning("Import: ", picture.ErrorMessage(), "; the model gets a plain picture");
    image = FlatPicture(*asset);
  }
  const std::string name = request.name.empty() ? fs::path(request.file).stem().string() : request.name;
  auto entry = UserModels::Add(name, *asset, image);
  if (!entry) return engine::MakeError(entry.ErrorMessage());
  ImportOutcome outcome;
  outcome.entry = *entry;
  outcome.groups = asset->groups.size();
  for (const GroupAsset& g : asset->groups) outcome.cubes += g.cubes.size();
  return outcome;
}

}  // namespace tessera
