// Where things live: the player's persistent data folder and the game's own assets folder.
// Data: --data-dir, else $TESSERA_DATA_DIR, else $XDG_DATA_HOME/tessera, else
// ~/.local/share/tessera. Assets: --assets-dir, else $TESSERA_ASSETS_DIR, else the content
// installed beside the executable (../share/tessera from bin/), else the build default.
#pragma once

#include <string>

namespace engine::paths {

[[nodiscard]] const std::string& PersistentDataPath();
void SetPersistentDataPath(std::string path);
[[nodiscard]] const std::string& AssetsPath();
void SetAssetsPath(std::string path);

// The user's pictures folder (XDG pictures, else ~/Pictures), for shared screenshots.
[[nodiscard]] std::string PicturesPath();

}  // namespace engine::paths
