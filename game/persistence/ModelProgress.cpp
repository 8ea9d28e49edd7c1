/*
 * Works out how much of a model is painted, as painted cubes out of all its cubes, and keeps that
 * figure in the settings as text such as "12/340". OfModel takes the stored figure when there is
 * one; otherwise it counts from the model's asset and save files and stores the result. Models for
 * which that fails are remembered in a static set, so their files are not read again until
 * ResetStatics clears it. Parse and Store share the text format and have to change together.
 */
#include "game/persistence/ModelProgress.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "game/gallery/CharacterManager.h"
#include "game/model/ModelAsset.h"
#include "game/model/ModelLoader.h"
#include "game/persistence/DataController.h"
#include "game/persistence/JsonData.h"

namespace tessera {
namespace {

// Models whose figure could not be computed from their files in this run.
std::set<std::string>& Unknown() {
  static std::set<std::string> unknown;
  return unknown;
}

// The whole text has to be one number: "", "12x", " 12" and "+5" give nothing, nor does a value
// too large for int. "-3" does pass, so Parse tests the sign itself.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

int ModelProgress::Percent() const {
  if (total <= 0) return 0;
  // Rounds down, so 199 of 200 gives 99 and 100 appears only when every cube is painted. The
  // product is taken in 64 bits because 100 times a count above about 21 million would overflow an
  // int.
  return static_cast<int>(100LL * std::min(painted, total) / total);
}

std::string ModelProgress::Key(const std::string& resourcePath) {
  return PPK_MODEL_PROGRESS + resourcePath;
}

std::optional<ModelProgress> ModelProgress::Parse(const std::string& text) {
  // Splits at the first slash; in "3/4/5" the second part is "4/5", which Number refuses.
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto painted = Number(std::string_view(text).substr(0, slash));
  const auto total = Number(std::string_view(text).substr(slash + 1));
  // What gets through satisfies 0 <= painted <= total and total > 0.
  if (!painted || !total || *total <= 0 || *painted < 0 || *painted > *total) return std::nullopt;
  return ModelProgress{*painted, *total};
}

std::optional<ModelProgress> ModelProgress::Read(engine::Settings& settings,
                                                 const std::string& resourcePath) {
  if (resourcePath.empty()) return std::nullopt;
  return Parse(settings.GetString(Key(resourcePath)));
}

void ModelProgress::Store(engine::Settings& settings, const std::string& resourcePath,
                          ModelProgress progress) {
  // A figure without a total would be refused by Parse, so it is not written.
  if (resourcePath.empty() || progress.total <= 0) return;
  const std::string text = std::to_string(progress.painted) + "/" + std::to_string(progress.total);
  // Autosaves come every few seconds: the settings file is written only when the figure moved.
  if (settings.GetString(Key(resourcePath)) != text) settings.SetString(Key(resourcePath), text);
}

void ModelProgress::Forget(engine::Settings& settings, const std::string& resourcePath) {
  if (!resourcePath.empty()) settings.DeleteKey(Key(resourcePath));
}

std::optional<ModelProgress> ModelProgress::FromFiles(const std::string& assetFile,
                                                      const std::string& saveFile) {
  auto counts = ModelAsset::ReadGroupCubeCounts(assetFile);
  if (!counts) return std::nullopt;
  ModelProgress progress;
  for (int c : *counts) progress.total += c;
  // A model without a save file gives no figure at all, not a figure of 0 painted.
  if (progress.total <= 0 || !engine::files::Exists(saveFile)) return std::nullopt;
  // The size limit follows from the model's cube count.
  auto text = engine::files::ReadText(
      saveFile, DataController::SaveSizeLimit(static_cast<size_t>(progress.total)));
  if (!text) return std::nullopt;
  // Parsed directly and not through JsonData::ReadFromFile, so asking for a figure does not move a
  // damaged save aside.
  auto record = JsonData::FromJson(*text, saveFile);
  if (!record) return std::nullopt;
  // A bomb lists cubes again, and either list may be the one a damaged save kept.
  std::set<std::pair<int, int>> painted;
  // Indices outside the model are dropped and the set holds each cube once, so cube 5 of group 2
  // named in both lists counts as one. Painted therefore cannot exceed total, as Parse demands.
  const auto add = [&](int group, int cube) {
    if (group >= 0 && group < static_cast<int>(counts->size()) && cube >= 0 &&
        cube < (*counts)[static_cast<size_t>(group)])
      painted.emplace(group, cube);
  };
  // The position in the list is the group's index here; siblingIndex is not consulted.
  if (record->listColorObject)
    for (size_t g = 0; g < record->listColorObject->size(); ++g)
      for (int cube : (*record->listColorObject)[g].listColored) add(static_cast<int>(g), cube);
  if (record->listColoredObjectIndex)
    for (const ColoredObjectIndex& at : *record->listColoredObjectIndex)
      add(at.parentSiblingIndex, at.currentSiblingIndex);
  progress.painted = static_cast<int>(painted.size());
  return progress;
}

std::string ModelProgress::ResourcePathOf(int packIndex, int modelIndex) {
  const CharacterManager* packs = CharacterManager::Instance;
  const ModelInPack* model = packs ? packs->Model(packIndex, modelIndex) : nullptr;
  if (!model) return {};
  // packIndex is not tested again here; the line relies on the model having been found in that
  // pack.
  return packs->characterPacks[static_cast<size_t>(packIndex)].resourcesPath + model->modelName;
}

std::optional<ModelProgress> ModelProgress::OfModel(engine::Settings& settings, int packIndex,
                                                    int modelIndex) {
  const std::string resourcePath = ResourcePathOf(packIndex, modelIndex);
  if (resourcePath.empty()) return std::nullopt;
  // Asked before the set of failures, so a figure stored since then is found even for a model that
  // failed earlier. A stored figure is not checked against the files, so it is only as fresh as
  // the last Store or Forget.
  if (auto stored = Read(settings, resourcePath)) return stored;
  if (Unknown().count(resourcePath)) return std::nullopt;
  // The save path is asked for with both indices counted from one: pack 2, model 0 becomes
  // GetSaveDataFilePath(1, 3).
  std::optional<ModelProgress> computed;
  if (auto asset = ModelLoader::AssetFile(resourcePath))
    computed =
        FromFiles(*asset, DataController::GetSaveDataFilePath(modelIndex + 1, packIndex + 1));
  if (!computed) {
    // Without this entry each call for such a model would go through its files again.
    Unknown().insert(resourcePath);
    return std::nullopt;
  }
  Store(settings, resourcePath, *computed);
  return computed;
}

// Lets models that failed before be tried again; the figures in the settings stay.
void ModelProgress::ResetStatics() {
  Unknown().clear();
}

}  // namespace tessera
