// Triangle mesh data shared by renderers and colliders: vertex attributes, 32-bit indices, cached
// bounds, a version that changes on every edit, and cube/face builders. Does not talk to the GPU.
//
// Winding: a front face winds clockwise as seen from the side it faces (our world is left-handed),
// so for a triangle (a, b, c) cross(b - a, c - a) points out of the front. The cube and face
// builders, TriangleNormal and front-face-only ray tests follow this; a GL renderer, whose
// projected x and y keep the camera's right and up, culls with glFrontFace(GL_CW).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"

namespace engine {

// The six faces of a voxel, named by the direction they face.
enum class CubeFace : uint8_t {
  Top,      // +y
  Bottom,   // -y
  Left,     // -x
  Right,    // +x
  Forward,  // +z
  Back,     // -z
};
inline constexpr int CUBE_FACE_COUNT = 6;
[[nodiscard]] glm::vec3 CubeFaceNormal(CubeFace face);

enum class NormalMode {
  Smooth,  // each vertex gets the average of its triangles' normals, weighted by corner angle
  Flat,    // each triangle its own normal; shared vertices are split only where normals differ
};

class Mesh {
 public:
  Mesh();
  explicit Mesh(std::string name);
  // A copy is a different mesh: it gets its own version.
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh& other);
  Mesh(Mesh&& other) noexcept;
  Mesh& operator=(Mesh&& other) noexcept;
  ~Mesh() = default;

  [[nodiscard]] const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Normals, uvs and colours are either empty or one per position (see Validate).
  [[nodiscard]] const std::vector<glm::vec3>& Positions() const { return positions_; }
  [[nodiscard]] const std::vector<glm::vec3>& Normals() const { return normals_; }
  [[nodiscard]] const std::vector<glm::vec2>& Uvs() const { return uvs_; }
  [[nodiscard]] const std::vector<Color>& Colors() const { return colors_; }
  // Three per triangle.
  [[nodiscard]] const std::vector<uint32_t>& Indices() const { return indices_; }

  // Setting positions also recomputes the bounds.
  void SetPositions(std::vector<glm::vec3> positions);
  void SetNormals(std::vector<glm::vec3> normals);
  void SetUvs(std::vector<glm::vec2> uvs);
  void SetColors(std::vector<Color> colors);
  void SetIndices(std::vector<uint32_t> indices);
  // Removes all geometry (keeps the name).
  void Clear();
  void Reserve(size_t vertexCount, size_t indexCount);

  // Appends the `face` of a cube of edge `size` centred at `center` (4 vertices, 2 triangles,
  // normal and uv 0..1 included; white if the mesh has colours).
  void AppendCubeFace(CubeFace face, const glm::vec3& center = glm::vec3(0.0f), float size = 1.0f);

  [[nodiscard]] size_t VertexCount() const { return positions_.size(); }
  [[nodiscard]] size_t IndexCount() const { return indices_.size(); }
  [[nodiscard]] size_t TriangleCount() const { return indices_.size() / 3; }

  [[nodiscard]] const Bounds& GetBounds() const { return bounds_; }
  void RecalculateBounds();
  // Triangles with an index out of range are skipped.
  void RecalculateNormals(NormalMode mode = NormalMode::Smooth);

  // Changes on every edit, and differs between meshes (one counter for all), so a renderer or
  // collider that remembers (mesh, version) knows when to upload or rebuild.
  [[nodiscard]] uint64_t Version() const { return version_; }

  // Attribute counts match, indices come in threes and stay in range.
  [[nodiscard]] Result<void> Validate() const;

  // --- Triangles by the way they face ---------------------------------------------------
  // An orthographic view sees at most three of the six axis directions, so a renderer that knows
  // where each direction's triangles lie draws only those. Reorders the indices (not the
  // vertices) so that triangles facing +y, -y, -x, +x, +z, -z (CubeFace order) come in that
  // order, then all others; order within a range is kept. Any later edit of positions or indices
  // drops the ranges.
  static constexpr int DIRECTION_RANGE_COUNT = CUBE_FACE_COUNT + 1;  // the last: any other way
  void GroupTrianglesByDirection();
  [[nodiscard]] bool HasDirectionRanges() const { return hasDirectionRanges_; }
  // Range d (a CubeFace, or CUBE_FACE_COUNT for the rest) as [first index, first + count).
  [[nodiscard]] uint32_t DirectionRangeFirst(int d) const {
    return directionStart_[static_cast<size_t>(d)];
  }
  [[nodiscard]] uint32_t DirectionRangeCount(int d) const {
    return directionStart_[static_cast<size_t>(d) + 1] - directionStart_[static_cast<size_t>(d)];
  }

  // --- Cells ------------------------------------------------------------------------------
  // A mesh of rectangles that each stand for a grid of w x h unit faces ("cells") keeps, per
  // vertex, (first cell, w, h, side): the rectangle's uvs run 0..w and 0..h, cell (i, j) of it is
  // number first + j * w + i, and side says which cells show a picture turned by
  // CellPictureMap (1 facing +y, 2 facing -y, 0 none). With cells, paint is one value a cell
  // rather than a vertex. Empty for ordinary meshes.
  [[nodiscard]] const std::vector<glm::uvec4>& CellRects() const { return cellRects_; }
  [[nodiscard]] size_t CellCount() const { return cellCount_; }
  void SetCells(std::vector<glm::uvec4> rects, size_t cellCount);
  // Where a point (x, y) of a cell of side `side` (1 or 2) reads its picture:
  // (dot(u, (x, y, 1)), dot(v, (x, y, 1))). Identity until set; changing it moves neither
  // Version() nor PaintVersion(): a renderer reads it at each draw.
  struct CellPictureMap {
    glm::vec3 u{1, 0, 0};
    glm::vec3 v{0, 1, 0};
    bool operator==(const CellPictureMap&) const = default;
  };
  [[nodiscard]] const CellPictureMap& PictureMap(int side) const {
    return pictureMaps_[side == 2 ? 1 : 0];
  }
  // False when it was so already.
  bool SetPictureMap(int side, const CellPictureMap& map);

  // --- Paint ------------------------------------------------------------------------------
  // Per-vertex (or, with cells, per-cell) RGBA8 (r in the low byte): alpha 255 draws the vertex's
  // triangles in that colour, lit, without the material's texture; alpha 0 leaves them to the
  // material. Empty until first set. Paint changes do not move Version(): a renderer updates the
  // changed vertices in place (PaintChangesSince) rather than the whole mesh.
  [[nodiscard]] const std::vector<uint32_t>& Paint() const { return paint_; }
  // Paints vertices (cells) [first, first + count), clipped to the mesh; a transparent colour
  // unpaints.
  void SetPaint(size_t first, size_t count, const Color& color);
  // The same for many vertices (cells) at once, in any order: one change, spanning them all,
  // however scattered they are (a restored group paints tens of thousands of faces).
  void SetPaint(std::span<const uint32_t> slots, const Color& color);
  void ClearPaint();
  [[nodiscard]] uint64_t PaintVersion() const { return paintVersion_; }
  // The vertex ranges [first, first + count) painted after `version`, merged where they touch;
  // false when the record no longer reaches back that far (take the whole of Paint()).
  bool PaintChangesSince(uint64_t version, std::vector<std::pair<uint32_t, uint32_t>>& out) const;
  static constexpr size_t PAINT_CHANGES_KEPT = 256;

 private:
  void Touch();
  // Paint of [first, first + count) changed: a new paint version and its record.
  void RecordPaintChange(size_t first, size_t count);
  [[nodiscard]] size_t PaintSlots() const {
    return cellCount_ > 0 ? cellCount_ : positions_.size();
  }
  void DropDirectionRanges() { hasDirectionRanges_ = false; }
  struct PaintChange {
    uint64_t version;
    uint32_t first, count;
  };

  std::string name_;
  std::vector<glm::vec3> positions_;
  std::vector<glm::vec3> normals_;
  std::vector<glm::vec2> uvs_;
  std::vector<Color> colors_;
  std::vector<uint32_t> indices_;
  Bounds bounds_;
  uint64_t version_ = 0;
  std::array<uint32_t, DIRECTION_RANGE_COUNT + 1> directionStart_{};
  bool hasDirectionRanges_ = false;
  std::vector<glm::uvec4> cellRects_;
  size_t cellCount_ = 0;
  std::array<CellPictureMap, 2> pictureMaps_{};
  std::vector<uint32_t> paint_;
  uint64_t paintVersion_ = 0;
  // Oldest first; at most PAINT_CHANGES_KEPT. Versions of changes older than the first are lost.
  std::vector<PaintChange> paintChanges_;
  uint64_t paintForgottenBefore_ = 0;  // changes up to this version are no longer listed
};

// A cube of edge 1 centred at the origin: 24 vertices (4 per face), outward normals, uv 0..1 on
// each face, in CubeFace order. The face seen from outside has u to the right and v up, where
// "up" is +y on the side faces, +z on top and -z underneath.
[[nodiscard]] std::shared_ptr<Mesh> MakeCubeMesh();
// One face of that cube, alone: a unit quad 0.5 from the origin, facing `face`.
[[nodiscard]] std::shared_ptr<Mesh> MakeCubeFaceMesh(CubeFace face);

}  // namespace engine
