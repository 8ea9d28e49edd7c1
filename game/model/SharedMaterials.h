// Where the shared materials of models live: the painting controller's `numberMaterials`,
// `colorMaterial` and `lodMaterial` when it exists, else one set kept for tools, tests and
// benchmarks. Materials are made on first need (see NumberMaterials), so every renderer of a
// colour shares one material object.
#pragma once

#include <vector>

#include "engine/render/Material.h"

namespace tessera {

class SharedMaterials {
 public:
  // The slots in force now.
  [[nodiscard]] static SharedMaterials Current();

  // Number material of a colour index, made if missing (nullptr for a negative index).
  [[nodiscard]] engine::MaterialPtr Number(int colorIndex) const;
  [[nodiscard]] engine::MaterialPtr Color() const;
  [[nodiscard]] engine::MaterialPtr Lod() const;
  // Makes the number materials up to `count` now.
  void EnsureNumbers(int count) const;
  [[nodiscard]] const std::vector<engine::MaterialPtr>& Numbers() const { return *numbers_; }

  // The painted-cube material in force; cheap, for per-cube calls.
  [[nodiscard]] static engine::MaterialPtr CurrentColor() { return Current().Color(); }

  // The slots used without a painting controller start empty again, as in a fresh process.
  static void ResetStatics();

 private:
  SharedMaterials(std::vector<engine::MaterialPtr>* numbers, engine::MaterialPtr* color,
                  engine::MaterialPtr* lod)
      : numbers_(numbers), color_(color), lod_(lod) {}

  std::vector<engine::MaterialPtr>* numbers_;
  engine::MaterialPtr* color_;
  engine::MaterialPtr* lod_;
};

}  // namespace tessera
