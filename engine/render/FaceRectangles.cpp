#include "engine/render/FaceRectangles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace engine {
namespace {

constexpr uint32_t NONE = 0xFFFFFFFFu;
constexpr float OVERLAP = 1.0f / 1024.0f;  // of a face's edge

// An axis as a signed index: 0..2 for +x, +y, +z, 3..5 for -x, -y, -z; -1 when not along one.
int AxisOf(const glm::vec3& v, float length) {
  for (int a = 0; a < 3; ++a) {
    const float c = v[a] / length;
    if (c > 0.9999f) return a;
    if (c < -0.9999f) return a + 3;
  }
  return -1;
}

glm::vec3 AxisVector(int axis) {
  glm::vec3 v(0.0f);
  v[axis % 3] = axis < 3 ? 1.0f : -1.0f;
  return v;
}

struct Quad {
  uint32_t source;  // quad index in the source mesh
  int64_t i, j;     // cell along right and up
};

// Faces in one plane, of one size and frame.
struct Plane {
  glm::vec3 origin;  // first quad's bottom-left corner
  std::vector<Quad> quads;
};

// Which plane a quad lies in: its frame, its edge and its distance along its normal, the last two
// in steps fine enough that rounding noise of neighbouring cubes lands in one step.
using PlaneKey = std::tuple<int, int, int64_t>;

bool IsStandardQuad(const Mesh& m, size_t first) {
  const auto& uv = m.Uvs();
  static constexpr glm::vec2 CORNERS[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (size_t k = 0; k < 4; ++k)
    if (uv[first + k] != CORNERS[k]) return false;
  static constexpr uint32_t TRIANGLES[6] = {0, 1, 2, 0, 2, 3};
  const auto base = static_cast<uint32_t>(first);
  for (size_t k = 0; k < 6; ++k)
    if (m.Indices()[first / 4 * 6 + k] != base + TRIANGLES[k]) return false;
  return true;
}

}  // namespace

FaceRectangles MergeFaceRectangles(const Mesh& faces) {
  FaceRectangles out;
  out.mesh = std::make_shared<Mesh>(faces.Name());
  const auto& positions = faces.Positions();
  const size_t quadCount = positions.size() / 4;
  out.cellOfQuad.assign(quadCount, NONE);
  const bool mergeable = faces.Colors().empty() && faces.Uvs().size() == positions.size() &&
                         positions.size() % 4 == 0 && faces.IndexCount() == quadCount * 6;
  if (!mergeable) {
    // Not quads laid out as faces: the source as it is.
    out.mesh = std::make_shared<Mesh>(faces);
    out.mesh->GroupTrianglesByDirection();
    out.cellOfQuad.clear();
    return out;
  }

  std::map<PlaneKey, Plane> planes;
  std::vector<uint32_t> alone;
  for (uint32_t q = 0; q < quadCount; ++q) {
    const size_t v = static_cast<size_t>(q) * 4;
    if (!IsStandardQuad(faces, v)) {
      alone.push_back(q);
      continue;
    }
    const glm::vec3 p0 = positions[v];
    const glm::vec3 up = positions[v + 1] - p0;
    const glm::vec3 right = positions[v + 3] - p0;
    const float edge = glm::length(right);
    const int r = edge > 0 ? AxisOf(right, edge) : -1;
    const int u = edge > 0 ? AxisOf(up, edge) : -1;
    const glm::vec3 far = positions[v + 2] - (p0 + up + right);
    if (r < 0 || u < 0 || r % 3 == u % 3 || std::fabs(glm::length(up) - edge) > 1e-4f * edge ||
        glm::dot(far, far) > 1e-8f * edge * edge) {
      alone.push_back(q);
      continue;
    }
    const glm::vec3 n = glm::cross(AxisVector(r), AxisVector(u));
    const double step = static_cast<double>(edge) * 1e-3;
    // Planes further out along their normal come first: a camera that sees a direction sees its
    // nearest planes first, so the depth test spares the fragments of those behind.
    const auto key = PlaneKey{r * 6 + u, static_cast<int>(std::lround(edge * 4096.0f)),
                              -std::llround(static_cast<double>(glm::dot(p0, n)) / step)};
    auto [it, added] = planes.try_emplace(key);
    Plane& plane = it->second;
    if (added) plane.origin = p0;
    const glm::vec3 d = (p0 - plane.origin) / edge;
    const float fi = glm::dot(d, AxisVector(r));
    const float fj = glm::dot(d, AxisVector(u));
    const auto i = static_cast<int64_t>(std::lround(fi));
    const auto j = static_cast<int64_t>(std::lround(fj));
    if (std::fabs(fi - static_cast<float>(i)) > 1e-3f ||
        std::fabs(fj - static_cast<float>(j)) > 1e-3f) {
      // Off this plane's grid (cubes of one size not on one lattice): on its own.
      alone.push_back(q);
      continue;
    }
    plane.quads.push_back({q, i, j});
  }

  std::vector<glm::vec3> outPositions;
  std::vector<glm::vec3> outNormals;
  std::vector<glm::vec2> outUvs;
  std::vector<glm::uvec4> outCells;
  std::vector<uint32_t> outIndices;
  uint32_t cells = 0;
  // One rectangle from the corners of four source quads: bottom-left, top-left, top-right and
  // bottom-right. Where it meets rectangles of the same plane at T-junctions, the rasteriser's
  // snapping of the middle vertex can leave a crack of background a pixel wide: towards such
  // neighbours (`reach`: left, right, down, up) it reaches a hair beyond its faces, uvs alike,
  // so they overlap instead. Outer edges stay where the faces' edges were.
  const auto emit = [&](uint32_t bl, uint32_t tl, uint32_t tr, uint32_t br, uint32_t w, uint32_t h,
                        const std::array<bool, 4>& reach) {
    const auto base = static_cast<uint32_t>(outPositions.size());
    const glm::vec3 r = positions[bl * 4u + 3] - positions[bl * 4u];
    const glm::vec3 u = positions[bl * 4u + 1] - positions[bl * 4u];
    const float left = reach[0] ? OVERLAP : 0.0f, right = reach[1] ? OVERLAP : 0.0f;
    const float down = reach[2] ? OVERLAP : 0.0f, up = reach[3] ? OVERLAP : 0.0f;
    const glm::vec3 corner[4] = {
        positions[bl * 4u] - r * left - u * down, positions[tl * 4u + 1] - r * left + u * up,
        positions[tr * 4u + 2] + r * right + u * up, positions[br * 4u + 3] + r * right - u * down};
    const auto fw = static_cast<float>(w), fh = static_cast<float>(h);
    const glm::vec2 uv[4] = {
        {-left, -down}, {-left, fh + up}, {fw + right, fh + up}, {fw + right, -down}};
    const glm::vec3 normal =
        faces.Normals().size() == positions.size() ? faces.Normals()[bl * 4u] : glm::vec3(0, 1, 0);
    const float edge = glm::length(r);
    // Cells facing up or down, in the frame the cube template gives those faces, may show a turned
    // picture.
    uint32_t side = 0;
    if (edge > 0 && AxisOf(r, edge) == 0 && AxisOf(u, edge) == 2) side = 1;
    if (edge > 0 && AxisOf(r, edge) == 0 && AxisOf(u, edge) == 5) side = 2;
    for (int k = 0; k < 4; ++k) {
      outPositions.push_back(corner[k]);
      outNormals.push_back(normal);
      outUvs.push_back(uv[k]);
      outCells.emplace_back(cells, w, h, side);
    }
    for (const uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) outIndices.push_back(base + k);
    cells += w * h;
  };

  std::vector<uint32_t> grid;
  std::vector<uint8_t> taken;
  for (auto& [key, plane] : planes) {
    int64_t i0 = plane.quads.front().i, i1 = i0, j0 = plane.quads.front().j, j1 = j0;
    for (const Quad& q : plane.quads) {
      i0 = std::min(i0, q.i), i1 = std::max(i1, q.i);
      j0 = std::min(j0, q.j), j1 = std::max(j1, q.j);
    }
    const auto width = static_cast<size_t>(i1 - i0 + 1);
    const auto height = static_cast<size_t>(j1 - j0 + 1);
    grid.assign(width * height, NONE);
    taken.assign(width * height, 0);
    for (const Quad& q : plane.quads) {
      uint32_t& at = grid[static_cast<size_t>(q.j - j0) * width + static_cast<size_t>(q.i - i0)];
      if (at != NONE) {
        // Two faces on one spot: the second draws on its own, as before.
        alone.push_back(q.source);
        continue;
      }
      at = q.source;
    }
    const auto free = [&](size_t x, size_t y) {
      const size_t k = y * width + x;
      return grid[k] != NONE && !taken[k];
    };
    const auto filled = [&](int64_t x, int64_t y) {
      return x >= 0 && y >= 0 && static_cast<size_t>(x) < width &&
             static_cast<size_t>(y) < height &&
             grid[static_cast<size_t>(y) * width + static_cast<size_t>(x)] != NONE;
    };
    const auto anyFilled = [&](int64_t x, int64_t y, int64_t dx, int64_t dy, size_t n) {
      for (size_t k = 0; k < n; ++k)
        if (filled(x + dx * static_cast<int64_t>(k), y + dy * static_cast<int64_t>(k))) return true;
      return false;
    };
    for (size_t y = 0; y < height; ++y)
      for (size_t x = 0; x < width; ++x) {
        if (!free(x, y)) continue;
        size_t w = 1;
        while (x + w < width && free(x + w, y)) ++w;
        size_t h = 1;
        for (;;) {
          if (y + h >= height) break;
          bool row = true;
          for (size_t k = 0; k < w && row; ++k) row = free(x + k, y + h);
          if (!row) break;
          ++h;
        }
        const uint32_t first = cells;
        for (size_t b = 0; b < h; ++b)
          for (size_t a = 0; a < w; ++a) {
            const size_t k = (y + b) * width + x + a;
            taken[k] = 1;
            out.cellOfQuad[grid[k]] = first + static_cast<uint32_t>(b * w + a);
          }
        const auto ix = static_cast<int64_t>(x), iy = static_cast<int64_t>(y);
        const auto iw = static_cast<int64_t>(w), ih = static_cast<int64_t>(h);
        const std::array<bool, 4> reach{
            anyFilled(ix - 1, iy, 0, 1, h), anyFilled(ix + iw, iy, 0, 1, h),
            anyFilled(ix, iy - 1, 1, 0, w), anyFilled(ix, iy + ih, 1, 0, w)};
        emit(grid[y * width + x], grid[(y + h - 1) * width + x],
             grid[(y + h - 1) * width + x + w - 1], grid[y * width + x + w - 1],
             static_cast<uint32_t>(w), static_cast<uint32_t>(h), reach);
      }
  }

  // The rest as they were, one cell each.
  for (const uint32_t q : alone) {
    const auto base = static_cast<uint32_t>(outPositions.size());
    const size_t v = static_cast<size_t>(q) * 4;
    for (size_t k = 0; k < 4; ++k) {
      outPositions.push_back(positions[v + k]);
      outNormals.push_back(faces.Normals().size() == positions.size() ? faces.Normals()[v + k]
                                                                      : glm::vec3(0, 1, 0));
      outUvs.push_back(faces.Uvs()[v + k]);
      outCells.emplace_back(cells, 1, 1, 0);
    }
    out.cellOfQuad[q] = cells++;
    // Its own triangles, in case they were not the standard two.
    for (size_t t = static_cast<size_t>(q) * 6; t < static_cast<size_t>(q) * 6 + 6; ++t)
      outIndices.push_back(base + (faces.Indices()[t] - static_cast<uint32_t>(v)) % 4);
  }
  out.mesh->SetPositions(std::move(outPositions));
  out.mesh->SetNormals(std::move(outNormals));
  out.mesh->SetUvs(std::move(outUvs));
  out.mesh->SetIndices(std::move(outIndices));
  out.mesh->SetCells(std::move(outCells), cells);
  out.mesh->GroupTrianglesByDirection();
  return out;
}

}  // namespace engine
