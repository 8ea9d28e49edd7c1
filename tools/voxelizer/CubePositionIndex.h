// CubePositionIndex: a spatial hash of cube centres that answers "the first cube, in insertion
// order, whose centre equals this point" (squared distance below 1e-10, the engine's vector
// equality) in constant time: the same answer as a linear scan of the list. Does not own cubes:
// it stores their insertion numbers.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

namespace voxelizer {

class CubePositionIndex {
 public:
  // cellSize should be about the cube size; it only affects speed, never the answers.
  explicit CubePositionIndex(float cellSize = 0.01f);

  void Clear();
  void Reset(float cellSize);
  // Records the next cube (number Size()) at this centre.
  void Insert(const glm::vec3& center);
  [[nodiscard]] size_t Size() const { return count_; }
  // The lowest insertion number whose centre equals `point`, or -1.
  [[nodiscard]] int64_t FindFirst(const glm::vec3& point) const;
  // A hash key of an integer cell (21 bits per axis, wrapping), also used for the voxel grid.
  [[nodiscard]] static uint64_t KeyOf(const glm::ivec3& c);

 private:
  [[nodiscard]] glm::ivec3 CellOf(const glm::vec3& p) const;

  float cellSize_;
  size_t count_ = 0;
  std::vector<glm::vec3> centers_;
  std::unordered_map<uint64_t, std::vector<uint32_t>> cells_;
};

}  // namespace voxelizer
