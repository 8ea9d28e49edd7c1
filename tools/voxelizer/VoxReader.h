// VoxReader: a voxel editor's .vox file (the "VOX " chunk format: SIZE, XYZI, RGBA and the scene
// graph nTRN / nGRP / nSHP) as one list of coloured cells in our world convention (y up; the
// file's z is up). Several models are merged by their transforms when the file has a scene
// graph, else the first is taken. Checks every count against the bytes that hold it, so a bad or
// hostile file is refused with the file and the fault named. Does not build cubes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/math/Color.h"

namespace voxelizer {

struct VoxCell {
  glm::ivec3 cell{0};
  engine::Color color;
};

struct VoxGrid {
  std::vector<VoxCell> cells;
  size_t models = 0;  // models in the file
  size_t merged = 0;  // models placed into the grid
};

// At most this many voxels in all (a 256-cube model filled solid is 16.7 million).
inline constexpr size_t MAX_VOX_CELLS = 256u * 256u * 256u;

engine::Result<VoxGrid> ParseVox(std::span<const uint8_t> bytes, const std::string& source);
engine::Result<VoxGrid> ReadVoxFile(const std::string& path);
[[nodiscard]] bool IsVoxFile(const std::string& path);

// The palette a file without an RGBA chunk uses (entry i is colour index i; 0 is empty).
[[nodiscard]] const std::vector<uint32_t>& DefaultVoxPalette();

}  // namespace voxelizer
