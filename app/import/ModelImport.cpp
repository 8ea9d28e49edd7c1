/*
 * Turns a player's file into a coloured cube model with a picture, and can add it to the player's
 * models. The request first passes checks on the file and the colour count; then a .vox goes
 * straight from grid to asset, while a mesh, in builds that can read one, is scanned in an engine
 * of its own. A preview stops at the picture; a full import goes on to store the asset and the
 * picture. Jobs wrap either run for a worker thread or for the caller's own thread, and pass
 * progress, cancel, fault and result through one shared ImportJob. The finished flag must be set
 * last, because it publishes the other results.
 */
#include "app/import/ModelImport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <new>
#include <thread>

#include "engine/base/Log.h"
#include "game/core/WorkerThread.h"
#include "game/gallery/UserModels.h"
#include "voxelizer/GridModel.h"
#include "voxelizer/VoxReader.h"
#include "voxelizer/VoxelizerScene.h"
#if TESSERA_MESH_IMPORT
#include "app/import/StockPicture.h"
#include "engine/core/Engine.h"
#include "voxelizer/MeshImporter.h"
#endif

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
  // 1 GiB, or 1,073,741,824 bytes. At 7 KB a cube, 140,000 cubes come to 1,003,520,000 bytes, so
  // at that cost the cube limit is met just before this one.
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
    // Integer division rounds down, so the stripes together never pass the picture's width: groups
    // of 2 and 1 cubes get 512 / 3 = 170 and 256 / 3 = 85 columns. An asset without cubes gets
    // width 0 instead of a division by zero.
    const int width = total ? static_cast<int>(g.cubes.size() * PICTURE_SIZE / total) : 0;
    const auto c = g.originalColor;
    const auto byte = [](float v) {
      // The clamp comes before the conversion, since a channel above 1 or below 0 would not fit a
      // byte. 0.5 becomes 127.5 and rounds to 128.
      return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (int i = x; i < std::min(PICTURE_SIZE, x + width); ++i)
      for (int y = 0; y < PICTURE_SIZE; ++y) image.SetPixelBytes(i, y, {byte(c.r), byte(c.g), byte(c.b), 255});
    x += width;
  }
  return image;
}

// A failed render costs only the nicer picture: it is logged and the flat stripes take its place,
// so an import does not fail for want of a renderer.
engine::Image Picture(const ModelAsset& asset) {
#if TESSERA_MESH_IMPORT
  auto picture = voxelizer::RenderStockPicture(asset, PICTURE_SIZE);
  if (picture) return std::move(*picture);
  engine::LogWarning("Import: ", picture.ErrorMessage(), "; the model gets a plain picture");
#endif
  return FlatPicture(asset);
}

// The voxelizer reports each phase from 0 to 1 (a mesh is scanned from six sides, a .vox's cells
// become cubes in one); the player's bar goes once from 0 to 1, the last tenth for the picture.
float OverallProgress(std::string_view phase, float fraction) {
  static constexpr std::array<std::string_view, 6> SIDES{"front", "right",  "left",
                                                         "top",   "bottom", "back"};
  // Each side fills a sixth of the first nine tenths, in the order of SIDES: "left" half done is
  // 0.9 * (2 + 0.5) / 6 = 0.375. A phase with another name is taken as the whole job, so half done
  // gives 0.45.
  for (size_t i = 0; i < SIDES.size(); ++i)
    if (phase == SIDES[i])
      return 0.9f * (static_cast<float>(i) + fraction) / static_cast<float>(SIDES.size());
  return 0.9f * fraction;
}

}  // namespace

int CubesAcross(ImportSize size) {
  switch (size) {
    case ImportSize::Small: return 24;
    case ImportSize::Medium: return 40;
    case ImportSize::Large: return 64;
  }
  // Reached only by a value outside the enumerators, such as one cast from a number; it counts as
  // medium.
  return 40;
}

engine::Result<ImportSize> ParseImportSize(const std::string& text) {
  std::string t = text;
  // tolower is undefined for negative values other than EOF, and a plain char may be negative for
  // non-ASCII letters, hence the unsigned char parameter.
  std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "s" || t == "small") return ImportSize::Small;
  if (t == "m" || t == "medium") return ImportSize::Medium;
  if (t == "l" || t == "large") return ImportSize::Large;
  return engine::MakeError("size '" + text + "' is none of S, M, L");
}

engine::Result<ModelAsset> VoxelizePlayerFile(const ImportRequest& request,
                                              const std::atomic<bool>* cancel,
                                              const ImportProgress& progress, ImportFault* fault) {
  ImportFault ignored = ImportFault::None;
  ImportFault& kind = fault ? *fault : ignored;
  // From here on, kind is set ahead of each group of checks to the fault their early returns stand
  // for. A check added or moved must sit under the right assignment, and kind becomes None only
  // just before an asset is returned.
  kind = ImportFault::Unreadable;
  const std::string& file = request.file;
#if !TESSERA_MESH_IMPORT
  // Only a .vox is made here: a mesh needs the mesh reader, whatever the file holds.
  if (!voxelizer::IsVoxFile(file)) {
    kind = ImportFault::NotHere;
    return Fault(file, "meshes are made into models in the desktop game");
  }
#endif
  // With an error_code the filesystem calls report failure through their results instead of
  // throwing.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return Fault(file, "no such file");
  // A regular file can exist and still deny reading, so it is opened once as a trial, before any
  // reader gets it.
  if (FILE* f = std::fopen(file.c_str(), "rb")) {
    std::fclose(f);
  } else {
    return Fault(file, "cannot be read");
  }
  kind = ImportFault::TooBig;
  // A file of exactly 512 MiB still passes. If the size cannot be read, file_size returns the
  // largest uintmax_t, which is refused here as well.
  if (fs::file_size(file, ec) > MAX_SOURCE_BYTES) return Fault(file, "too big to import");
  kind = ImportFault::Failed;
  if (request.colors < IMPORT_MIN_COLORS || request.colors > IMPORT_MAX_COLORS)
    return Fault(file, "colours must be from " + std::to_string(IMPORT_MIN_COLORS) + " to " +
                           std::to_string(IMPORT_MAX_COLORS));

  voxelizer::VoxelizerOptions options;
  // stem() drops only the last extension: "castle.v2.vox" becomes "castle.v2". ImportPlayerModel
  // derives the stored name by the same rule, so the two must change together.
  options.modelName = request.name.empty() ? fs::path(file).stem().string() : request.name;
  options.resolution = CubesAcross(request.size);
  options.maxColors = request.colors;
  options.snapToGrid = true;
  options.dropHidden = true;

  if (voxelizer::IsVoxFile(file)) {
    // A voxel grid needs no scan: it becomes the asset directly, without a scene object a cube.
    kind = ImportFault::NotAModel;
    auto grid = voxelizer::ReadVoxFile(file);
    if (!grid) return Fault(file, grid.ErrorMessage());
    kind = ImportFault::TooBig;
    const voxelizer::RunLimits limits = PlayerLimits();
    // The width is checked before any building starts; the limits on cubes and bytes are handed to
    // BuildGridModel, which reports through `why` if it stops.
    if (const double across = voxelizer::EstimateRun(*grid).cubesAcross;
        across > limits.maxCubesAcross)
      return Fault(
          file, std::to_string(static_cast<long long>(across)) + " cubes across is more than the " +
                    std::to_string(static_cast<long long>(limits.maxCubesAcross)) + " allowed");
    voxelizer::GridModelOptions build;
    build.modelName = options.modelName;
    build.maxColors = options.maxColors;
    build.maxCubes = static_cast<size_t>(limits.maxCubes);
    build.maxBytes = limits.maxBytes;
    build.onProgress = progress;
    build.cancel = cancel;
    voxelizer::GridModelFault why = voxelizer::GridModelFault::None;
    auto asset = voxelizer::BuildGridModel(*grid, build, &why);
    if (!asset) {
      kind = why == voxelizer::GridModelFault::TooBig      ? ImportFault::TooBig
             : why == voxelizer::GridModelFault::Cancelled ? ImportFault::Cancelled
                                                           : ImportFault::Failed;
      return Fault(file, asset.ErrorMessage());
    }
    kind = ImportFault::None;
    return asset;
  }
#if TESSERA_MESH_IMPORT
  // Declared before setup, and so destroyed after it: the voxelizer is built in this engine's
  // scene.
  engine::Engine engine;
  voxelizer::VoxelizerSetup setup;
  {
    // The source and its report live only to the end of this block and are gone before the run
    // starts, so setup must not keep references to them.
    voxelizer::ImportReport report;
    kind = ImportFault::NotAModel;
    auto source = voxelizer::ImportModel(file, {}, &report);
    // A header that claims more than the file holds reads as too big, not as a broken file.
    if (!source && source.ErrorMessage().find("claims more") != std::string::npos)
      kind = ImportFault::TooBig;
    if (!source) return Fault(file, source.ErrorMessage());
    for (const std::string& w : report.warnings) engine::LogWarning("Import: ", w);
    kind = ImportFault::TooBig;
    // The estimate is checked before BuildVoxelizer puts anything in the scene, so an oversized
    // mesh is turned away early.
    if (auto fits = voxelizer::CheckRunFits(voxelizer::EstimateRun(*source, options), PlayerLimits()); !fits)
      return Fault(file, fits.ErrorMessage());
    setup = voxelizer::BuildVoxelizer(engine.GetScene(), *source, options);
  }
  setup.tool->cancel = cancel;
  if (progress) setup.tool->onProgress = progress;
  kind = ImportFault::Failed;
  auto run = voxelizer::RunVoxelizer(engine, setup);
  // Looked at before the run's own result, so that a run that failed after a cancel is reported as
  // cancelled and not as failed. If the run succeeded all the same, the work goes on and kind ends
  // as None; ImportPlayerModel then checks the flag again.
  if (cancel && cancel->load()) kind = ImportFault::Cancelled;
  if (!run) return Fault(file, run.ErrorMessage());
  auto asset = setup.tool->PrepareSave();
  if (!asset) return Fault(file, asset.ErrorMessage());
  kind = ImportFault::None;
  return asset;
#else
  kind = ImportFault::NotHere;
  return Fault(file, "meshes are made into models in the desktop game");
#endif
}

engine::Result<ImportOutcome> ImportPlayerModel(const ImportRequest& request,
                                                const std::atomic<bool>* cancel,
                                                const ImportProgress& progress, ImportFault* fault,
                                                engine::Image* picture) {
  auto asset = VoxelizePlayerFile(request, cancel, progress, fault);
  if (!asset) return engine::MakeError(asset.ErrorMessage());
  engine::Image image = Picture(*asset);
  // The last moment a cancel can still leave nothing behind.
  if (cancel && cancel->load()) {
    // VoxelizePlayerFile succeeded and left the fault at None, so it has to be set again here.
    if (fault) *fault = ImportFault::Cancelled;
    return Fault(request.file, "cancelled");
  }
  const std::string name = request.name.empty() ? fs::path(request.file).stem().string() : request.name;
  auto entry = UserModels::Add(name, *asset, image);
  if (!entry) {
    if (fault) *fault = ImportFault::Failed;
    return engine::MakeError(entry.ErrorMessage());
  }
  // Moved out only after UserModels::Add has used the image and succeeded; when the import fails,
  // the caller's picture is left as it was.
  if (picture) *picture = std::move(image);
  ImportOutcome outcome;
  outcome.entry = *entry;
  outcome.groups = asset->groups.size();
  for (const GroupAsset& g : asset->groups) outcome.cubes += g.cubes.size();
  return outcome;
}

engine::Result<engine::Image> PreviewPlayerFile(const ImportRequest& request,
                                                const std::atomic<bool>* cancel,
                                                const ImportProgress& progress,
                                                ImportFault* fault) {
  auto asset = VoxelizePlayerFile(request, cancel, progress, fault);
  if (!asset) return engine::MakeError(asset.ErrorMessage());
  return Picture(*asset);
}

namespace {

ImportRequest RequestOf(const ImportJobRequest& jobRequest) {
  ImportRequest request;
  request.file = jobRequest.file;
  // Out-of-range indexes fall to the nearest end: -1 gives small, 7 gives large.
  request.size = jobRequest.sizeIndex <= 0   ? ImportSize::Small
                 : jobRequest.sizeIndex == 1 ? ImportSize::Medium
                                             : ImportSize::Large;
  request.colors = jobRequest.colors;
  return request;
}

// One run of the sheet's, into its job, which it marks finished last.
void RunJob(ImportJob* out, const ImportRequest& request, bool previewOnly,
            const ImportProgress& observe) {
  // The maximum keeps the bar from moving back if a phase reports a lower value or comes out of
  // order. The observer gets the raw phase and fraction instead, on the thread that runs the job.
  // Capturing observe by reference works because this function is used only during the RunJob
  // call.
  const ImportProgress progress = [out, &observe](std::string_view phase, float fraction) {
    out->progress = std::max(out->progress.load(), OverallProgress(phase, fraction));
    if (observe) observe(phase, fraction);
  };
  ImportFault fault = ImportFault::None;
  bool ok = false;
  // Nothing may escape a worker thread (that would end the game), nor the page's frame.
  try {
    if (previewOnly) {
      auto picture = PreviewPlayerFile(request, &out->cancel, progress, &fault);
      ok = picture.Ok();
      if (ok)
        out->picture = std::move(*picture);
      else
        out->message = picture.ErrorMessage();
    } else {
      auto outcome = ImportPlayerModel(request, &out->cancel, progress, &fault, &out->picture);
      ok = outcome.Ok();
      if (ok)
        out->entry = outcome->entry;
      else
        out->message = outcome.ErrorMessage();
    }
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must stay first; running out of memory
    // then counts as too big rather than as a general failure.
    fault = ImportFault::TooBig;
    out->message = "'" + request.file + "': out of memory";
  } catch (const std::exception& e) {
    fault = ImportFault::Failed;
    out->message = "'" + request.file + "': " + e.what();
  }
  // A failed run never leaves with fault None, so a reader of the job can rely on the fault alone.
  if (!ok && fault == ImportFault::None) fault = ImportFault::Failed;
  out->fault = fault;
  out->progress = 1.0f;
  // The release store pairs with an acquire load of the flag: a thread that sees true this way
  // also sees the entry, picture, message and fault written above. Anything written to the job
  // after this line would race with that reader.
  out->finished.store(true, std::memory_order_release);
}

}  // namespace

std::unique_ptr<ImportJob> StartImportJob(const ImportJobRequest& jobRequest,
                                          const ImportProgress& observe) {
  auto job = std::make_unique<ImportJob>();
  const ImportRequest request = RequestOf(jobRequest);
  // Returning the unique_ptr moves only the pointer, so this address stays valid for the worker.
  // The request is captured by value, since the caller's jobRequest may be gone before the thread
  // reads it.
  ImportJob* out = job.get();
  const bool previewOnly = jobRequest.previewOnly;
  // The job outlives its worker (its destructor joins), so the worker may write into it.
  job->worker = std::thread([out, request, previewOnly, observe] {
    WorkerThread::Enter();
    RunJob(out, request, previewOnly, observe);
  });
  return job;
}

// Starts nothing by itself: the work happens when runInline is called, on the calling thread, and
// that call returns only once the run is over. No observer is passed, so progress shows only in
// the job.
std::unique_ptr<ImportJob> StartInlineImportJob(const ImportJobRequest& jobRequest) {
  auto job = std::make_unique<ImportJob>();
  const ImportRequest request = RequestOf(jobRequest);
  ImportJob* out = job.get();
  const bool previewOnly = jobRequest.previewOnly;
  // The sheet holds the job while it runs it, so the run may write into it.
  job->runInline = [out, request, previewOnly] { RunJob(out, request, previewOnly, {}); };
  return job;
}

}  // namespace tessera
