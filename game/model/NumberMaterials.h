// The materials models draw with, made in code: the number picture of each colour index (its
// number on a light square, drawn with a small built-in digit font), the number materials, the
// far-view material and the painted-cube colour material. Does not decide who holds them: see
// SharedMaterials.
#pragma once

#include <vector>

#include "engine/image/Image.h"
#include "engine/render/Material.h"

namespace tessera {

class NumberMaterials {
 public:
  static constexpr int TEXTURE_SIZE = 64;

  // How many shapes MakeNumberImage can draw beside a number (colour-blind mode's set).
  static constexpr int SHAPE_COUNT = 12;
  // The number pictures carry shapes (colour-blind mode): the digits are drawn smaller to make
  // room, which the camera's reading zoom follows through DigitHeight.
  static inline bool withShapes = false;
  // Also forgets the pictures drawn so far.
  static void ResetStatics();

  // Colour index i shows the number i + 1, dark on a light square with a soft border; with a
  // `shape` (0 .. SHAPE_COUNT - 1: ● ▲ ■ ◆ ★ ✚ ♥ ♣ ♠ ✖ ▼ ◐) drawn to the left of the digits, and
  // `hatched`, diagonal stripes over the square (the selected colour, told by more than a tint).
  // Each picture is drawn once per process and kept (from any thread).
  [[nodiscard]] static engine::Image MakeNumberImage(int colorIndex, int size = TEXTURE_SIZE,
                                                     int shape = -1, bool hatched = false);
  // Draws the plain pictures of the first `count` colour indexes ahead, so that making their
  // materials later costs a copy each: a loading model's worker calls it.
  static void PrepareNumberImages(int count);
  // The height of the digits of colour index i's number as a fraction of the face (as drawn
  // with or without shapes, see withShapes); the smallest over the first `colorCount` indexes
  // with no argument (two-digit numbers are smaller).
  [[nodiscard]] static float DigitHeight(int colorIndex);
  [[nodiscard]] static float DigitHeight(int colorIndex, bool shaped);
  [[nodiscard]] static float SmallestDigitHeight(int colorCount);
  // Redraws the picture of a number material with `shape` (-1: none), hatched or not; nothing
  // when it shows that already. False when the material has no picture.
  static bool ShowShape(engine::Material& material, int colorIndex, int shape,
                        bool hatched = false);
  // Numbered kind, white (the painting controller tints the selected colour), its own picture.
  [[nodiscard]] static engine::MaterialPtr MakeNumberMaterial(int colorIndex);
  // Lit, white, pulled toward the camera so that painted faces always win over the number and
  // far-view meshes they lie on.
  [[nodiscard]] static engine::MaterialPtr MakeColorMaterial();
  // The far view of unpainted cubes: a plain light surface without numbers.
  [[nodiscard]] static engine::MaterialPtr MakeLodMaterial();
  // Grows `materials` to at least `count` entries; entries already there (and empty slots, which
  // are filled) keep their place, so renderers using them are unaffected.
  static void Ensure(std::vector<engine::MaterialPtr>& materials, int count);
};

}  // namespace tessera
