// ModelProgress: how far a started model is painted, for the gallery. Kept in the stored settings
// as "painted/total" under PPK_MODEL_PROGRESS + the model's resource path (unique per model
// asset, so a model keeps its figure when the player's own models move up a place), written with
// every save of the model on screen. Saves made before the key existed get it computed once from
// the save file and the model asset's description (its cube counts), never from its meshes.
#pragma once

#include <optional>
#include <string>

namespace engine {
class Settings;
}

namespace tessera {

struct ModelProgress {
  static constexpr const char* PPK_MODEL_PROGRESS = "TESSERA_PROGRESS_";

  int painted = 0;
  int total = 0;

  [[nodiscard]] bool Complete() const { return total > 0 && painted >= total; }
  // Whole percent rounded down, so that 100 means every cube is painted.
  [[nodiscard]] int Percent() const;

  [[nodiscard]] static std::string Key(const std::string& resourcePath);
  // "painted/total" with 0 <= painted <= total and total > 0; anything else is no figure.
  [[nodiscard]] static std::optional<ModelProgress> Parse(const std::string& text);
  [[nodiscard]] static std::optional<ModelProgress> Read(engine::Settings& settings,
                                                         const std::string& resourcePath);
  static void Store(engine::Settings& settings, const std::string& resourcePath,
                    ModelProgress progress);
  static void Forget(engine::Settings& settings, const std::string& resourcePath);

  // From the files alone: the total from the asset's description, the painted cubes (each
  // counted once, only cubes the asset has) from the save. Nothing when either cannot be read.
  [[nodiscard]] static std::optional<ModelProgress> FromFiles(const std::string& assetFile,
                                                              const std::string& saveFile);

  // The figure of model `modelIndex` of pack `packIndex` (0-based): stored, or computed once from
  // its files and stored; nothing for a model without a save or whose files cannot be read
  // (tried once per run).
  [[nodiscard]] static std::optional<ModelProgress> OfModel(engine::Settings& settings,
                                                            int packIndex, int modelIndex);
  // The resource path of a pack entry, or empty.
  [[nodiscard]] static std::string ResourcePathOf(int packIndex, int modelIndex);
  // Models whose figure could not be computed in this run forget it (see GameStatics).
  static void ResetStatics();
};

}  // namespace tessera
