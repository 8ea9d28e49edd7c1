#include "voxelizer/VoxelizerScene.h"

#include <algorithm>
#include <chrono>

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

engine::SceneObject* MakeCubeTemplate(engine::Scene& scene) {
  const engine::MaterialPtr color = tessera::SharedMaterials::Current().Color();
  engine::SceneObject* cube = scene.CreateObject(std::string(tessera::CubeTemplate::CUBE_NAME));
  cube->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::BodyMesh());
  cube->AddComponent<engine::MeshRenderer>(color);
  engine::SceneObject* faces = scene.CreateObject(std::string(tessera::CubeTemplate::FACES_NAME), cube);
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
  r->SetPropertyBlockColor(engine::COLOR_PROPERTY, PLATE_COLOR);
  r->SetCastShadows(false);
  return plate;
}

float CubesAcrossLongestSide(const SourceMesh& source, float modelVoxelSize) {
  if (!source.mesh || modelVoxelSize <= 0) return 0;
  const glm::vec3 size = source.mesh->GetBounds().Size();
  return std::max({size.x, size.y, size.z}) / modelVoxelSize;
}

VoxelizerSetup BuildVoxelizer(engine::Scene& scene, const SourceMesh& source, const VoxelizerOptions& options) {
  VoxelizerSetup setup;
  engine::SceneObject* cubeTemplate = MakeCubeTemplate(scene);
  engine::SceneObject* quadTemplate = MakeQuadTemplate(scene);

  setup.toolObject = scene.CreateObject("Voxelizer");
  setup.source = scene.CreateObject("Source", setup.toolObject);
  setup.source->AddComponent<engine::MeshFilter>(source.mesh);
  auto material = std::make_shared<engine::Material>("Source", engine::MaterialKind::Unlit);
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
  tool->modelVoxelSize = options.modelVoxelSize;
  if (options.resolution > 0 && source.mesh) {
    const glm::vec3 size = source.mesh->GetBounds().Size();
    tool->modelVoxelSize = std::max({size.x, size.y, size.z}) / static_cast<float>(options.resolution);
  }
  tool->maxColors = options.maxColors;
  tool->alphaCutoff = options.alphaCutoff;
  tool->isNormalMesh = options.isNormalMesh;
  tool->useLinearDuplicateSearch = options.linearDuplicateSearch;
  tool->snapToGrid = options.snapToGrid;
  tool->dropHidden = options.dropHidden;
  tool->assetPath = options.assetPath;
  tool->lODMaterial = {tessera::SharedMaterials::Current().Lod()};
  setup.tool = tool;
  return setup;
}

engine::Result<VoxelizerRun> RunVoxelizer(engine::Engine& engine, const VoxelizerSetup& setup, int maxFrames) {
  VoxelizerRun run;
  auto& physics = engine.Get<engine::Physics>();
  const uint64_t raysBefore = physics.RayCount();
  const auto start = std::chrono::steady_clock::now();
  engine::Ref<VoxelizationTest> tool = setup.tool;
  for (int frame = 0; frame < maxFrames && tool && !tool->IsFinished(); ++frame) engine.StepFrames(1);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!tool) return engine::MakeError("the voxelizer was destroyed before it finished");
  if (!tool->IsFinished()) return engine::MakeError("model '" + tool->modelName + "' did not finish");
  if (!tool->SaveError().empty()) return engine::MakeError(tool->SaveError());
  run.rays = physics.RayCount() - raysBefore;
  run.cubes = tool->CubeCount();
  run.groups = tool->colors.size();
  run.root = tool->parent.Get();
  if (run.root) run.blocks = run.root->GetComponentsInChildren<tessera::BlockOfCube>(true).size();
  if (run.cubes == 0) return engine::MakeError("model '" + tool->modelName + "' has no cubes: nothing of the source was hit");
  return run;
}

}  // namespace voxelizer
