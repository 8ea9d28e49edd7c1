// ModelImport: a player's file (a mesh the importer reads, or a voxel editor's .vox) made into one
// of their own models: voxelized at a size and colour count a player picks, given a stock
// picture, and stored with UserModels. Refuses, before any work, files and runs that cannot fit.
// Runs in its own engine, so it may run on a worker thread; does not touch the game's scene.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/ImportSheet.h"
#include "game/model/ModelAsset.h"

namespace tessera {

enum class ImportSize { Small, Medium, Large };

struct ImportRequest {
  std::string file;
  std::string name;  // empty: the file's name
  ImportSize size = ImportSize::Medium;
  int colors = 12;
};

struct ImportOutcome {
  ModelInPack entry;
  size_t cubes = 0;
  size_t groups = 0;
};

inline constexpr int IMPORT_MIN_COLORS = 2;
inline constexpr int IMPORT_MAX_COLORS = 16;

// Cubes across the longest side for each size.
[[nodiscard]] int CubesAcross(ImportSize size);
// "S", "M", "L" (any case, or small / medium / large).
engine::Result<ImportSize> ParseImportSize(const std::string& text);

using ImportProgress = std::function<void(std::string_view phase, float fraction)>;

// The model asset alone (nothing stored): what the preview and Make both start from. On failure
// `fault`, when given, says what kind of fault it was, for the player.
engine::Result<ModelAsset> VoxelizePlayerFile(const ImportRequest& request,
                                              const std::atomic<bool>* cancel = nullptr,
                                              const ImportProgress& progress = {},
                                              ImportFault* fault = nullptr);
// Voxelizes, draws the stock picture and stores the model among the player's own. A run
// cancelled before it stores anything leaves nothing behind.
engine::Result<ImportOutcome> ImportPlayerModel(const ImportRequest& request,
                                                const std::atomic<bool>* cancel = nullptr,
                                                const ImportProgress& progress = {},
                                                ImportFault* fault = nullptr,
                                                engine::Image* picture = nullptr);
// The stock picture of what the file would make (nothing stored).
engine::Result<engine::Image> PreviewPlayerFile(const ImportRequest& request,
                                                const std::atomic<bool>* cancel = nullptr,
                                                const ImportProgress& progress = {},
                                                ImportFault* fault = nullptr);

// The sheet's runs: each on a thread of its own, with its own engine and materials. `observe`,
// when given, hears each progress report on the worker thread too.
std::unique_ptr<ImportJob> StartImportJob(const ImportJobRequest& request,
                                          const ImportProgress& observe = {});
// The same runs where there are no threads: the sheet calls the job's `runInline` on the game's
// thread, a frame after it shows the run under way.
std::unique_ptr<ImportJob> StartInlineImportJob(const ImportJobRequest& request);

}  // namespace tessera
