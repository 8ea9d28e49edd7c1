// ThumbnailCache: the gallery's pictures of the models. A model whose painting has been captured
// (a thumbnail file in the data folder) is coloured: it shows that picture and is listed in the
// coloured tab; any other model shows its stock picture. Pictures are read when first asked for;
// the painting controller decides when and tells the screens.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameTypes.h"

namespace tessera {

// The picture shown for a model in the gallery.
struct SpriteObject {
  engine::ui::Sprite thisSprite;
};

class ThumbnailCache {
 public:
  // A model's stock picture (packs are 0-based, as are models).
  using StockPictureOf = std::function<engine::ui::Sprite(int packIndex, int modelIndex)>;

  // Per pack, per model: the picture read so far.
  std::map<int, std::map<int, SpriteObject>> sprites;
  // The models with a thumbnail, in coloured-list order.
  std::vector<ModelColored> coloreds;

  // The thumbnail file of a model (persistent data folder, 0-based indexes).
  static std::string Path(int packIndex, int modelIndex);
  // Empty when the file is missing, unreadable, damaged or wider or taller than `sizeLimit` (a
  // damaged or oversized one is moved aside).
  static engine::TexturePtr ReadTexture(int packIndex, int modelIndex, int sizeLimit);

  [[nodiscard]] bool Has(int packIndex, int modelIndex) const;
  // Notes whether the model is coloured; with `read`, also sets its picture (the thumbnail, else
  // the stock picture).
  void Load(int packIndex, int modelIndex, bool read, int sizeLimit, const StockPictureOf& stock);
  // Puts the model on the coloured list (a capture) or takes it off (back to its stock picture);
  // true when the list changed.
  bool SetColored(int packIndex, int modelIndex, bool colored);
};

}  // namespace tessera
