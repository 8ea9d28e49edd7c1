// FaceRectangles: merges the unit quads of a mesh of cube faces that lie side by side in one
// plane into rectangles (greedy, row by row), so that a model draws a fraction of the vertices
// and triangles it would face by face. Each rectangle remembers the grid of faces it covers as
// cells (Mesh::SetCells): its uvs run 0..w and 0..h, so a shader that takes the fraction of the
// uv draws every face's own picture, and paint goes per cell. Towards a neighbour in its plane a
// rectangle reaches a hair (a 1024th of a face) beyond its faces, so that the T-junctions where
// they meet leave no crack.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Mesh;

struct FaceRectangles {
  std::shared_ptr<Mesh> mesh;
  // For quad q of the source (its vertices 4q..4q+3), the cell that now draws it.
  std::vector<uint32_t> cellOfQuad;
};

// `faces` holds quads of four vertices in a row, each laid out as Mesh::AppendCubeFace lays a
// face (uvs (0,0), (0,1), (1,1), (1,0), two triangles 0-1-2 and 0-2-3), placed by any matrix
// that keeps them square. Quads that are not so, and meshes with vertex colours, stay as they
// are, each one cell. The result's triangles are grouped by direction.
[[nodiscard]] FaceRectangles MergeFaceRectangles(const Mesh& faces);

}  // namespace engine
