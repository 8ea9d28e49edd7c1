// The packs data file (assets/packs.json): pack names, resource folders and model entries.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "game/gallery/CharacterManager.h"

namespace tessera {

inline constexpr const char* PACK_LIST_FILE = "packs.json";

// Parses the text of a packs file; `source` names it in errors.
engine::Result<std::vector<CharacterPack>> ParsePackList(const std::string& text,
                                                         const std::string& source);
// Reads <assets>/packs.json; logs the fault and returns no packs when it cannot.
std::vector<CharacterPack> LoadPackList(const std::string& assetsFolder);

}  // namespace tessera
