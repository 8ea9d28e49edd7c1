// The models the benchmark table runs on: every shipped model of assets/packs.json and the
// generated spheres of 1 000 and 50 000 cubes, in a private copy of the assets folder that the
// game scene can load them from. Does not measure anything.
#pragma once

#include <string>
#include <vector>

#include "game/gallery/CharacterManager.h"
#include "game/model/ModelAsset.h"

namespace bench {

inline constexpr int SMALL_CUBES = 1000;
inline constexpr int LARGE_CUBES = 50000;
inline constexpr int SPHERE_GROUPS = 24;

struct TableModel {
  std::string label;  // "Animals/TeddyBear", "sphere 50 000"
  tessera::CharacterPack pack;  // a pack of this one model, as the gallery would offer it
  bool generated = false;
  int cubes = 0;
};

// The private assets folder (made on first use, removed at exit).
[[nodiscard]] const std::string& TableAssets();
// Shipped models first, in pack order, then the two spheres.
[[nodiscard]] const std::vector<TableModel>& TableModels();
[[nodiscard]] const TableModel& SmallSphere();
[[nodiscard]] const TableModel& LargeSphere();
// The asset file of a model in the private folder.
[[nodiscard]] std::string AssetPath(const TableModel& model);
[[nodiscard]] tessera::ModelAsset ReadAsset(const TableModel& model);

// A fresh persistent data folder for one world, and quiet logs.
std::string FreshDataFolder(const std::string& tag);

}  // namespace bench
