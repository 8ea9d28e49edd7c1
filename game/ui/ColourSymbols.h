// ColourSymbols: the shapes colour-blind mode draws beside colour numbers, and their choice per
// model so that colours that look alike to a common colour-vision deficiency never share one.
// The look-alike test simulates protanopia, deuteranopia and tritanopia (Machado, Oliveira and
// Fernandes 2009, severity 1) and compares the results in CIELAB (CIE76).
#pragma once

#include <string>
#include <vector>

#include "engine/math/Color.h"

namespace tessera {

enum class ColourVision { Protanopia, Deuteranopia, Tritanopia };

namespace colour_symbols {

// Below this CIE76 difference two simulated colours count as hard to tell apart.
inline constexpr float LOOK_ALIKE_DELTA_E = 12.0f;

// The shapes, as UTF-8 glyphs of the game's font.
const std::vector<std::string>& Shapes();

// The colour as seen with the deficiency (sRGB in, sRGB out).
engine::Color Simulate(const engine::Color& c, ColourVision vision);
// CIE76 difference of two sRGB colours.
float DeltaE(const engine::Color& a, const engine::Color& b);
// The smallest difference of the two colours under the three simulated deficiencies.
float WorstDeltaE(const engine::Color& a, const engine::Color& b);

// One shape index per colour: colour i gets shape i (mod the shape count) unless a look-alike
// colour before it has that shape already; then the first shape none of its look-alikes has.
std::vector<int> Assign(const std::vector<engine::Color>& colours);

}  // namespace colour_symbols
}  // namespace tessera
