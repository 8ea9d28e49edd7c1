// SampleModels: the small models kept in assets/ for the tests (no pack uses them and the package
// leaves them out) and the large benchmark model, all made with ModelBuilder. Deterministic:
// the same build gives the same bytes, which a test checks against the committed files.
#pragma once

#include <string>
#include <vector>

#include "game/model/ModelAsset.h"

namespace tessera {

class SampleModels {
 public:
  struct Entry {
    std::string packName;
    std::string resourcesPath;  // the pack's folder under the assets folder, with a trailing '/'
    std::string modelName;
  };

  // Every shipped model, in pack order.
  [[nodiscard]] static const std::vector<Entry>& Shipped();
  // One of the shipped models by name; an empty asset for an unknown name.
  [[nodiscard]] static ModelAsset Make(const std::string& modelName);

  // A round shell of about `cubes` cubes in `groups` colour bands (for benchmarks).
  [[nodiscard]] static ModelAsset Sphere(int cubes, int groups);
};

}  // namespace tessera
