#include "game/gallery/StockPicture.h"

#include <map>
#include <memory>

#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"
#include "game/model/ModelLoader.h"
#include "game/gallery/CharacterManager.h"

namespace tessera {

engine::ui::Sprite SpriteFromPng(const std::string& path) {
  static std::map<std::string, std::shared_ptr<engine::Texture>> cache;
  auto it = cache.find(path);
  if (it == cache.end()) {
    std::shared_ptr<engine::Texture> texture;
    if (engine::files::Exists(path)) {
      auto image = engine::LoadPng(path);
      if (image)
        texture = std::make_shared<engine::Texture>(std::move(*image), path);
      else
        engine::LogWarning("Unreadable picture ", path);
    }
    it = cache.emplace(path, std::move(texture)).first;
  }
  if (!it->second) return {};
  return engine::ui::Sprite::Create(it->second);
}

engine::ui::Sprite StockPicture(int packIndex, int modelIndex) {
  const auto* packs = CharacterManager::Instance;
  const ModelInPack* model = packs ? packs->Model(packIndex, modelIndex) : nullptr;
  if (!model || model->screenShot.empty()) return {};
  const std::string file = ModelLoader::ContentFile(model->screenShot);
  return file.empty() ? engine::ui::Sprite{} : SpriteFromPng(file);
}

}  // namespace tessera
