/*
 * Prepares a scene in which the voxelizer tool can run, predicts what the run would cost, and then
 * steps the engine until the tool is done. A caller can pass an estimate to the limit check before
 * building anything, since estimating touches neither scene nor engine. The builders create the
 * templates and the tool object and copy the options into the tool's public fields. The returned
 * setup is then handed to the run loop, which polls the tool's state between frames and gathers
 * its counts. The mesh and voxel-grid paths differ only in their estimate and set-up; the run is
 * shared.
 */
#include "voxelizer/VoxelizerScene.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/BlockOfCube.h"
#include "game/model/CubeTemplate.h"
#include "game/model/SharedMaterials.h"

namespace voxelizer {

// The body and the six faces get the same shared material, so changing that material would
// recolour them all. The faces sit under their own container, apart from the body's mesh.
engine::SceneObject* MakeCubeTemplate(engine::Scene& scene) {
  const engine::MaterialPtr color = tessera::SharedMaterials::Current().Color();
  engine::SceneObject* cube = scene.CreateObject(std::string(tessera::CubeTemplate::CUBE_NAME));
  cube->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::BodyMesh());
  cube->AddComponent<engine::MeshRenderer>(color);
  engine::SceneObject* faces = scene.CreateObject(std::string(tessera::CubeTemplate::FACES_NAME), cube);
  // The index f picks both the name and the mesh, so the two tables must keep the same face order.
  for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
    engine::SceneObject* face =
        scene.CreateObject(std::string(tessera::CubeTemplate::FACE_NAMES[static_cast<size_t>(f)]), faces);
    face->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::FaceMesh(f));
    face->AddComponent<engine::MeshRenderer>(color);
  }
  return cube;
}

engine::SceneObject* MakeQuadTemplate(engine::Scene& scene) {
  engine::SceneObject* plate = scene.CreateObject("GroundPlate");
  // A hair under the model so that the bottom faces never fight with it.
  plate->GetTransform().SetLocalPosition(glm::vec3(0.0f, -0.002f, 0.0f));
  plate->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::PlateMesh());
  auto* r = plate->AddComponent<engine::MeshRenderer>(tessera::SharedMaterials::Current().Color());
  // The tint is set on this renderer, because the material is the shared one the cube template
  // also uses.
  r->SetPropertyBlockColor(engine::COLOR_PROPERTY, PLATE_COLOR);
  r->SetCastShadows(false);
  return plate;
}

// The result is a fraction, not rounded up: a longest side of 2.565 at voxel size 0.01 gives
// 256.5. Without a mesh or a positive size it is 0.
float CubesAcrossLongestSide(const SourceMesh& source, float modelVoxelSize) {
  if (!source.mesh || modelVoxelSize <= 0) return 0;
  const glm::vec3 size = source.mesh->GetBounds().Size();
  return std::max({size.x, size.y, size.z}) / modelVoxelSize;
}

// A positive resolution wins over the given voxel size: a longest side of 2.56 at resolution 128
// gives 0.02. BuildVoxelizer and EstimateRun both call this, so the estimate and the run use the
// same size.
float ModelVoxelSizeFor(const SourceMesh& source, const VoxelizerOptions& options) {
  if (options.resolution > 0 && source.mesh) {
    const glm::vec3 size = source.mesh->GetBounds().Size();
    return std::max({size.x, size.y, size.z}) / static_cast<float>(options.resolution);
  }
  return options.modelVoxelSize;
}

RunEstimate EstimateRun(const SourceMesh& source, const VoxelizerOptions& options) {
  RunEstimate e;
  const float voxel = ModelVoxelSizeFor(source, options);
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones; the estimate then stays all zeros.
  if (!source.mesh || !(voxel > 0)) return e;
  const glm::vec3 size = source.mesh->GetBounds().Size();
  // Partial cells count as whole, and a flat mesh still has one layer. Doubles keep the products
  // below from overflowing: 2048 cells a side already makes about 8.6 billion.
  const glm::dvec3 n = glm::max(glm::ceil(glm::dvec3(size) / static_cast<double>(voxel)), glm::dvec3(1.0));
  e.cubesAcross = std::max({n.x, n.y, n.z});
  e.cells = n.x * n.y * n.z;
  // Surface cubes: at least the bounds' shell, more for a surface folded inside them (its area
  // in cube faces), never more than the cells.
  double area = 0;
  const auto& p = source.mesh->Positions();
  const auto& idx = source.mesh->Indices();
  for (size_t i = 0; i + 2 < idx.size(); i += 3) {
    // A triangle with an index past the vertices adds no area, which also keeps the reads below in
    // range.
    if (idx[i] >= p.size() || idx[i + 1] >= p.size() || idx[i + 2] >= p.size()) continue;
    area += 0.5 * glm::length(glm::cross(glm::dvec3(p[idx[i + 1]] - p[idx[i]]), glm::dvec3(p[idx[i + 2]] - p[idx[i]])));
  }
  const double shell = 2.0 * (n.x * n.y + n.y * n.z + n.x * n.z);
  // For a flat sheet of 10 x 10 x 1 cells the shell is 2 * (100 + 10 + 10) = 240, which the cell
  // count cuts to 100.
  e.cubes = std::min(e.cells, std::max(shell, area / (static_cast<double>(voxel) * voxel)));
  // Rays: one per grid point of six sides, most of them hitting twice.
  e.rays = 2.0 * shell;
  e.bytes = e.cubes * RunEstimate::BYTES_PER_CUBE + (options.dropHidden ? e.cells : 0.0) +
            static_cast<double>(idx.size()) * 64.0;
  return e;
}

// Limits are tested in order and the first one exceeded gives the message; a value equal to its
// limit passes.
engine::Result<void> CheckRunFits(const RunEstimate& estimate, const RunLimits& limits) {
  // The cast drops the fraction, which std::to_string would print with six decimals.
  const auto text = [](double v) { return std::to_string(static_cast<long long>(v)); };
  if (estimate.cubesAcross > limits.maxCubesAcross)
    return engine::MakeError(text(estimate.cubesAcross) + " cubes across is more than the " +
                             text(limits.maxCubesAcross) + " allowed");
  if (estimate.cubes > limits.maxCubes)
    return engine::MakeError("about " + text(estimate.cubes) + " cubes is more than the " + text(limits.maxCubes) +
                             " allowed: use a lower resolution");
  if (estimate.bytes > limits.maxBytes)
    return engine::MakeError("needs about " + text(estimate.bytes / 1048576.0) + " MB, more than the " +
                             text(limits.maxBytes / 1048576.0) + " MB allowed: use a lower resolution");
  return {};
}

// The source object is made as the tool object's first child, where the tool looks for the mesh to
// scan. The tool starts on the next frame, so fields assigned after AddComponent are in place by
// then.
VoxelizerSetup BuildVoxelizer(engine::Scene& scene, const SourceMesh& source, const VoxelizerOptions& options) {
  VoxelizerSetup setup;
  engine::SceneObject* cubeTemplate = MakeCubeTemplate(scene);
  engine::SceneObject* quadTemplate = MakeQuadTemplate(scene);

  setup.toolObject = scene.CreateObject("Voxelizer");
  setup.source = scene.CreateObject("Source", setup.toolObject);
  setup.source->AddComponent<engine::MeshFilter>(source.mesh);
  auto material = std::make_shared<engine::Material>("Source", engine::MaterialKind::Unlit);
  // The renderer takes a single material, so the first texture found stands for the whole mesh, or
  // the first material's colour when there is none. The full per-triangle materials go to
  // SourceSurface.
  for (const SourceMaterial& m : source.materials)
    if (m.texture) {
      material->SetMainTexture(m.texture);
      break;
    }
  if (!material->MainTexture() && !source.materials.empty()) material->SetColor(source.materials.front().color);
  setup.source->AddComponent<engine::MeshRenderer>(material);
  setup.source->AddComponent<engine::MeshCollider>(source.mesh);
  setup.source->AddComponent<SourceSurface>(source.materials, source.triangleMaterial);

  auto* tool = setup.toolObject->AddComponent<VoxelizationTest>();
  tool->modelName = options.modelName;
  tool->objectTest = cubeTemplate;
  tool->quadTemplate = quadTemplate;
  tool->modelVoxelSize = ModelVoxelSizeFor(source, options);
  tool->maxColors = options.maxColors;
  tool->alphaCutoff = options.alphaCutoff;
  tool->isNormalMesh = options.isNormalMesh;
  tool->useLinearDuplicateSearch = options.linearDuplicateSearch;
  tool->snapToGrid = options.snapToGrid;
  tool->dropHidden = options.dropHidden;
  tool->buildInScene = options.buildInScene;
  tool->assetPath = options.assetPath;
  tool->setupDelay = options.setupDelay;
  tool->lODMaterial = {tessera::SharedMaterials::Current().Lod()};
  setup.tool = tool;
  return setup;
}

// There is no mesh to scan, so `source` in the returned setup stays null. Only the name, colour
// limit, asset path and set-up delay are taken from the options.
VoxelizerSetup BuildVoxelizer(engine::Scene& scene, const VoxGrid& grid, const VoxelizerOptions& options) {
  VoxelizerSetup setup;
  engine::SceneObject* cubeTemplate = MakeCubeTemplate(scene);
  engine::SceneObject* quadTemplate = MakeQuadTemplate(scene);
  setup.toolObject = scene.CreateObject("Voxelizer");
  auto* tool = setup.toolObject->AddComponent<VoxelizationTest>();
  tool->modelName = options.modelName;
  tool->objectTest = cubeTemplate;
  tool->quadTemplate = quadTemplate;
  tool->maxColors = options.maxColors;
  tool->assetPath = options.assetPath;
  tool->setupDelay = options.setupDelay;
  tool->lODMaterial = {tessera::SharedMaterials::Current().Lod()};
  tool->gridVoxels.reserve(grid.cells.size());
  for (const VoxCell& c : grid.cells) tool->gridVoxels.push_back({c.cell, c.color});
  setup.tool = tool;
  return setup;
}

// Cubes are counted per list entry, but cells cover the whole bounding box: two voxels in opposite
// corners of a 100-wide box give 2 cubes and 1,000,000 cells. Rays stay 0, as nothing is cast.
RunEstimate EstimateRun(const VoxGrid& grid) {
  RunEstimate e;
  // The bounds start inside out, so the first cell sets both corners.
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const VoxCell& c : grid.cells) {
    lo = glm::min(lo, c.cell);
    hi = glm::max(hi, c.cell);
  }
  // Must come before the subtraction, which would overflow on the untouched starting bounds.
  if (grid.cells.empty()) return e;
  // Both end cells count: from -3 to 4 is 8 cells.
  const glm::dvec3 n(hi - lo + 1);
  e.cubesAcross = std::max({n.x, n.y, n.z});
  e.cells = n.x * n.y * n.z;
  e.cubes = static_cast<double>(grid.cells.size());
  // Every cell becomes a cube before the hidden ones go; the flood fill takes a byte a cell.
  e.bytes = e.cubes * RunEstimate::BYTES_PER_CUBE + e.cells;
  return e;
}

engine::Result<VoxelizerRun> RunVoxelizer(engine::Engine& engine, const VoxelizerSetup& setup, int maxFrames) {
  VoxelizerRun run;
  auto& physics = engine.Get<engine::Physics>();
  // The engine's ray counter is running, so the run's share is the difference taken at the end.
  const uint64_t raysBefore = physics.RayCount();
  const auto start = std::chrono::steady_clock::now();
  // Held as a Ref because a frame may destroy the tool; the loop and the check after it test for
  // that before any use.
  engine::Ref<VoxelizationTest> tool = setup.tool;
  for (int frame = 0; frame < maxFrames && tool && !tool->IsFinished() && !tool->Cancelled(); ++frame)
    engine.StepFrames(1);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!tool) return engine::MakeError("the voxelizer was destroyed before it finished");
  // Tested before the unfinished case, since a cancelled tool never finishes and would otherwise
  // be reported as having run out of frames.
  if (tool->Cancelled()) return engine::MakeError("model '" + tool->modelName + "': cancelled");
  if (!tool->IsFinished()) return engine::MakeError("model '" + tool->modelName + "' did not finish");
  if (!tool->SaveError().empty()) return engine::MakeError(tool->SaveError());
  run.rays = physics.RayCount() - raysBefore;
  run.cubes = tool->CubeCount();
  run.groups = tool->colors.size();
  run.root = tool->parent.Get();
  // A direct build leaves the tool's `colors` empty and makes no model in the scene, so groups and
  // blocks are counted from the asset instead.
  if (const tessera::ModelAsset* built = tool->BuiltAsset()) {
    run.groups = built->groups.size();
    for (const tessera::GroupAsset& g : built->groups) run.blocks += g.blocks.size();
  } else if (run.root) {
    run.blocks = run.root->GetComponentsInChildren<tessera::BlockOfCube>(true).size();
  }
  if (run.cubes == 0) return engine::MakeError("model '" + tool->modelName + "' has no cubes: nothing of the source was hit");
  return run;
}

}  // namespace voxelizer
