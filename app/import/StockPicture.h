// The stock picture of a model asset: the finished model (every group in its colour) on a light
// background, seen from the game's start view (pitch 20, yaw 45), drawn by the headless GL
// renderer into a square picture. Does not change the asset.
#pragma once

#include "engine/base/Result.h"
#include "engine/image/Image.h"
#include "game/model/ModelAsset.h"

namespace voxelizer {

inline constexpr engine::Color PICTURE_BACKGROUND{0.93f, 0.94f, 0.96f, 1.0f};

engine::Result<engine::Image> RenderStockPicture(const tessera::ModelAsset& asset, int size);

}  // namespace voxelizer
