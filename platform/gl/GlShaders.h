// The renderer's shaders, written once in the common subset of GLSL 3.30 core and GLSL ES 3.00
// (only the version line and precision differ), and the compile/link helpers. Does not hold GL
// state beyond the programs it returns.
#pragma once

#include <string>

#include "engine/base/Result.h"

namespace platform::gl {

// Vertex attribute locations shared by the mesh programs and the renderer's vertex arrays.
inline constexpr unsigned ATTR_POSITION = 0;
inline constexpr unsigned ATTR_UV = 1;
inline constexpr unsigned ATTR_COLOR = 2;
inline constexpr unsigned ATTR_WORLD0 = 3;  // per instance: four columns of the world matrix
inline constexpr unsigned ATTR_TINT = 7;    // per instance: "_Color"
inline constexpr unsigned ATTR_PAINT = 8;   // per vertex, from its own buffer: Mesh::Paint()
inline constexpr unsigned ATTR_CELL = 9;    // per vertex, integers: Mesh::CellRects()
// Cell paint lives in a texture this many texels wide, cell k at (k % width, k / width).
inline constexpr unsigned CELL_PAINT_WIDTH = 1024;

// UI vertex attributes.
inline constexpr unsigned UI_ATTR_POSITION = 0;
inline constexpr unsigned UI_ATTR_UV = 1;
inline constexpr unsigned UI_ATTR_LOCAL = 2;
inline constexpr unsigned UI_ATTR_SIZE = 3;
inline constexpr unsigned UI_ATTR_COLOR = 4;
inline constexpr unsigned UI_ATTR_PARAMS = 5;

// Cells: the lean program for meshes of cell rectangles drawn by direction.
enum class ShaderProgram { Mesh, Cells, Particle, Ui };

// The source of one stage for the given dialect.
[[nodiscard]] std::string ShaderSource(ShaderProgram program, bool fragment, bool es);

// Compiles and links; the error names the program and carries the driver's log.
[[nodiscard]] engine::Result<unsigned> BuildProgram(ShaderProgram program, bool es);

}  // namespace platform::gl
