/*
 * Keeps the gallery pictures in memory along with the list of models that have a thumbnail file.
 * Load looks for the file: if it exists the model joins coloreds and, when asked to read, gets its
 * picture through ReadTexture; without one it gets the stock picture from the caller's function.
 * SetColored changes the list alone, so the file and the entry in sprites are left to its caller.
 */
#include "game/persistence/ThumbnailCache.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace tessera {

// Pack 0, model 12 gives pack0model12.png in the screenshots folder. Load finds thumbnails by this
// name, so changing it would lose those already on disk.
std::string ThumbnailCache::Path(int packIndex, int modelIndex) {
  return engine::paths::PersistentDataPath() + "/Resources/screenshots/pack" +
         std::to_string(packIndex) + "model" + std::to_string(modelIndex) + ".png";
}

engine::TexturePtr ThumbnailCache::ReadTexture(int packIndex, int modelIndex, int sizeLimit) {
  const std::string path = Path(packIndex, modelIndex);
  engine::files::ReadFault fault = engine::files::ReadFault::None;
  auto image = engine::LoadPng(path, sizeLimit, &fault);
  if (image) return std::make_shared<engine::Texture>(std::move(*image), path);
  if (fault == engine::files::ReadFault::Missing) return nullptr;
  // A file that could not be read may still hold a good picture, so it stays in place; only one
  // that was read and refused goes on to KeepAside.
  if (fault == engine::files::ReadFault::NotAFile ||
      fault == engine::files::ReadFault::Unreadable) {
    engine::LogWarning("Thumbnail: ", image.ErrorMessage(), "; the stock picture is shown");
    return nullptr;
  }
  // Damaged or oversized: kept for whoever wants to look, out of the way of the next capture.
  auto aside = engine::files::KeepAside(path, "damaged");
  engine::LogWarning(
      "Thumbnail: ", image.ErrorMessage(), "; the stock picture is shown, and the file ",
      aside ? "is kept as '" + *aside + "'" : "could not be moved aside: " + aside.ErrorMessage());
  return nullptr;
}

bool ThumbnailCache::Has(int packIndex, int modelIndex) const {
  const auto pack = sprites.find(packIndex);
  // The pack entry alone proves nothing: Load creates one even when it reads no picture.
  return pack != sprites.end() && pack->second.count(modelIndex) != 0;
}

void ThumbnailCache::Load(int packIndex, int modelIndex, bool read, int sizeLimit,
                          const StockPictureOf& stock) {
  auto& pack = sprites[packIndex];
  if (engine::files::Exists(Path(packIndex, modelIndex))) {
    if (read) {
      // A thumbnail that cannot be shown leaves the model its stock picture.
      if (engine::TexturePtr texture = ReadTexture(packIndex, modelIndex, sizeLimit))
        pack[modelIndex].thisSprite = engine::ui::Sprite::Create(texture);
      else
        pack[modelIndex].thisSprite = stock(packIndex, modelIndex);
    }
    const ModelColored colored{packIndex, modelIndex};
    // Load may run more than once for a model, first without and later with read; the search keeps
    // it on the list once.
    if (std::find(coloreds.begin(), coloreds.end(), colored) == coloreds.end())
      coloreds.push_back(colored);
    return;
  }
  if (read) pack[modelIndex].thisSprite = stock(packIndex, modelIndex);
}

bool ThumbnailCache::SetColored(int packIndex, int modelIndex, bool colored) {
  const ModelColored entry{packIndex, modelIndex};
  const auto found = std::find(coloreds.begin(), coloreds.end(), entry);
  if (colored && found == coloreds.end()) {
    coloreds.push_back(entry);
    return true;
  }
  if (!colored && found != coloreds.end()) {
    coloreds.erase(found);
    return true;
  }
  return false;
}

}  // namespace tessera
