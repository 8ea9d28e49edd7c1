/*
 * Keeps the player's models as files plus one JSON list, and treats the list as the authority on
 * what exists. Each change loads the list, edits it in memory and saves it whole. Add writes the
 * files before the list, while Remove writes the list before touching files, so an interruption
 * leaves stray files rather than entries without files. Names identify the model files, but
 * progress and thumbnails go by position, so Remove also has to shift those.
 */
#include "game/gallery/UserModels.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "game/gallery/PackList.h"
#include "game/model/ModelLoader.h"
#include "game/persistence/DataController.h"
#include "game/persistence/ThumbnailCache.h"

namespace tessera {
namespace {

// Case is ignored because names become file names, and on a case-insensitive file system "Cat" and
// "cat" would be one file. The cast matters: tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Moves a file to another name; a missing file is not an error.
engine::Result<void> MoveIfThere(const std::string& from, const std::string& to) {
  // With no source, the target is deleted instead, so a file left there by a failed earlier step
  // cannot pass for the progress of the model moving into that place.
  if (!engine::files::Exists(from)) return engine::files::Delete(to);
  return engine::files::Rename(from, to);
}

}  // namespace

std::string UserModels::Folder() {
  return engine::files::Join(engine::paths::PersistentDataPath(), USER_MODELS_FOLDER);
}

std::string UserModels::PackListPath() {
  return engine::files::Join(engine::paths::PersistentDataPath(), USER_PACK_LIST_FILE);
}

engine::Result<std::vector<ModelInPack>> UserModels::Load() {
  const std::string path = PackListPath();
  if (!engine::files::Exists(path)) return std::vector<ModelInPack>{};
  auto text = engine::files::ReadText(path);
  if (!text) return engine::MakeError(text.ErrorMessage());
  auto packs = ParsePackList(*text, path);
  if (!packs) {
    const std::string aside = path + ".damaged";
    // Even when the rename works, this call still fails, so the current operation stops. The next
    // Load finds no list and starts from an empty one.
    if (auto moved = engine::files::Rename(path, aside); moved)
      return engine::MakeError(packs.ErrorMessage() + " (kept as " + aside + ")");
    return engine::MakeError(packs.ErrorMessage());
  }
  std::vector<ModelInPack> models;
  for (CharacterPack& pack : *packs)
    for (ModelInPack& m : pack.charactersInPack) {
      // Only what this store writes: a name it could have made, its own folder.
      if (engine::files::SanitizeFileName(m.modelName, "") != m.modelName) continue;
      m.isFree = true;
      // The stored screenShot and isFree values are ignored and rebuilt, so editing the file
      // cannot point a picture elsewhere or lock a model.
      m.screenShot = std::string(USER_CONTENT_PREFIX) + m.modelName + ".png";
      models.push_back(std::move(m));
    }
  return models;
}

engine::Result<void> UserModels::Save(const std::vector<ModelInPack>& models) {
  nlohmann::json list = nlohmann::json::array();
  for (const ModelInPack& m : models)
    list.push_back({{"modelName", m.modelName}, {"screenShot", m.screenShot}, {"isFree", true}});
  // The explicit array call keeps the single pack inside a list, as ParsePackList requires. An
  // empty model list is still written as a pack; AppendPack then leaves it out.
  const nlohmann::json json = {
      {"characterPacks",
       nlohmann::json::array({{{"packName", MY_MODELS_PACK_NAME}, {"resourcesPath", USER_CONTENT_PREFIX},
                               {"charactersInPack", list}}})}};
  if (auto made = engine::files::CreateDirectories(engine::paths::PersistentDataPath()); !made) return made;
  return engine::files::WriteText(PackListPath(), json.dump(1) + "\n");
}

CharacterPack UserModels::MakePack(std::vector<ModelInPack> models) {
  CharacterPack pack;
  pack.packName = MY_MODELS_PACK_NAME;
  pack.resourcesPath = USER_CONTENT_PREFIX;
  pack.charactersInPack = std::move(models);
  return pack;
}

bool UserModels::AppendPack(std::vector<CharacterPack>& packs) {
  auto models = Load();
  if (!models) {
    engine::LogError("My models: ", models.ErrorMessage());
    return false;
  }
  if (models->empty()) return false;
  packs.push_back(MakePack(std::move(*models)));
  return true;
}

std::string UserModels::UniqueName(const std::string& wanted, const std::vector<ModelInPack>& taken) {
  std::string base = engine::files::SanitizeFileName(wanted, "MyModel");
  // Dots stay out: the name gets extensions of its own.
  std::replace(base.begin(), base.end(), '.', '_');
  // The cut comes before the number is added, so a numbered name can run past 60 characters.
  if (base.size() > 60) base.resize(60);
  const auto used = [&](const std::string& name) {
    return std::any_of(taken.begin(), taken.end(), [&](const ModelInPack& m) { return SameName(m.modelName, name); });
  };
  if (!used(base)) return base;
  // Counting starts at 2: with "Cat" and "cat_2" taken, a wanted "Cat" becomes "Cat_3". The loop
  // ends because the taken list is finite.
  for (int n = 2;; ++n) {
    const std::string name = base + "_" + std::to_string(n);
    if (!used(name)) return name;
  }
}

int UserModels::Find(const std::vector<ModelInPack>& models, const std::string& name) {
  for (size_t i = 0; i < models.size(); ++i)
    if (SameName(models[i].modelName, name)) return static_cast<int>(i);
  return -1;
}

engine::Result<ModelInPack> UserModels::Add(const std::string& wantedName, const ModelAsset& asset,
                                            const engine::Image& picture) {
  // Loading first means a damaged list stops the import before any file is written.
  auto models = Load();
  if (!models) return engine::MakeError(models.ErrorMessage());
  ModelInPack entry;
  entry.modelName = UniqueName(wantedName, *models);
  entry.screenShot = std::string(USER_CONTENT_PREFIX) + entry.modelName + ".png";
  entry.isFree = true;
  if (auto made = engine::files::CreateDirectories(Folder()); !made) return engine::MakeError(made.ErrorMessage());
  // The asset is copied so that the name stored inside it matches its final file name, which may
  // differ from the wanted one, while the caller's asset stays unchanged.
  ModelAsset named = asset;
  named.name = entry.modelName;
  const std::string assetFile = engine::files::Join(Folder(), entry.modelName + std::string(ModelAsset::EXTENSION));
  const std::string pictureFile = engine::files::Join(Folder(), entry.modelName + ".png");
  if (auto written = named.WriteFile(assetFile); !written) return engine::MakeError(written.ErrorMessage());
  if (auto written = engine::SavePng(picture, pictureFile); !written) {
    (void)engine::files::Delete(assetFile);
    return engine::MakeError(written.ErrorMessage());
  }
  models->push_back(entry);
  // Both files are removed again when the list cannot be saved, since nothing would refer to them.
  if (auto saved = Save(*models); !saved) {
    (void)engine::files::Delete(assetFile);
    (void)engine::files::Delete(pictureFile);
    return engine::MakeError(saved.ErrorMessage());
  }
  return entry;
}

engine::Result<void> UserModels::Remove(int modelIndex, int packIndex) {
  auto models = Load();
  if (!models) return engine::MakeError(models.ErrorMessage());
  if (modelIndex < 0 || static_cast<size_t>(modelIndex) >= models->size())
    return engine::MakeError("no model " + std::to_string(modelIndex + 1) + " among the player's models");
  const std::string name = (*models)[static_cast<size_t>(modelIndex)].modelName;
  models->erase(models->begin() + modelIndex);
  // The entry goes first: a model listed without its files would fail to open.
  if (auto saved = Save(*models); !saved) return saved;
  // Save files number models and packs from one, whereas ThumbnailCache takes the zero-based
  // indices unchanged.
  const auto save = [packIndex](int m) { return DataController::GetSaveDataFilePath(m + 1, packIndex + 1); };
  // From here on failures are only logged: the list has already been saved without the model, so
  // stopping would leave the remaining progress out of step with it.
  for (const std::string& file :
       {engine::files::Join(Folder(), name + std::string(ModelAsset::EXTENSION)),
        engine::files::Join(Folder(), name + ".png"), save(modelIndex),
        ThumbnailCache::Path(packIndex, modelIndex)})
    if (auto gone = engine::files::Delete(file); !gone) engine::LogError("My models: ", gone.ErrorMessage());
  // Progress is kept by place in the pack: the models after the removed one move down with theirs.
  for (int m = modelIndex + 1; m <= static_cast<int>(models->size()); ++m) {
    if (auto moved = MoveIfThere(save(m), save(m - 1)); !moved) engine::LogError("My models: ", moved.ErrorMessage());
    if (auto moved =
            MoveIfThere(ThumbnailCache::Path(packIndex, m), ThumbnailCache::Path(packIndex, m - 1));
        !moved)
      engine::LogError("My models: ", moved.ErrorMessage());
  }
  return {};
}

// The pack is recognised by name because its index depends on how many packs come before it, and
// it is absent while the player has no models.
bool UserModels::IsOwnPack(int packIndex) {
  const CharacterManager* packs = CharacterManager::Instance;
  return packs && packIndex >= 0 && packIndex < packs->PackCount() &&
         packs->characterPacks[static_cast<size_t>(packIndex)].packName == MY_MODELS_PACK_NAME;
}

}  // namespace tessera
