/*
 * Resolves a pack and model index to a picture path and wraps the decoded texture in a sprite.
 * Textures are shared through one process-wide cache keyed by path, so cells showing the same
 * picture decode it once. Failures are cached too, and every failure gives an empty sprite.
 */
#include "game/gallery/StockPicture.h"

#include <map>
#include <memory>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"
#include "game/gallery/CharacterManager.h"
#include "game/model/ModelLoader.h"

namespace tessera {
namespace {
constexpr int MAX_PICTURE_SIDE = 4096;

// A function-local static is built on first use, so the cache does not depend on the
// initialization order of other globals.
std::map<std::string, std::shared_ptr<engine::Texture>>& PictureCache() {
  static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
  return cache;
}

}  // namespace

void ResetStockPictureCache() {
  PictureCache().clear();
}

engine::ui::Sprite SpriteFromPng(const std::string& path) {
  auto& cache = PictureCache();
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::shared_ptr<engine::Texture> texture;
    if (engine::files::Exists(path)) {
      // Gallery pictures are small: a huge one would cost its whole size in memory to decode.
      auto image = engine::LoadPng(path, MAX_PICTURE_SIDE);
      if (image)
        texture = std::make_shared<engine::Texture>(std::move(*image), path);
      else
        engine::LogWarning("Unreadable picture ", path, ": ", image.ErrorMessage());
    }
    // A null texture is stored for a missing or unreadable file, so it is not tried, or warned
    // about, again. A file that appears or changes later is picked up only after
    // ResetStockPictureCache.
    it = cache.emplace(path, std::move(texture)).first;
  }
  if (!it->second) return {};
  return engine::ui::Sprite::Create(it->second);
}

engine::ui::Sprite StockPicture(int packIndex, int modelIndex) {
  const auto* packs = CharacterManager::Instance;
  const ModelInPack* model = packs ? packs->Model(packIndex, modelIndex) : nullptr;
  if (!model || model->screenShot.empty()) return {};
  const std::string path = ModelLoader::ContentFile(model->screenShot);
  // An empty path means the name was refused, so no file access is attempted with it.
  if (path.empty()) {
    engine::LogWarning("Stock picture '", model->screenShot, "' of ", model->modelName, " is outside its folder");
    return {};
  }
  return SpriteFromPng(path);
}

}  // namespace tessera
