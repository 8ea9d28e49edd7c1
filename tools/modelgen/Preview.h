// A picture of a model asset as it looks finished (every group in its colour), seen from the
// camera's start angle, drawn on the CPU: the stock thumbnail of the gallery. Does not need a
// renderer or a window.
#pragma once

#include "engine/image/Image.h"
#include "game/model/ModelAsset.h"

namespace modelgen {

[[nodiscard]] engine::Image RenderPreview(const tessera::ModelAsset& asset, int size);

}  // namespace modelgen
