#include "voxelizer/CubePositionIndex.h"

#include <cmath>

#include "engine/math/Vector.h"

namespace voxelizer {
namespace {
// Points closer than this are equal (sqrt of the engine's 1e-10 squared tolerance), plus room for
// rounding in the cell arithmetic.
constexpr float MATCH_RADIUS = 1.5e-5f;
}  // namespace

CubePositionIndex::CubePositionIndex(float cellSize) { Reset(cellSize); }

void CubePositionIndex::Clear() {
  count_ = 0;
  centers_.clear();
  cells_.clear();
}

void CubePositionIndex::Reset(float cellSize) {
  Clear();
  cellSize_ = std::isfinite(cellSize) && cellSize > 4 * MATCH_RADIUS ? cellSize : 4 * MATCH_RADIUS;
}

glm::ivec3 CubePositionIndex::CellOf(const glm::vec3& p) const {
  return glm::ivec3(glm::floor(p / cellSize_));
}

uint64_t CubePositionIndex::KeyOf(const glm::ivec3& c) {
  // 21 bits per axis is ±1 million cells, far beyond any model.
  const auto part = [](int v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1fffffu); };
  return part(c.x) | (part(c.y) << 21) | (part(c.z) << 42);
}

void CubePositionIndex::Insert(const glm::vec3& center) {
  cells_[KeyOf(CellOf(center))].push_back(static_cast<uint32_t>(count_));
  centers_.push_back(center);
  ++count_;
}

int64_t CubePositionIndex::FindFirst(const glm::vec3& point) const {
  // An equal centre lies within MATCH_RADIUS, so it sits in one of the cells that the small box
  // around the point touches (at most two per axis).
  const glm::ivec3 lo = CellOf(point - glm::vec3(MATCH_RADIUS));
  const glm::ivec3 hi = CellOf(point + glm::vec3(MATCH_RADIUS));
  int64_t best = -1;
  for (int x = lo.x; x <= hi.x; ++x)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int z = lo.z; z <= hi.z; ++z) {
        const auto it = cells_.find(KeyOf({x, y, z}));
        if (it == cells_.end()) continue;
        for (const uint32_t i : it->second) {
          if (best >= 0 && i >= best) break;  // lists grow in insertion order
          if (engine::ApproxEqual(centers_[i], point)) {
            best = i;
            break;
          }
        }
      }
  return best;
}

}  // namespace voxelizer
