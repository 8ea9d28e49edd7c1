// Display: the window's drawable size in pixels, which the platform sets when the window opens or
// is resized. Does not open windows or read the operating system: it only holds the numbers.
#pragma once

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

class Display final : public Service {
 public:
  // Portrait 720 x 1280 until a platform says otherwise, so headless runs have a sensible screen.
  static constexpr int DEFAULT_WIDTH = 720;
  static constexpr int DEFAULT_HEIGHT = 1280;

  explicit Display(Engine&) {}

  [[nodiscard]] int Width() const { return width_; }
  [[nodiscard]] int Height() const { return height_; }
  [[nodiscard]] float Aspect() const {
    return static_cast<float>(width_) / static_cast<float>(height_);
  }

  // Sizes below one pixel are raised to one: a minimised window must not give a zero aspect.
  void SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    resized.Raise(width_, height_);
  }

  // Raised with the new width and height after a change of size.
  Event<int, int> resized;

 private:
  int width_ = DEFAULT_WIDTH;
  int height_ = DEFAULT_HEIGHT;
};

}  // namespace engine
