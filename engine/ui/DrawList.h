// UiDrawList: what the renderer's UI layer draws in one frame, as a flat list of items in drawing
// order (back to front), all in screen pixels with y up from the bottom. Does not touch the GPU.
//
// Every item is a run of quads (4 vertices each: lower left, lower right, upper right, upper
// left of the unrotated quad; draw triangles 0-1-2 and 0-2-3). An image is one quad; a text run
// is one quad per glyph, textured from the font atlas (white, coverage in alpha).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/math/Color.h"
#include "engine/ui/UiTypes.h"

namespace engine {
class SceneObject;
class Texture;
}  // namespace engine

namespace engine::ui {

struct UiVertex {
  glm::vec2 position{0.0f};  // screen pixels, y up
  glm::vec2 uv{0.0f};        // texture coordinates, (0, 0) = the image's bottom-left pixel
  glm::vec2 local{0.0f};     // pixels from the item's lower left corner, before rotation
};

enum class UiDrawKind : uint8_t { Image, Text };

// Radial fill is left to the shader: draw the fragments whose angle around the centre of the
// item's local rectangle, measured clockwise from straight up, is below fillAmount * 360 degrees
// (counter-clockwise when fillClockwise is false). Linear fills are already cut into the quad.
enum class UiFill : uint8_t { None, Radial };

struct UiDrawItem {
  UiDrawKind kind = UiDrawKind::Image;
  const Texture* texture = nullptr;  // nullptr: plain colour
  Color color = Color::White();      // multiplies the texture; straight (not premultiplied) alpha
  glm::vec2 size{0.0f};              // the item's local rectangle in pixels (rounded corners, fill)
  float cornerRadius = 0;            // pixels; 0 for square corners
  UiFill fill = UiFill::None;
  float fillAmount = 1;
  bool fillClockwise = true;
  bool clipped = false;  // when true, draw only inside clipRect (a scissor rectangle)
  Rect clipRect;         // screen pixels
  uint32_t firstVertex = 0;
  uint32_t vertexCount = 0;             // a multiple of 4
  const SceneObject* source = nullptr;  // the UI object this came from (tools, tests)
  // Under an animator playing a looping state: a frame whose only changes are in such items
  // (a pulsing button) may be drawn at a low rate.
  bool ambient = false;
  // From a graphic that changes by the clock (Graphic::ticking).
  bool ticking = false;
};

struct UiDrawList {
  std::vector<UiDrawItem> items;
  std::vector<UiVertex> vertices;

  void Clear() {
    items.clear();
    vertices.clear();
  }
};

}  // namespace engine::ui
