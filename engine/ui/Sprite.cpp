/*
 * Builds sprites from a shared texture and a pixel region, and converts that region to texture
 * coordinates on request.
 */
#include "engine/ui/Sprite.h"

#include <algorithm>

#include "engine/render/Texture.h"

namespace engine::ui {

Sprite Sprite::Create(std::shared_ptr<Texture> texture, Rect region, glm::vec2 pivot,
                      float pixelsPerUnit) {
  Sprite s;
  if (!texture) return s;
  const glm::vec2 size(static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
  if (region.Empty()) region = {glm::vec2(0.0f), size};
  region.min = glm::clamp(region.min, glm::vec2(0.0f), size);
  // Clamping max against the already clamped min keeps the region from inverting: on a 64-wide
  // texture, x from 70 to 80 becomes 64 to 64.
  region.max = glm::clamp(region.max, region.min, size);
  s.texture_ = std::move(texture);
  s.region_ = region;
  s.pivot_ = pivot;
  s.pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
  return s;
}

Rect Sprite::UvRect() const {
  // Without a usable size, the full unit square avoids a division by zero.
  if (!texture_ || texture_->Width() <= 0 || texture_->Height() <= 0) return {{0, 0}, {1, 1}};
  const glm::vec2 size(static_cast<float>(texture_->Width()),
                       static_cast<float>(texture_->Height()));
  return {region_.min / size, region_.max / size};
}

}  // namespace engine::ui
