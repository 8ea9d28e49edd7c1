// Small value types shared by the UI widgets: rectangles in canvas units or pixels, alignment.
// Does not know about scene objects or drawing.
#pragma once

#include <algorithm>
#include <cstdint>

#include <glm/glm.hpp>

namespace engine::ui {

// Axis-aligned rectangle, y up. An empty rectangle has max <= min on some axis.
struct Rect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  [[nodiscard]] static Rect FromPositionSize(glm::vec2 position, glm::vec2 size) {
    return {position, position + size};
  }
  [[nodiscard]] glm::vec2 Size() const { return max - min; }
  [[nodiscard]] float Width() const { return max.x - min.x; }
  [[nodiscard]] float Height() const { return max.y - min.y; }
  [[nodiscard]] glm::vec2 Center() const { return (min + max) * 0.5f; }
  [[nodiscard]] bool Empty() const { return max.x <= min.x || max.y <= min.y; }
  // Edges included on the min side only, so that two touching rectangles never both hold a point.
  [[nodiscard]] bool Contains(glm::vec2 p) const {
    return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y;
  }
  [[nodiscard]] Rect Intersect(const Rect& o) const {
    return {glm::max(min, o.min), glm::min(max, o.max)};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class HorizontalAlign : uint8_t { Left, Center, Right };
enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

}  // namespace engine::ui
