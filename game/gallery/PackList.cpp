/*
 * Turns the text of a packs file into a list of packs, strictly: the first bad entry fails the
 * whole parse, so callers never get a partial list. The loader reads the file and passes its path
 * along as the name used in errors. There, a failed read or parse ends as a log line and an empty
 * list.
 */
#include "game/gallery/PackList.h"

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/io/Files.h"

namespace tessera {

engine::Result<std::vector<CharacterPack>> ParsePackList(const std::string& text,
                                                         const std::string& source) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return engine::MakeError(source + ": not valid JSON");
  if (!json.is_object() || !json.contains("characterPacks") || !json["characterPacks"].is_array())
    return engine::MakeError(source + ": missing list \"characterPacks\"");
  std::vector<CharacterPack> packs;
  size_t packIndex = 0;
  // An absent optional field takes its default, but value() throws when the field is present with
  // another type; the catch below turns that into an error result.
  try {
    for (const auto& p : json["characterPacks"]) {
      // The index has already moved on once this label is built, so the catch subtracts one: a
      // fault in the third pack is reported as pack 2, the same zero-based number used here.
      const std::string where = source + ": pack " + std::to_string(packIndex++);
      if (!p.is_object()) return engine::MakeError(where + " is not an object");
      CharacterPack pack;
      pack.packName = p.value("packName", std::string());
      pack.resourcesPath = p.value("resourcesPath", std::string());
      if (!p.contains("charactersInPack") || !p["charactersInPack"].is_array())
        return engine::MakeError(where + ": missing list \"charactersInPack\"");
      for (const auto& m : p["charactersInPack"]) {
        if (!m.is_object() || !m.contains("modelName") || !m["modelName"].is_string())
          return engine::MakeError(where + ": a model has no \"modelName\"");
        ModelInPack model;
        model.modelName = m["modelName"].get<std::string>();
        model.screenShot = m.value("screenShot", std::string());
        model.isFree = m.value("isFree", false);
        pack.charactersInPack.push_back(std::move(model));
      }
      packs.push_back(std::move(pack));
    }
  } catch (const nlohmann::json::exception& e) {
    // A field of the wrong type ("packName": 3) must not stop the game at start-up.
    return engine::MakeError(source + ": pack " + std::to_string(packIndex - 1) + ": " + e.what());
  }
  return packs;
}

std::vector<CharacterPack> LoadPackList(const std::string& assetsFolder) {
  const std::string path = engine::files::Join(assetsFolder, PACK_LIST_FILE);
  auto text = engine::files::ReadText(path);
  if (!text) {
    engine::LogError("Packs: ", text.ErrorMessage());
    return {};
  }
  auto packs = ParsePackList(*text, path);
  if (!packs) {
    engine::LogError("Packs: ", packs.ErrorMessage());
    return {};
  }
  return std::move(packs).Value();
}

}  // namespace tessera
