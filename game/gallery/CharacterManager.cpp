/*
 * Answers questions about models from the pack list in memory and about the current pick from the
 * stored settings. Model is the bounds check for a pair, and both Valid methods rest on it.
 */
#include "game/gallery/CharacterManager.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/io/Settings.h"

namespace tessera {

void CharacterManager::Awake() {
  Instance = this;
  currentPackName = allTabName;
}

void CharacterManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

int CharacterManager::CurrentCharacterPackIndex() {
  return GetEngine().GetSettings().GetInt(CURRENT_CHARACTER_PACK_KEY, 0);
}

void CharacterManager::SetCurrentCharacterPackIndex(int value) {
  auto& settings = GetEngine().GetSettings();
  // Pack and model are stored by separate calls, so between the two the settings can hold the new
  // pack with the old model.
  settings.SetInt(CURRENT_CHARACTER_PACK_KEY, value);
  auto r = settings.Flush();
  (void)r;  // Flush reports its own failure
}

int CharacterManager::CurrentCharacterIndex() {
  return GetEngine().GetSettings().GetInt(CURRENT_CHARACTER_KEY, 0);
}

void CharacterManager::SetCurrentCharacterIndex(int value) {
  auto& settings = GetEngine().GetSettings();
  settings.SetInt(CURRENT_CHARACTER_KEY, value);
  auto r = settings.Flush();
  (void)r;
}

int CharacterManager::ModelCount(int packIndex) const {
  // A bad pack counts as empty, so Model needs no pack check of its own: no model index is below 0
  // and valid.
  if (packIndex < 0 || packIndex >= PackCount()) return 0;
  return static_cast<int>(characterPacks[static_cast<size_t>(packIndex)].charactersInPack.size());
}

const ModelInPack* CharacterManager::Model(int packIndex, int modelIndex) const {
  if (modelIndex < 0 || modelIndex >= ModelCount(packIndex)) return nullptr;
  // Points into the vectors, so it must not be kept across a change to the packs.
  return &characterPacks[static_cast<size_t>(packIndex)].charactersInPack[static_cast<size_t>(modelIndex)];
}

int CharacterManager::ValidPackIndex() {
  const int pack = CurrentCharacterPackIndex();
  const int model = CurrentCharacterIndex();
  // The pair is judged as a whole: stored model 7 in a pack of 4 gives pack 0 even if that pack
  // exists, in step with ValidModelIndex.
  return Model(pack, model) ? pack : 0;
}

int CharacterManager::ValidModelIndex() {
  const int pack = CurrentCharacterPackIndex();
  const int model = CurrentCharacterIndex();
  if (Model(pack, model)) return model;
  engine::LogWarning("Stored pick (pack ", pack, ", model ", model,
                     ") is outside the pack list; using pack 0, model 0");
  return 0;
}

bool CharacterManager::IsUnlocked(const ModelInPack& model) {
  // Models with the same name share one unlock flag.
  return model.isFree || GetEngine().GetSettings().GetInt(model.modelName, 0) == 1;
}

}  // namespace tessera
