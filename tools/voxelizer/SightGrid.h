// SightGrid: a box of cells, a byte each, that knows which cells hold a cube, which empty cells
// are joined to the outside, and whether a cube's face can be seen along one of the game
// camera's view directions. Shared by the scanning tool and the direct grid build (GridModel),
// so that both drop and order faces the same way. Knows nothing of scene objects.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace voxelizer {

class SightGrid {
 public:
  static constexpr uint8_t FILLED = 1;
  static constexpr uint8_t OUTSIDE = 2;

  glm::ivec3 lo{0};
  glm::ivec3 size{0};
  std::vector<uint8_t> cells;

  [[nodiscard]] bool Contains(const glm::ivec3& c) const {
    return !glm::any(glm::lessThan(c, lo)) && !glm::any(glm::greaterThanEqual(c, lo + size));
  }
  [[nodiscard]] size_t Index(const glm::ivec3& c) const {
    const glm::ivec3 d = c - lo;
    return (static_cast<size_t>(d.z) * static_cast<size_t>(size.y) + static_cast<size_t>(d.y)) *
               static_cast<size_t>(size.x) +
           static_cast<size_t>(d.x);
  }
  [[nodiscard]] bool Filled(const glm::ivec3& c) const {
    return Contains(c) && (cells[Index(c)] & FILLED);
  }
  [[nodiscard]] bool Outside(const glm::ivec3& c) const {
    return Contains(c) && (cells[Index(c)] & OUTSIDE);
  }
  void SetFilled(const glm::ivec3& c, bool filled) {
    if (!Contains(c)) return;
    uint8_t& v = cells[Index(c)];
    v = filled ? static_cast<uint8_t>(v | FILLED) : static_cast<uint8_t>(v & ~FILLED);
  }

  // An empty box from lo, size cells a side each way.
  void Reset(const glm::ivec3& from, const glm::ivec3& extent);
  // Marks the empty cells joined to the outside face to face: from the box's outer layer when
  // that is empty (as it is a cell wider than the cubes), else from its first corner.
  void FloodOutside();
  // Whether the face of the cube in `cell` toward `face` (an axis direction) can be seen along
  // one of the camera's view directions.
  [[nodiscard]] bool FaceSeen(const glm::ivec3& cell, const glm::vec3& face) const;

  // Where the camera can look from.
  static const std::vector<glm::vec3>& ViewDirections();

 private:
  // A sight line toward the viewer, walked cell by cell until it leaves the grid: the same
  // steps from every cell.
  static constexpr size_t MAX_SIGHT_STEPS = 4096;
  static constexpr size_t NOT_BLOCKED = static_cast<size_t>(-1);
  // How many steps either side of the last walk's stop are looked at first.
  static constexpr size_t NEAR_BLOCK = 8;
  struct SightWalk {
    glm::ivec3 step{0};
    // The grid index after each step, from the start's, and which step is the k-th along each
    // axis (where the walk leaves the grid on that axis).
    std::vector<int32_t> offsets;
    std::array<std::vector<uint32_t>, 3> nthStep;
    // The step at which the last walk stopped on a cube: the next face asked about is mostly
    // the cell beside, whose walk meets the same wall about as far along.
    mutable size_t blockedAt = NOT_BLOCKED;
  };
  static SightWalk MakeSightWalk(glm::ivec3 at, const glm::vec3& origin, const glm::vec3& d,
                                 size_t maxSteps, const glm::ivec3& gridSize);
  [[nodiscard]] bool WalkLeavesGrid(const SightWalk& walk, const glm::ivec3& start,
                                    size_t base) const;

  // Per face direction, per view direction and origin on the face; for walks of sightSteps_.
  mutable std::vector<std::vector<SightWalk>> sightWalks_;
  mutable size_t sightSteps_ = 0;
  mutable glm::ivec3 sightGrid_{0};
};

}  // namespace voxelizer
