/*
 * Holds a mesh's vertex arrays, triangles and paint, and rebuilds bounds, normals and triangle
 * order from them. Geometry changes and recolouring take their version stamps from one counter but
 * keep them apart: paint also has a short change log, from which PaintChangesSince tells a reader
 * which slots to fetch again. New positions or indices drop the direction ranges, so
 * GroupTrianglesByDirection belongs after building and after RecalculateNormals. The setters do
 * not compare array sizes; Validate does that once a mesh is assembled.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Shared by all meshes, so a stamp given to one never turns up on another. Relaxed ordering is
// enough, because the number orders no other memory access.
std::atomic<uint64_t> g_nextVersion{1};

struct FaceFrame {
  glm::vec3 normal;
  glm::vec3 right;  // u grows this way, seen from outside
  glm::vec3 up;     // v grows this way
};

// right = cross(normal, up): what a viewer facing the face sees as right in a left-handed world.
FaceFrame Frame(CubeFace face) {
  switch (face) {
    case CubeFace::Top:
      return {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    case CubeFace::Bottom:
      return {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}};
    case CubeFace::Left:
      return {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    case CubeFace::Right:
      return {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    case CubeFace::Forward:
      return {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}};
    case CubeFace::Back:
      // Back uses the final return, so a value outside the enum still yields a usable frame.
      break;
  }
  return {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}};
}

glm::vec3 NormalizedOrUp(const glm::vec3& v) {
  const float len2 = glm::dot(v, v);
  // A vertex of degenerate triangles only: up is a harmless choice, NaN is not.
  return len2 > 0.0f ? v / std::sqrt(len2) : glm::vec3(0, 1, 0);
}

}  // namespace

glm::vec3 CubeFaceNormal(CubeFace face) {
  return Frame(face).normal;
}

Mesh::Mesh() {
  Touch();
}
Mesh::Mesh(std::string name) : name_(std::move(name)) {
  Touch();
}

Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      positions_(other.positions_),
      normals_(other.normals_),
      uvs_(other.uvs_),
      colors_(other.colors_),
      indices_(other.indices_),
      bounds_(other.bounds_),
      directionStart_(other.directionStart_),
      hasDirectionRanges_(other.hasDirectionRanges_),
      cellRects_(other.cellRects_),
      cellCount_(other.cellCount_),
      pictureMaps_(other.pictureMaps_),
      paint_(other.paint_) {
  Touch();
}

Mesh& Mesh::operator=(const Mesh& other) {
  if (this != &other) {
    // Copying into a temporary first leaves this mesh as it was if an allocation throws.
    Mesh copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Mesh::Mesh(Mesh&& other) noexcept
    : name_(std::move(other.name_)),
      positions_(std::move(other.positions_)),
      normals_(std::move(other.normals_)),
      uvs_(std::move(other.uvs_)),
      colors_(std::move(other.colors_)),
      indices_(std::move(other.indices_)),
      bounds_(other.bounds_),
      directionStart_(other.directionStart_),
      hasDirectionRanges_(other.hasDirectionRanges_),
      cellRects_(std::move(other.cellRects_)),
      cellCount_(other.cellCount_),
      pictureMaps_(other.pictureMaps_),
      paint_(std::move(other.paint_)) {
  Touch();
  // Moving leaves plain values such as the bounds and cell count behind; clearing makes the source
  // a consistent empty mesh.
  other.Clear();
}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
  if (this != &other) {
    name_ = std::move(other.name_);
    positions_ = std::move(other.positions_);
    normals_ = std::move(other.normals_);
    uvs_ = std::move(other.uvs_);
    colors_ = std::move(other.colors_);
    indices_ = std::move(other.indices_);
    bounds_ = other.bounds_;
    directionStart_ = other.directionStart_;
    hasDirectionRanges_ = other.hasDirectionRanges_;
    cellRects_ = std::move(other.cellRects_);
    cellCount_ = other.cellCount_;
    pictureMaps_ = other.pictureMaps_;
    paint_ = std::move(other.paint_);
    paintChanges_.clear();
    Touch();
    other.Clear();
  }
  return *this;
}

void Mesh::Touch() {
  version_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
}

void Mesh::SetPositions(std::vector<glm::vec3> positions) {
  positions_ = std::move(positions);
  DropDirectionRanges();
  // Without cells there is one slot per vertex, and added vertices start unpainted. With cells the
  // slot count does not depend on the vertices.
  if (!paint_.empty()) paint_.resize(PaintSlots(), 0);
  RecalculateBounds();  // touches
}
void Mesh::SetNormals(std::vector<glm::vec3> normals) {
  normals_ = std::move(normals);
  Touch();
}
void Mesh::SetUvs(std::vector<glm::vec2> uvs) {
  uvs_ = std::move(uvs);
  Touch();
}
void Mesh::SetColors(std::vector<Color> colors) {
  colors_ = std::move(colors);
  Touch();
}
void Mesh::SetIndices(std::vector<uint32_t> indices) {
  indices_ = std::move(indices);
  DropDirectionRanges();
  Touch();
}

void Mesh::Clear() {
  positions_.clear();
  normals_.clear();
  uvs_.clear();
  colors_.clear();
  indices_.clear();
  bounds_ = {};
  DropDirectionRanges();
  cellRects_.clear();
  cellCount_ = 0;
  paint_.clear();
  paintChanges_.clear();
  Touch();
}

// New cells change what a paint slot stands for, so old paint is erased instead of remapped.
// Moving paintForgottenBefore_ up to the new version makes PaintChangesSince answer false to
// callers with an older one, who then have to read all slots again.
void Mesh::SetCells(std::vector<glm::uvec4> rects, size_t cellCount) {
  cellRects_ = std::move(rects);
  // Without rectangles the count is forced to 0, which puts paint back to one slot per vertex.
  cellCount_ = cellRects_.empty() ? 0 : cellCount;
  if (!paint_.empty()) paint_.assign(PaintSlots(), 0);
  paintChanges_.clear();
  paintVersion_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
  paintForgottenBefore_ = paintVersion_;
  Touch();
}

// Side 2 has a map of its own and all other values share the first. No version is stamped here, so
// the return value is the caller's sign that something changed.
bool Mesh::SetPictureMap(int side, const CellPictureMap& map) {
  CellPictureMap& at = pictureMaps_[side == 2 ? 1 : 0];
  if (at == map) return false;
  at = map;
  return true;
}

void Mesh::Reserve(size_t vertexCount, size_t indexCount) {
  positions_.reserve(vertexCount);
  normals_.reserve(vertexCount);
  uvs_.reserve(vertexCount);
  indices_.reserve(indexCount);
  if (!colors_.empty()) colors_.reserve(vertexCount);
}

// The centre is that of the cube, not of the face: Top at the origin with size 1 spans (-0.5, 0.5,
// -0.5) to (0.5, 0.5, 0.5). Each face brings its own four vertices, so neighbouring faces share
// none.
void Mesh::AppendCubeFace(CubeFace face, const glm::vec3& center, float size) {
  const FaceFrame f = Frame(face);
  const float h = size * 0.5f;
  const glm::vec3 c = center + f.normal * h;
  const glm::vec3 r = f.right * h;
  const glm::vec3 u = f.up * h;
  // Filling attributes the mesh lacks keeps the counts matched (a mesh built by appends
  // always has normals and uvs).
  normals_.resize(positions_.size(), glm::vec3(0, 1, 0));
  uvs_.resize(positions_.size(), glm::vec2(0.0f));
  // Taken before the corners are added: a second face gets base 4 and the indices 4, 5, 6, 4, 6,
  // 7.
  const auto base = static_cast<uint32_t>(positions_.size());
  const glm::vec3 corners[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
  const glm::vec2 cornerUvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    // The first corner starts the bounds as a point; growing the default bounds instead would pull
    // in a place the mesh does not touch.
    if (positions_.empty()) {
      bounds_ = Bounds{corners[i], glm::vec3(0.0f)};
    } else {
      bounds_.Encapsulate(corners[i]);
    }
    positions_.push_back(corners[i]);
    normals_.push_back(f.normal);
    uvs_.push_back(cornerUvs[i]);
  }
  if (!colors_.empty()) colors_.resize(positions_.size(), Color::White());
  // With cells, paint is counted per cell, so new vertices add no slots.
  if (!paint_.empty() && cellCount_ == 0) paint_.resize(positions_.size(), 0);
  DropDirectionRanges();
  // Bottom-left, top-left, top-right and bottom-left, top-right, bottom-right: clockwise from
  // outside, so cross(b - a, c - a) is the outward normal.
  for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
  Touch();
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = {};
  } else {
    glm::vec3 lo = positions_.front();
    glm::vec3 hi = lo;
    for (const glm::vec3& p : positions_) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
  }
  Touch();
}

// Smooth keeps the vertex count, while flat may append vertices and redirect indices to them. Both
// skip triangles with an index out of range, and vertices that no usable triangle reaches get the
// up normal.
void Mesh::RecalculateNormals(NormalMode mode) {
  const size_t count = positions_.size();
  const auto valid = [count](uint32_t i) { return i < count; };
  if (mode == NormalMode::Smooth) {
    // Each face counts by its angle at the vertex, so the result does not depend on how a
    // surface happens to be split into triangles.
    std::vector<glm::vec3> sums(count, glm::vec3(0.0f));
    // Adding to t instead of subtracting from the size avoids unsigned wrap on an empty list, and
    // ignores an incomplete last triangle.
    for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
      const uint32_t corner[3] = {indices_[t], indices_[t + 1], indices_[t + 2]};
      if (!valid(corner[0]) || !valid(corner[1]) || !valid(corner[2])) continue;
      const glm::vec3 p[3] = {positions_[corner[0]], positions_[corner[1]], positions_[corner[2]]};
      const glm::vec3 raw = glm::cross(p[1] - p[0], p[2] - p[0]);
      const float len2 = glm::dot(raw, raw);
      // The negated test also rejects NaN, which would otherwise spread into the sums of all three
      // corners.
      if (!(len2 > 0.0f)) continue;
      const glm::vec3 n = raw / std::sqrt(len2);
      for (int k = 0; k < 3; ++k) {
        const glm::vec3 e1 = p[(k + 1) % 3] - p[k];
        const glm::vec3 e2 = p[(k + 2) % 3] - p[k];
        // atan2 needs neither unit edges nor the clamping that acos would. A square corner cut
        // into two 45 degree parts adds up to the same weight as one uncut 90 degree corner.
        const float angle = std::atan2(glm::length(glm::cross(e1, e2)), glm::dot(e1, e2));
        sums[corner[k]] += n * angle;
      }
    }
    for (glm::vec3& s : sums) s = NormalizedOrUp(s);
    normals_ = std::move(sums);
    Touch();
    return;
  }

  // Flat: a vertex keeps its index for the first face normal it meets; a corner whose face turns
  // another way gets a copy of the vertex. Coplanar neighbours (the two halves of a quad) share.
  constexpr uint32_t NONE = std::numeric_limits<uint32_t>::max();
  // Optional arrays that do not match the vertex count are left alone, as reading them by vertex
  // index could run past their end.
  const bool hasUvs = uvs_.size() == count;
  const bool hasColors = colors_.size() == count;
  normals_.assign(count, glm::vec3(0, 1, 0));
  std::vector<uint8_t> assigned(count, 0);
  // Links each vertex to its next copy, so all versions of one original form a chain ending in
  // NONE.
  std::vector<uint32_t> nextCopy(count, NONE);
  for (size_t t = 0; t + 2 < indices_.size(); t += 3) {
    const uint32_t i0 = indices_[t], i1 = indices_[t + 1], i2 = indices_[t + 2];
    if (!valid(i0) || !valid(i1) || !valid(i2)) continue;
    const glm::vec3 raw =
        glm::cross(positions_[i1] - positions_[i0], positions_[i2] - positions_[i0]);
    const glm::vec3 n = NormalizedOrUp(raw);
    for (size_t k = 0; k < 3; ++k) {
      const uint32_t original = indices_[t + k];
      if (!assigned[original]) {
        assigned[original] = 1;
        normals_[original] = n;
        continue;
      }
      uint32_t at = original;
      uint32_t found = NONE;
      // Searches the chain for a version already facing this way. A cube built on 8 shared corners
      // ends with 24 vertices: at each corner one face keeps the original and the two others add a
      // copy.
      for (;;) {
        // The tolerance is about a quarter of a degree, enough to absorb rounding between coplanar
        // triangles.
        if (glm::dot(normals_[at], n) > 1.0f - 1e-5f) {
          found = at;
          break;
        }
        // Stops with at on the last link, where the new copy is attached below.
        if (nextCopy[at] == NONE) break;
        at = nextCopy[at];
      }
      if (found == NONE) {
        found = static_cast<uint32_t>(positions_.size());
        positions_.push_back(positions_[original]);
        normals_.push_back(n);
        if (hasUvs) uvs_.push_back(uvs_[original]);
        if (hasColors) colors_.push_back(colors_[original]);
        // Positions have already grown by one, so an array that was in step is now exactly one
        // short. Paint per cell needs no new slot, because the copy still shows the same cells.
        if (cellCount_ == 0 && paint_.size() + 1 == positions_.size())
          paint_.push_back(paint_[original]);
        if (cellRects_.size() + 1 == positions_.size()) cellRects_.push_back(cellRects_[original]);
        assigned.push_back(1);
        // Keeps the chain array as long as the positions, since a later search may step onto this
        // copy.
        nextCopy.push_back(NONE);
        nextCopy[at] = found;
      }
      indices_[t + k] = found;
    }
  }
  DropDirectionRanges();
  Touch();
}

// Reports the first mismatch found. An empty attribute array counts as absent and passes.
Result<void> Mesh::Validate() const {
  const size_t count = positions_.size();
  const auto prefix = [this] { return "mesh '" + name_ + "': "; };
  if (!normals_.empty() && normals_.size() != count) {
    return MakeError(prefix() + std::to_string(normals_.size()) + " normals for " +
                     std::to_string(count) + " vertices");
  }
  if (!uvs_.empty() && uvs_.size() != count) {
    return MakeError(prefix() + std::to_string(uvs_.size()) + " uvs for " + std::to_string(count) +
                     " vertices");
  }
  if (!colors_.empty() && colors_.size() != count) {
    return MakeError(prefix() + std::to_string(colors_.size()) + " colours for " +
                     std::to_string(count) + " vertices");
  }
  if (!cellRects_.empty() && cellRects_.size() != count) {
    return MakeError(prefix() + std::to_string(cellRects_.size()) + " cell rectangles for " +
                     std::to_string(count) + " vertices");
  }
  // x is the first cell and y times z the number covered: x 10 with 4 by 3 takes cells 10 to 21
  // and needs a count of at least 22. The 64-bit sum cannot wrap, so huge values are caught too.
  for (const glm::uvec4& r : cellRects_)
    if (static_cast<uint64_t>(r.x) + static_cast<uint64_t>(r.y) * r.z > cellCount_)
      return MakeError(prefix() + "a cell rectangle reaches past the last of " +
                       std::to_string(cellCount_) + " cells");
  if (!paint_.empty() && paint_.size() != PaintSlots()) {
    return MakeError(prefix() + std::to_string(paint_.size()) + " paint values for " +
                     std::to_string(PaintSlots()) + (cellCount_ > 0 ? " cells" : " vertices"));
  }
  if (indices_.size() % 3 != 0) {
    return MakeError(prefix() + std::to_string(indices_.size()) +
                     " indices is not a whole number of triangles");
  }
  for (size_t i = 0; i < indices_.size(); ++i) {
    if (indices_[i] >= count) {
      return MakeError(prefix() + "index " + std::to_string(indices_[i]) + " at " +
                       std::to_string(i) + " is past the last of " + std::to_string(count) +
                       " vertices");
    }
  }
  return {};
}

// A stable counting sort: classify and count the triangles, turn the counts into start offsets,
// then place each triangle in its range. Whole triangles move with their corner order intact, so
// the winding is kept, and vertices are not touched.
void Mesh::GroupTrianglesByDirection() {
  const size_t triangles = indices_.size() / 3;
  // Everything starts in the range after the cube faces, where slanted, degenerate and
  // out-of-range triangles remain.
  std::vector<uint8_t> direction(triangles, static_cast<uint8_t>(CUBE_FACE_COUNT));
  std::array<uint32_t, DIRECTION_RANGE_COUNT> counts{};
  const size_t n = positions_.size();
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t* c = &indices_[t * 3];
    if (c[0] < n && c[1] < n && c[2] < n) {
      const glm::vec3 raw =
          glm::cross(positions_[c[1]] - positions_[c[0]], positions_[c[2]] - positions_[c[0]]);
      const float len = glm::length(raw);
      if (len > 0.0f) {
        const glm::vec3 d = raw / len;
        // The limit allows a tilt of about 0.8 degrees. Face normals are at least 90 degrees
        // apart, so at most one can match.
        for (int f = 0; f < CUBE_FACE_COUNT; ++f)
          if (glm::dot(d, Frame(static_cast<CubeFace>(f)).normal) > 0.9999f) {
            direction[t] = static_cast<uint8_t>(f);
            break;
          }
      }
    }
    ++counts[direction[t]];
  }
  directionStart_[0] = 0;
  // Offsets count indices, not triangles: if the first three ranges hold 2, 0 and 1 triangles, the
  // starts run 0, 6, 6, 9. An empty range has equal start and end.
  for (int d = 0; d < DIRECTION_RANGE_COUNT; ++d)
    directionStart_[static_cast<size_t>(d) + 1] =
        directionStart_[static_cast<size_t>(d)] + counts[static_cast<size_t>(d)] * 3;
  // Separate write positions, because they advance while the starts must stay.
  std::array<uint32_t, DIRECTION_RANGE_COUNT> at{};
  for (int d = 0; d < DIRECTION_RANGE_COUNT; ++d)
    at[static_cast<size_t>(d)] = directionStart_[static_cast<size_t>(d)];
  std::vector<uint32_t> sorted(triangles * 3);
  for (size_t t = 0; t < triangles; ++t) {
    uint32_t& w = at[direction[t]];
    sorted[w] = indices_[t * 3];
    sorted[w + 1] = indices_[t * 3 + 1];
    sorted[w + 2] = indices_[t * 3 + 2];
    w += 3;
  }
  // A stray index past the last whole triangle stays at the end, in the last range's tail.
  for (size_t i = triangles * 3; i < indices_.size(); ++i) sorted.push_back(indices_[i]);
  directionStart_[DIRECTION_RANGE_COUNT] = static_cast<uint32_t>(sorted.size());
  indices_ = std::move(sorted);
  Touch();
  hasDirectionRanges_ = true;
}

namespace {
// RGBA8 with r in the low byte; anything transparent is no paint.
uint32_t PaintValue(const Color& color) {
  const auto rgba = ToRGBA8(color);
  // Bytes 255, 0, 0, 255 become 0xFF0000FF. Partly transparent colours are stored opaque, so black
  // paint stays distinct from 0, which means unpainted.
  return rgba[3] == 0 ? 0u
                      : static_cast<uint32_t>(rgba[0]) | static_cast<uint32_t>(rgba[1]) << 8 |
                            static_cast<uint32_t>(rgba[2]) << 16 | 0xFF000000u;
}
}  // namespace

void Mesh::SetPaint(size_t first, size_t count, const Color& color) {
  const size_t n = PaintSlots();
  if (first >= n || count == 0) return;
  // Subtracting is sound because first is below n, whereas first + count could wrap for a huge
  // count.
  count = std::min(count, n - first);
  const uint32_t value = PaintValue(color);
  if (paint_.empty()) {
    // Erasing on a mesh without paint allocates nothing and leaves the paint version alone.
    if (value == 0) return;
    paint_.assign(n, 0);
  }
  std::fill(paint_.begin() + static_cast<std::ptrdiff_t>(first),
            paint_.begin() + static_cast<std::ptrdiff_t>(first + count), value);
  RecordPaintChange(first, count);
}

void Mesh::RecordPaintChange(size_t first, size_t count) {
  paintVersion_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
  // A drag paints neighbour after neighbour: one record while the ranges touch.
  if (!paintChanges_.empty()) {
    PaintChange& last = paintChanges_.back();
    const uint64_t lastEnd = static_cast<uint64_t>(last.first) + last.count;
    // Ranges that merely touch also merge: slots 4 and 5 followed by slot 6 become first 4, count
    // 3. The merged record takes the new version, so a reader may fetch some slots twice but
    // misses none.
    if (first <= lastEnd && first + count >= last.first) {
      const uint64_t lo = std::min<uint64_t>(last.first, first);
      const uint64_t hi = std::max<uint64_t>(lastEnd, first + count);
      last = {paintVersion_, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi - lo)};
      return;
    }
  }
  // A full log gives up its oldest record, and that record's version becomes the limit. A reader
  // who has seen exactly that version lost nothing; an older one has to read everything.
  if (paintChanges_.size() >= PAINT_CHANGES_KEPT) {
    paintForgottenBefore_ = paintChanges_.front().version;
    paintChanges_.erase(paintChanges_.begin());
  }
  paintChanges_.push_back(
      {paintVersion_, static_cast<uint32_t>(first), static_cast<uint32_t>(count)});
}

// Paints scattered slots but logs one range from the lowest to the highest: slots 3 and 9 give
// first 3, count 7. The slots between are reported although unchanged, which keeps the log short.
// Slots out of range are ignored.
void Mesh::SetPaint(std::span<const uint32_t> slots, const Color& color) {
  const size_t n = PaintSlots();
  uint32_t lo = UINT32_MAX;
  uint32_t hi = 0;
  for (const uint32_t s : slots)
    if (s < n) {
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
  // The starting values cross only when no slot was in range.
  if (lo > hi) return;
  const uint32_t value = PaintValue(color);
  if (paint_.empty()) {
    if (value == 0) return;
    paint_.assign(n, 0);
  }
  for (const uint32_t s : slots)
    if (s < n) paint_[s] = value;
  RecordPaintChange(lo, static_cast<size_t>(hi) - lo + 1);
}

// Keeps the array and zeroes it. One raised limit replaces the log, since every slot may have
// changed.
void Mesh::ClearPaint() {
  if (paint_.empty()) return;
  std::fill(paint_.begin(), paint_.end(), 0u);
  paintVersion_ = g_nextVersion.fetch_add(1, std::memory_order_relaxed);
  paintChanges_.clear();
  paintForgottenBefore_ = paintVersion_;
}

// False means the log no longer reaches back to the caller's version and all slots must be read
// again. True with an empty list means nothing was painted since.
bool Mesh::PaintChangesSince(uint64_t version,
                             std::vector<std::pair<uint32_t, uint32_t>>& out) const {
  out.clear();
  if (version < paintForgottenBefore_) return false;
  // Merged records carry the version of their latest part, so the scan from the back stops at
  // the first record the caller has already seen.
  size_t from = paintChanges_.size();
  while (from > 0 && paintChanges_[from - 1].version > version) --from;
  for (size_t i = from; i < paintChanges_.size(); ++i)
    out.emplace_back(paintChanges_[i].first, paintChanges_[i].count);
  // Records come in order of time and may overlap; sorted by first slot, one pass can join them.
  // (8,2), (2,3), (4,4) sort to (2,3), (4,4), (8,2) and merge into (2,8).
  std::sort(out.begin(), out.end());
  // Merged ranges are written over the front of the same list; w never passes i, so no unread
  // range is lost.
  size_t w = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    if (w > 0 && out[i].first <= out[w - 1].first + out[w - 1].second) {
      const uint32_t end =
          std::max(out[w - 1].first + out[w - 1].second, out[i].first + out[i].second);
      out[w - 1].second = end - out[w - 1].first;
    } else {
      out[w++] = out[i];
    }
  }
  out.resize(w);
  return true;
}

std::shared_ptr<Mesh> MakeCubeMesh() {
  auto mesh = std::make_shared<Mesh>("Cube");
  // Six faces of 4 vertices and 6 indices each, because corners shared between faces could not
  // hold separate normals and uvs.
  mesh->Reserve(24, 36);
  for (int f = 0; f < CUBE_FACE_COUNT; ++f) mesh->AppendCubeFace(static_cast<CubeFace>(f));
  return mesh;
}

std::shared_ptr<Mesh> MakeCubeFaceMesh(CubeFace face) {
  auto mesh = std::make_shared<Mesh>("CubeFace");
  mesh->Reserve(4, 6);
  // Uses the same default placement as MakeCubeMesh, so the quad coincides with that face of the
  // cube.
  mesh->AppendCubeFace(face);
  return mesh;
}

}  // namespace engine
