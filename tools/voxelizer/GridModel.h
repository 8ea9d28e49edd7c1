// GridModel: a voxel grid (a voxel editor's model, or the cubes a scan put on its grid) straight
// into a model asset, with no scene object per cube: hidden cubes dropped, faces toward the
// outside, colour groups, blocks, level of detail and the ground plate, exactly as the scanning
// tool (VoxelizationTest) lays out the same grid in the scene, at a fraction of its time and
// memory. Does not read files or write them.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/base/Result.h"
#include "engine/math/Color.h"
#include "game/model/ModelAsset.h"
#include "voxelizer/VoxReader.h"

namespace voxelizer {

struct GridModelOptions {
  std::string modelName = "NewModel";
  int maxColors = 0;      // 0: every distinct 8-bit colour is a group
  float setupDelay = -1;  // as VoxelizerOptions::setupDelay
  // Refused when more cubes than this can be seen (0: no limit), or when the work would take
  // more memory than maxBytes (0: no limit); both are checked before the model is assembled.
  size_t maxCubes = 0;
  double maxBytes = 0;
  // Phase "cubes" from 0 to 1.
  std::function<void(std::string_view phase, float fraction)> onProgress;
  // Set from any thread to stop the build; it then fails saying "cancelled".
  const std::atomic<bool>* cancel = nullptr;
};

// Memory the build takes for a grid, beyond the grid itself: a few bytes a cell of its box.
[[nodiscard]] double GridModelBytes(const VoxGrid& grid);

// Why a build failed, beside the message.
enum class GridModelFault { None, TooBig, Cancelled, Empty };

engine::Result<tessera::ModelAsset> BuildGridModel(const VoxGrid& grid,
                                                   const GridModelOptions& options,
                                                   GridModelFault* fault = nullptr);

// The cubes a scan placed on its voxel grid, in the order it made them, one a cell.
struct ScannedGrid {
  struct Cube {
    glm::ivec3 cell{0};
    uint32_t color = 0;  // into colors
    uint8_t face = 0;    // the face a ray first reached, in the cube template's order
  };
  std::vector<Cube> cubes;
  std::vector<engine::Color> colors;  // as the cubes take them: no palette is applied
  glm::vec3 min{0.0f};                // the corner of cell 0
  float cubeSize = 1;
  float sizeX = 0;  // the source's footprint, for the plate
  float sizeZ = 0;
};

// As the scanning tool finishes such a grid with hidden cubes dropped; maxColors, maxCubes and
// maxBytes are not looked at.
engine::Result<tessera::ModelAsset> BuildScannedModel(const ScannedGrid& grid,
                                                      const GridModelOptions& options,
                                                      GridModelFault* fault = nullptr);

}  // namespace voxelizer
