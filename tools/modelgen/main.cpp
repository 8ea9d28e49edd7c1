// tessera_modelgen: writes the sample models (built by SampleModels) and their stock pictures
// (drawn as the voxelizer draws its own) into an assets folder, for the tests.
//
//   tessera_modelgen ASSETS_DIR        writes models/<pack>/<Name>.tmodel and pictures/<Name>.png
//   tessera_modelgen --check ASSETS_DIR   exits 1 if a shipped model differs from its builder
#include <cstdio>
#include <string>

#include "app/import/StockPicture.h"
#include "authoring/SampleModels.h"
#include "engine/io/Files.h"

namespace {

constexpr int PICTURE_SIZE = 256;

// Returns the exit code, so that main can report an error and leave in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "tessera_modelgen: %s\n", message.c_str());
  return 1;
}

}  // namespace

// Encodes each shipped model, then either compares the bytes with the file on disk or writes the
// model and its picture. The option may stand before or after the folder, and if several folders
// are given the last one counts.
int main(int argc, char** argv) {
  bool check = false;
  std::string assets;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check")
      check = true;
    else if (arg == "--help" || arg == "-h") {
      std::printf("usage: tessera_modelgen [--check] ASSETS_DIR\n");
      return 0;
    } else
      assets = arg;
  }
  if (assets.empty()) return Fail("give the assets folder (see --help)");

  int differing = 0;
  for (const auto& entry : tessera::SampleModels::Shipped()) {
    const tessera::ModelAsset asset = tessera::SampleModels::Make(entry.modelName);
    // Encoded before the two modes part, so the check compares exactly the bytes that a write
    // would produce.
    auto bytes = asset.Encode();
    if (!bytes) return Fail(bytes.ErrorMessage());
    const std::string folder = engine::files::Join(assets, entry.resourcesPath);
    const std::string path = engine::files::Join(folder, entry.modelName + ".tmodel");
    if (check) {
      auto shipped = engine::files::ReadBytes(path);
      // A file that cannot be read counts as differing. The loop goes on, so one run names every
      // model that differs.
      if (!shipped || *shipped != *bytes) {
        std::fprintf(stderr, "%s differs from its builder\n", path.c_str());
        ++differing;
      }
      // Check mode ends here for this model: it writes nothing and does not compare pictures.
      continue;
    }
    // The first failure ends the run, and files written before it stay in place.
    if (auto made = engine::files::CreateDirectories(folder); !made) return Fail(made.ErrorMessage());
    if (auto written = engine::files::WriteBytes(path, *bytes); !written) return Fail(written.ErrorMessage());
    const std::string pictures = engine::files::Join(assets, "pictures");
    if (auto made = engine::files::CreateDirectories(pictures); !made) return Fail(made.ErrorMessage());
    const std::string picture = engine::files::Join(pictures, entry.modelName + ".png");
    auto drawn = voxelizer::RenderStockPicture(asset, PICTURE_SIZE);
    if (!drawn) return Fail(drawn.ErrorMessage());
    if (auto saved = engine::SavePng(*drawn, picture); !saved) return Fail(saved.ErrorMessage());
    std::printf("%s: %zu cubes in %zu colours, %zu bytes; %s\n", path.c_str(), asset.CubeCount(),
                asset.groups.size(), bytes->size(), picture.c_str());
  }
  // Nothing is counted when writing, so reaching this line in that mode means success.
  return differing == 0 ? 0 : 1;
}
