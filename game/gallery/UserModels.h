// UserModels: the player's own models, kept in the data folder beside the saves — each a model
// asset and a stock picture in USER_MODELS_FOLDER, all listed in a packs file of the player's own
// (mypacks.json, the shipped packs file's format) — and offered as the "My models" pack after the
// shipped packs, every model free. Every write is atomic. Does not voxelize (app/import does).
#pragma once

#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "game/gallery/CharacterManager.h"
#include "game/model/ModelAsset.h"

namespace tessera {

inline constexpr const char* USER_PACK_LIST_FILE = "mypacks.json";
inline constexpr const char* MY_MODELS_PACK_NAME = "My models";

class UserModels {
 public:
  [[nodiscard]] static std::string Folder();
  [[nodiscard]] static std::string PackListPath();
  // The player's models in the order they were made; none when the file is missing. A damaged
  // file is kept aside (renamed) and reported, so the next import does not overwrite it.
  static engine::Result<std::vector<ModelInPack>> Load();
  static engine::Result<void> Save(const std::vector<ModelInPack>& models);
  [[nodiscard]] static CharacterPack MakePack(std::vector<ModelInPack> models);
  // Appends the "My models" pack to `packs` when the player has models; false when none.
  static bool AppendPack(std::vector<CharacterPack>& packs);

  // A file name from the player's name (letters, digits, '-', '_'), made distinct from every
  // name in `taken` by a number.
  [[nodiscard]] static std::string UniqueName(const std::string& wanted, const std::vector<ModelInPack>& taken);

  // Stores a finished model: its asset, its stock picture and its entry, each written atomically,
  // the entry last so that a failure leaves no entry without its files. Returns the entry.
  static engine::Result<ModelInPack> Add(const std::string& wantedName, const ModelAsset& asset,
                                         const engine::Image& picture);
  // Removes model `modelIndex` of the player's models with everything made for it (asset,
  // picture, progress and thumbnail, the latter two of pack `packIndex`); the progress and
  // thumbnails of the models after it move down one place with them.
  static engine::Result<void> Remove(int modelIndex, int packIndex);
  // Whether pack `packIndex` of the packs on offer is the player's own, whose list ends in a cell
  // that adds a model.
  [[nodiscard]] static bool IsOwnPack(int packIndex);
  // The index of a model by name, or -1.
  [[nodiscard]] static int Find(const std::vector<ModelInPack>& models, const std::string& name);
};

}  // namespace tessera
