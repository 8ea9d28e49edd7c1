/*
 * Builds a per-process scratch folder with a copy of the shipped assets and two generated sphere
 * models, then describes each model as a pack holding just that one. TableModels goes through
 * TableAssets first, so the folder is filled before the pack list is read or cubes are counted.
 * Both results sit in function-local statics, built on the first call and shared by later ones.
 * Per-world data folders live under the same scratch root.
 */
#include "TableModels.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Figures.h"
#include "authoring/SampleModels.h"
#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "game/gallery/PackList.h"

namespace bench {
namespace fs = std::filesystem;

namespace {

constexpr const char* GENERATED_FOLDER = "models/bench/";

// The process id in the name keeps benchmark runs going on at the same time out of each other's
// files.
std::string ScratchRoot() {
  static const std::string root =
      (fs::temp_directory_path() / ("tessera-bench-" + std::to_string(getpid()))).string();
  return root;
}

void RemoveScratch() {
  // The error_code overload reports failure without throwing; an exception leaving an exit handler
  // would terminate the process.
  std::error_code ec;
  fs::remove_all(ScratchRoot(), ec);
}

std::string SphereName(int cubes) { return "Sphere" + std::to_string(cubes); }

}  // namespace

const std::string& TableAssets() {
  static const std::string folder = [] {
    const std::string out = ScratchRoot() + "/assets";
    const std::string shipped = ShippedAssets();
    std::error_code ec;
    fs::create_directories(out, ec);
    // The game reads its phrases, pictures and models from here.
    for (const char* part : {"models", "pictures", "i18n", "packs.json"})
      fs::copy(fs::path(shipped) / part, fs::path(out) / part, fs::copy_options::recursive, ec);
    fs::create_directories(fs::path(out) / GENERATED_FOLDER, ec);
    for (int cubes : {SMALL_CUBES, LARGE_CUBES}) {
      const tessera::ModelAsset asset = tessera::SampleModels::Sphere(cubes, SPHERE_GROUPS);
      const std::string path =
          out + "/" + GENERATED_FOLDER + SphereName(cubes) + std::string(tessera::ModelAsset::EXTENSION);
      if (auto written = asset.WriteFile(path); !written)
        std::fprintf(stderr, "tessera_bench: %s\n", written.ErrorMessage().c_str());
    }
    // ScratchRoot has already built its static string by now, so at exit this handler runs before
    // that string is destroyed and can still read it.
    std::atexit(RemoveScratch);
    return out;
  }();
  return folder;
}

const std::vector<TableModel>& TableModels() {
  static const std::vector<TableModel> models = [] {
    std::vector<TableModel> out;
    const std::string assets = TableAssets();
    for (const auto& pack : tessera::LoadPackList(assets))
      for (const auto& entry : pack.charactersInPack) {
        TableModel m;
        m.label = pack.packName + "/" + entry.modelName;
        // The entry is copied into the new pack, so marking it free below leaves the loaded pack
        // list as it was.
        m.pack = {pack.packName, pack.resourcesPath, {entry}};
        m.pack.charactersInPack.front().isFree = true;  // measured, not bought
        out.push_back(std::move(m));
      }
    // The stock picture of the first shipped model stands in for the generated ones.
    const std::string picture = out.empty() ? "" : out.front().pack.charactersInPack.front().screenShot;
    for (int cubes : {SMALL_CUBES, LARGE_CUBES}) {
      TableModel m;
      m.label = "sphere " + std::to_string(cubes);
      m.pack = {"Bench", GENERATED_FOLDER, {{SphereName(cubes), picture, true}}};
      m.generated = true;
      out.push_back(std::move(m));
    }
    for (auto& m : out) {
      // A model whose file can't be read stays in the list with 0 cubes.
      auto asset = tessera::ModelAsset::ReadFile(AssetPath(m));
      m.cubes = asset ? static_cast<int>(asset->CubeCount()) : 0;
    }
    return out;
  }();
  return models;
}

// Relies on TableModels appending the small sphere and then the large one after the shipped
// models.
const TableModel& SmallSphere() { return TableModels()[TableModels().size() - 2]; }
const TableModel& LargeSphere() { return TableModels().back(); }

std::string AssetPath(const TableModel& model) {
  return TableAssets() + "/" + model.pack.resourcesPath + model.pack.charactersInPack.front().modelName +
         std::string(tessera::ModelAsset::EXTENSION);
}

// On a failed read this prints the reason and returns a default-constructed asset, so callers get
// no error value.
tessera::ModelAsset ReadAsset(const TableModel& model) {
  auto asset = tessera::ModelAsset::ReadFile(AssetPath(model));
  if (!asset) {
    std::fprintf(stderr, "tessera_bench: %s\n", asset.ErrorMessage().c_str());
    return {};
  }
  return std::move(asset).Value();
}

std::string FreshDataFolder(const std::string& tag) {
  static int serial = 0;
  // The serial gives each call its own folder, such as data-x-1 then data-x-2, even when the tag
  // repeats.
  const std::string folder = ScratchRoot() + "/data-" + tag + "-" + std::to_string(++serial);
  std::error_code ec;
  fs::remove_all(folder, ec);
  engine::paths::SetPersistentDataPath(folder);
  // TESSERA_BENCH_LOG=1 keeps the game's log on stderr, to see why a case was left out.
  const char* log = std::getenv("TESSERA_BENCH_LOG");
  engine::log::SetStderrEnabled(log && *log == '1');
  return folder;
}

}  // namespace bench
