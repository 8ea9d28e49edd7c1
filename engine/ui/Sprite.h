// Sprite: a picture for the UI — a region of a texture with a pivot and a pixels-per-unit scale.
// A value type (the texture is shared); an empty sprite draws as plain colour. Does not load files.
#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/ui/UiTypes.h"

namespace engine {
class Texture;
}

namespace engine::ui {

class Sprite {
 public:
  Sprite() = default;
  // `region` in texture pixels from the bottom-left; clamped to the texture. An empty region means
  // the whole texture.
  static Sprite Create(std::shared_ptr<Texture> texture, Rect region = {},
                       glm::vec2 pivot = glm::vec2(0.5f), float pixelsPerUnit = 100.0f);

  [[nodiscard]] bool Empty() const { return !texture_; }
  explicit operator bool() const { return !Empty(); }
  [[nodiscard]] const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
  [[nodiscard]] const Rect& Region() const { return region_; }  // texture pixels
  [[nodiscard]] glm::vec2 Pivot() const { return pivot_; }
  [[nodiscard]] float PixelsPerUnit() const { return pixelsPerUnit_; }
  // The region in texture coordinates (0..1, y up).
  [[nodiscard]] Rect UvRect() const;

  friend bool operator==(const Sprite& a, const Sprite& b) {
    return a.texture_ == b.texture_ && a.region_ == b.region_;
  }

 private:
  std::shared_ptr<Texture> texture_;
  Rect region_;
  glm::vec2 pivot_{0.5f};
  float pixelsPerUnit_ = 100.0f;
};

}  // namespace engine::ui
