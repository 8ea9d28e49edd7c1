// StockPicture: the shipped picture of a model as a UI sprite (loaded once per path and kept).
// An empty sprite when the file is missing or unreadable, so the cell shows its plain colour.
#pragma once

#include <string>

#include "engine/ui/Sprite.h"

namespace tessera {

engine::ui::Sprite StockPicture(int packIndex, int modelIndex);
engine::ui::Sprite SpriteFromPng(const std::string& path);
// Forgets the pictures loaded so far, as in a fresh process (see game/core/GameStatics.h).
void ResetStockPictureCache();

}  // namespace tessera
