// The voxelizer's scene set-up outside the game: the tool object with its source mesh as first
// child (renderer, mesh collider, per-triangle materials), the cube template and the ground-plate
// template, with the tool's fields set from the options. Does not run anything: the engine's
// frames do (see RunVoxelizer).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/base/Result.h"
#include "voxelizer/SourceSurface.h"
#include "voxelizer/VoxReader.h"
#include "voxelizer/VoxelizationTest.h"

namespace engine {
class Engine;
class Scene;
class SceneObject;
}  // namespace engine

namespace voxelizer {

struct VoxelizerOptions {
  std::string modelName = "NewModel";
  // Cubes across the longest side of the source's bounds; 0 keeps modelVoxelSize.
  int resolution = 0;
  float modelVoxelSize = 0.01f;
  int maxColors = 0;
  float alphaCutoff = 0;
  bool isNormalMesh = false;
  bool linearDuplicateSearch = false;
  bool snapToGrid = false;  // cubes on the voxel grid with a closed surface
  bool dropHidden = false;  // with snapToGrid: no cube that cannot be seen from outside
  // With dropHidden the model goes straight into its asset; this builds it in the scene instead
  // (VoxelizationTest::buildInScene).
  bool buildInScene = false;
  std::string assetPath;  // empty: not saved
  // The set-up wait written into the asset, in seconds; negative: paced to the model's size so
  // that its whole set-up stays within a few seconds (VoxelizationTest::PaceSetup).
  float setupDelay = -1;
};

struct VoxelizerSetup {
  engine::SceneObject* toolObject = nullptr;
  engine::SceneObject* source = nullptr;
  VoxelizationTest* tool = nullptr;
};

// The plate's colour under the model (a light grey-blue).
inline constexpr engine::Color PLATE_COLOR{222 / 255.0f, 226 / 255.0f, 232 / 255.0f, 1.0f};

// Builds the cube template (body, faces container with the six named faces, no collider) and the
// plate template, both at the scene root.
engine::SceneObject* MakeCubeTemplate(engine::Scene& scene);
engine::SceneObject* MakeQuadTemplate(engine::Scene& scene);

// The whole set-up; the tool starts on the next frame.
VoxelizerSetup BuildVoxelizer(engine::Scene& scene, const SourceMesh& source, const VoxelizerOptions& options);

// The same for a voxel grid: its cells become the cubes, no scan.
VoxelizerSetup BuildVoxelizer(engine::Scene& scene, const VoxGrid& grid, const VoxelizerOptions& options);

// The number of cubes across the longest side that a resolution-less run would make.
[[nodiscard]] float CubesAcrossLongestSide(const SourceMesh& source, float modelVoxelSize);

// What a run would take, worked out from the source's bounds and surface before any work.
struct RunEstimate {
  // Measured (about 7 KB): a cube is a scene object with its faces, collider and block share.
  static constexpr double BYTES_PER_CUBE = 7168;
  double cubesAcross = 0;
  double cells = 0;
  double cubes = 0;
  double rays = 0;
  double bytes = 0;
};
struct RunLimits {
  double maxCubesAcross = 2048;
  double maxCubes = 2'000'000;
  double maxBytes = 4.0 * 1024 * 1024 * 1024;
};
[[nodiscard]] float ModelVoxelSizeFor(const SourceMesh& source, const VoxelizerOptions& options);
[[nodiscard]] RunEstimate EstimateRun(const SourceMesh& source, const VoxelizerOptions& options);
[[nodiscard]] RunEstimate EstimateRun(const VoxGrid& grid);
// Refuses a run that cannot fit, saying what it would need.
engine::Result<void> CheckRunFits(const RunEstimate& estimate, const RunLimits& limits = {});

struct VoxelizerRun {
  size_t cubes = 0;
  size_t groups = 0;
  size_t blocks = 0;
  uint64_t rays = 0;
  double seconds = 0;  // wall clock, scan to finished model
  // The model root; it stays empty when the tool built the asset directly (see BuiltAsset).
  engine::SceneObject* root = nullptr;
};

// Steps the engine until the tool has finished (and saved, when it has a path); fails when the
// model could not be built or saved.
engine::Result<VoxelizerRun> RunVoxelizer(engine::Engine& engine, const VoxelizerSetup& setup,
                                          int maxFrames = 600);

}  // namespace voxelizer
