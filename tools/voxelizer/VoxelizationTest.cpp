/*
 * Turns a mesh, or a ready list of coloured cells, into a model of cubes grouped by colour. For a
 * mesh, six passes of parallel rays run in a fixed chain, front first, and record cubes at the
 * surfaces they meet; FinishScan then takes over. A direct scan builds its asset at once. The
 * scene build goes on in delayed coroutines, each needing the one before: cubes move under their
 * colour groups, groups get combined meshes and colliders, blocks are formed from those colliders,
 * and CR_Finish saves. Progress notices a cancel, and the loops read it from cancelled_.
 */
#include "voxelizer/VoxelizationTest.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/RecyclingList.h"
#include "game/camera/CameraMovement.h"
#include "game/core/InitOnStart.h"
#include "game/core/WorkerThread.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/BlockOfCube.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/CubeTemplate.h"
#include "game/model/Model.h"
#include "game/model/ModelLoader.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"
#include "voxelizer/ColorQuantizer.h"
#include "voxelizer/ObjectCopy.h"
#include "voxelizer/SourceSurface.h"
#include "voxelizer/TextureSampler.h"

namespace voxelizer {
namespace {

using tessera::CubeController;

constexpr float UNLIMITED = engine::Physics::INFINITE_DISTANCE;

// The six axis directions of the enclosure test, in its order.
constexpr glm::vec3 AXES[6] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

// Packs the four 8-bit channels with red highest, so colours that round to the same bytes share a
// key: 1, 0, 0, 1 becomes 0xFF0000FF.
uint32_t Key8(const engine::Color& c) {
  const auto b = To8Bit(c);
  return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
         (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

bool IsLodObject(const engine::SceneObject& o) {
  return o.Name() == tessera::ColorController::LOD_OBJECT || o.Name() == tessera::ColorController::LOD_OBJECT_ORG;
}

}  // namespace

// --- Lifecycle ---------------------------------------------------------------------------------

void VoxelizationTest::Awake() {
  // The game's controls and screens are put away here and brought back in OnDestroy, both only
  // while the owner itself is switched on.
  if (Owner()->ActiveSelf()) ShowGameUI(false);
}

void VoxelizationTest::Start() {
  // The whole scan runs inside this call. It sets direct_ only after the source has passed its
  // checks and leaves it false for a list of cells, so in those cases the coroutines below still
  // run and CR_Finish can come to its end.
  StartCreateMesh();
  if (direct_) return;  // finished in the scan's frame, or cancelled
  StartCoroutine(WaitCreateBlock());
  StartCoroutine(CR_Finish());
}

void VoxelizationTest::OnDestroy() {
  if (Owner()->ActiveSelf()) ShowGameUI(true);
}

void VoxelizationTest::ShowGameUI(bool isShow) {
  if (engine::SceneObject* p = player.Get()) {
    if (auto* controller = p->GetComponent<tessera::PlayerController>()) controller->SetEnabled(isShow);
    p->SetActive(isShow);
  }
  // Only the game of this scene: an import runs in an engine of its own beside the running game,
  // perhaps on a worker thread, where the game's objects are not to be touched at all.
  if (tessera::WorkerThread::IsCurrent()) return;
  if (tessera::CameraMovement* camera = tessera::CameraMovement::Instance; camera && &camera->GetScene() == &GetScene())
    camera->SetEnabled(isShow);
  if (tessera::CharacterSelectManager* select = tessera::CharacterSelectManager::Instance;
      select && &select->GetScene() == &GetScene())
    select->SetEnabled(isShow);
  engine::SceneObject* gallery = characterSelectionUI.Get();
  if (gallery) {
    for (size_t i = 0; i < gallery->ChildCount(); ++i) {
      engine::SceneObject* child = gallery->GetChild(i);
      if (child->Name() == "PackScroll") {
        if (auto* list = child->GetComponent<engine::ui::RecyclingList>()) list->SetEnabled(isShow);
        if (auto* init = child->GetComponent<tessera::InitOnStart>()) init->SetEnabled(isShow);
      }
      child->SetActive(isShow);
    }
  }
  for (engine::SceneObject* o : {gameplayUi.Get(), popUp.Get(), mainCanvas.Get()})
    if (o) o->SetActive(isShow);
}

// --- Scan --------------------------------------------------------------------------------------

void VoxelizationTest::Progress(std::string_view phase, float fraction) {
  // The loops learn of a cancel through this call: a pass still finishes the row in hand, and
  // StartFromGrid stops at its next multiple of 4096 cells. Relaxed order is enough for a flag
  // that is read only as a signal to stop.
  if (cancel && cancel->load(std::memory_order_relaxed)) cancelled_ = true;
  if (onProgress) onProgress(phase, std::clamp(fraction, 0.0f, 1.0f));
}

bool VoxelizationTest::Cast(const glm::vec3& origin, const glm::vec3& direction, engine::RaycastHit& hit,
                            float length) {
  return physics_->Raycast(engine::Ray(origin, direction), hit, length);
}

void VoxelizationTest::StartCreateMesh() {
  physics_ = &GetEngine().Get<engine::Physics>();
  colors.clear();
  oldPositionsObject.clear();
  gridCells_.clear();
  gridOrder_.clear();
  dense_ = {};
  palette_.clear();
  paletteCache_.clear();
  direct_ = false;
  gridScan_ = {};
  gridScanCells_.clear();
  gridScanColors_.clear();
  builtAsset_.reset();

  engine::SceneObject* root = GetScene().CreateObject(modelName);
  root->SetTag(tessera::Model::TAG);
  root->AddComponent<tessera::Model>();
  parent = root;
  // A list of cells takes precedence over a mesh: the owner's child is then not looked at during
  // the start.
  if (!gridVoxels.empty()) {
    StartFromGrid();
    return;
  }

  engine::SceneObject* source = Owner()->GetChild(0);
  objectVoxelization = source;
  mRenderer = source ? source->GetComponent<engine::MeshRenderer>() : nullptr;
  if (!mRenderer) {
    engine::LogError("VoxelizationTest: the first child of '", Owner()->Name(), "' must be the source mesh with a renderer");
    return;
  }

  // Fit the source into x and z within -0.5..0.5 and y up to 1 (for a pivot at its bottom centre).
  const engine::Bounds b = mRenderer->WorldBounds();
  const glm::vec3 bmin = b.Min();
  const glm::vec3 bmax = b.Max();
  // The tightest of the three limits wins. Bounds of -2..2 in x, 0..4 in y and -1..1 in z give
  // 0.25, 0.25 and 0.5, so s is 0.25 and the mesh ends up 1 high. For x and z the side farther
  // from the origin counts, so an off-centre mesh stays within the limits too.
  const float s = std::min({0.5f / std::max(std::fabs(bmax.x), std::fabs(bmin.x)), 1.0f / std::fabs(bmax.y),
                            0.5f / std::max(std::fabs(bmax.z), std::fabs(bmin.z))});
  // The voxel size is in the source's own units and shrinks with it: 0.2 at s = 0.25 gives cubes
  // of 0.05.
  cubeSize = s * modelVoxelSize;
  // A flat or empty source, or a zero voxel size, would make the grid loops below never advance.
  if (!std::isfinite(s) || !std::isfinite(cubeSize) || cubeSize <= 0.0f) {
    engine::LogError("VoxelizationTest: cannot scan '", source->Name(), "': its bounds or the voxel size give no cube size");
    return;
  }
  source->GetTransform().SetLocalScale(glm::vec3(s));

  if (const engine::MaterialPtr& material = mRenderer->SharedMaterial()) mainTexture = material->MainTexture();

  // Measured again after the scaling, because the ray origins, the cells and their centres all
  // count from these bounds.
  const engine::Bounds scaled = mRenderer->WorldBounds();
  if (engine::SceneObject* templateCube = objectTest.Get()) templateCube->GetTransform().SetPosition(scaled.Max());
  min = scaled.Min();
  max = scaled.Max();
  sizeX = scaled.Size().x;
  sizeZ = scaled.Size().z;
  currentPosition = glm::vec3(min.x, max.y, min.z) + glm::vec3(cubeSize * 0.5f, cubeSize * -0.5f, -1.0f);
  positionIndex_.Reset(cubeSize);
  // The direct way records hits as cells in gridScan_ and makes no scene object per cube, so it is
  // taken only when cubes sit on the grid, hidden ones are dropped and no scene build was asked
  // for.
  direct_ = snapToGrid && dropHidden && !buildInScene;

  // The palette has to exist before the first cube, since SampleColor maps each hit through it and
  // cubes already placed are not mapped again.
  if (maxColors > 0) BuildPalette();
  CreateFrontVoxel();
}

void VoxelizationTest::CreateFrontVoxel() {
  const float cs = cubeSize;
  const glm::vec3 d(0, 0, 1);
  const float rows = (max.y - min.y) / cs;
  int row = 0;
  currentPosition.z = min.z - 1;
  for (currentPosition.y = max.y - cs / 2; currentPosition.y >= min.y && !cancelled_; currentPosition.y -= cs, ++row) {
    Progress("front", static_cast<float>(row) / rows);
    for (currentPosition.x = min.x + cs / 2; currentPosition.x <= max.x; currentPosition.x += cs)
      CastAlong(currentPosition, d, UNLIMITED, true, nullptr);
  }
  CreateRightVoxel();
}

// Looks in from beyond the +x side. In a scene build the new cubes wait in newCubes until the pass
// is over, so off the grid a hit is compared with the cubes of earlier passes and not with those
// of its own. On the grid gridCells_ knows each cube at once. The passes after this one work the
// same way.
void VoxelizationTest::CreateRightVoxel() {
  const float cs = cubeSize;
  std::vector<engine::Ref<CubeController>> newCubes;
  const float rows = (max.y - min.y) / cs;
  int row = 0;
  currentPosition.x = max.x + 1;
  for (currentPosition.y = max.y - cs / 2; currentPosition.y >= min.y && !cancelled_; currentPosition.y -= cs, ++row) {
    Progress("right", static_cast<float>(row) / rows);
    for (currentPosition.z = min.z + cs / 2; currentPosition.z <= max.z; currentPosition.z += cs)
      CreateCubeByRayCast(newCubes, currentPosition, glm::vec3(-1, 0, 0));
  }
  // Has to come before the next pass, which looks for duplicates in the list this extends.
  AppendToOld(newCubes);
  CreateLeftVoxel();
}

void VoxelizationTest::CreateLeftVoxel() {
  const float cs = cubeSize;
  std::vector<engine::Ref<CubeController>> newCubes;
  const float rows = (max.y - min.y) / cs;
  int row = 0;
  currentPosition.x = min.x - 1;
  for (currentPosition.y = max.y - cs / 2; currentPosition.y >= min.y && !cancelled_; currentPosition.y -= cs, ++row) {
    Progress("left", static_cast<float>(row) / rows);
    for (currentPosition.z = min.z + cs / 2; currentPosition.z <= max.z; currentPosition.z += cs)
      CreateCubeByRayCast(newCubes, currentPosition, glm::vec3(1, 0, 0));
  }
  AppendToOld(newCubes);
  CreateTopVoxel();
}

// A downward ray covers the whole height by itself, so the rows run along z and the rays of a row
// along x; Progress counts in z here and in the bottom pass.
void VoxelizationTest::CreateTopVoxel() {
  const float cs = cubeSize;
  std::vector<engine::Ref<CubeController>> newCubes;
  const float rows = (max.z - min.z) / cs;
  int row = 0;
  currentPosition.y = max.y + 1;
  for (currentPosition.z = min.z + cs / 2; currentPosition.z <= max.z && !cancelled_; currentPosition.z += cs, ++row) {
    Progress("top", static_cast<float>(row) / rows);
    for (currentPosition.x = min.x + cs / 2; currentPosition.x <= max.x; currentPosition.x += cs)
      CreateCubeByRayCast(newCubes, currentPosition, glm::vec3(0, -1, 0));
  }
  AppendToOld(newCubes);
  CreateBottomVoxel();
}

void VoxelizationTest::CreateBottomVoxel() {
  const float cs = cubeSize;
  std::vector<engine::Ref<CubeController>> newCubes;
  const float rows = (max.z - min.z) / cs;
  int row = 0;
  currentPosition.y = min.y - 1;
  for (currentPosition.z = min.z + cs / 2; currentPosition.z <= max.z && !cancelled_; currentPosition.z += cs, ++row) {
    Progress("bottom", static_cast<float>(row) / rows);
    for (currentPosition.x = min.x + cs / 2; currentPosition.x <= max.x; currentPosition.x += cs)
      CreateCubeByRayCast(newCubes, currentPosition, glm::vec3(0, 1, 0));
  }
  AppendToOld(newCubes);
  CreateBackVoxel();
}

void VoxelizationTest::CreateBackVoxel() {
  const float cs = cubeSize;
  std::vector<engine::Ref<CubeController>> newCubes;
  const float rows = (max.y - min.y) / cs;
  int row = 0;
  currentPosition.z = max.z + 1;
  for (currentPosition.y = max.y - cs / 2; currentPosition.y >= min.y && !cancelled_; currentPosition.y -= cs, ++row) {
    Progress("back", static_cast<float>(row) / rows);
    for (currentPosition.x = min.x + cs / 2; currentPosition.x <= max.x; currentPosition.x += cs)
      CreateCubeByRayCast(newCubes, currentPosition, glm::vec3(0, 0, -1));
  }
  // No pass follows, so the new cubes need not join the old positions, which FinishScan clears in
  // a scene build.
  Progress("back", 1.0f);
  FinishScan();
}

// A cancelled scan ends here, with nothing closed, combined or built. Otherwise CloseSurface has
// to run before the loop over `colors`, because it can delete and renumber entries, and
// WaitCombine is given the group and material that each entry holds at that moment.
void VoxelizationTest::FinishScan() {
  if (cancelled_) return;
  if (direct_) {
    FinishOnGrid();
    return;
  }
  if (snapToGrid) CloseSurface();
  oldPositionsObject.clear();
  positionIndex_.Clear();
  gridCells_.clear();
  gridOrder_.clear();
  dense_ = {};
  scanned_ = true;
  for (const tessera::ColorList& entry : colors)
    StartCoroutine(WaitCombine(entry.objectInstance, entry.thisMaterial, COMBINE_DELAY));
  StartCoroutine(DisableOriginalMesh());
}

// positionIndex_ answers with a place in oldPositionsObject, so the two must grow together and in
// the same order. The front pass keeps the same pairing in CastAlong.
void VoxelizationTest::AppendToOld(const std::vector<engine::Ref<CubeController>>& cubes) {
  for (const auto& ref : cubes) {
    oldPositionsObject.push_back(ref);
    positionIndex_.Insert(ref->GetTransform().Position());
  }
}

void VoxelizationTest::CreateCubeByRayCast(std::vector<engine::Ref<CubeController>>& newPosition,
                                           const glm::vec3& currentHitPosition, const glm::vec3& direction) {
  CastAlong(currentHitPosition, direction, SIDE_RAY_LENGTH, false, &newPosition);
}

// Follows one ray through the whole mesh, with a candidate cube at each surface. p lies half a
// cube behind the hit, the centre of a cube whose near face is on the surface, and the next cast
// starts at that depth. With cubes of 0.1 and a hit at 0.30, a surface at 0.33 is passed over and
// one at 0.36 is met. orderOfHit counts hits that KeepsHit refuses as well.
void VoxelizationTest::CastAlong(const glm::vec3& origin, const glm::vec3& direction, float length, bool front,
                                 std::vector<engine::Ref<CubeController>>* newCubes) {
  const float cs = cubeSize;
  const glm::vec3 d = direction;
  engine::RaycastHit hit;
  if (!Cast(origin, d, hit, length)) return;
  int orderOfHit = 1;
  for (;;) {
    const glm::vec3 p = hit.point + d * (cs * 0.5f);
    if (KeepsHit(hit)) {
      if (front) {
        // The front pass asks IsInsideModel itself, and so calls CheckDuplicate with its enclosure
        // test off; the other passes leave that test to CheckDuplicate.
        if (isNormalMesh || !IsInsideModel(p, orderOfHit, d)) {
          // On the grid two hits of one ray can round to the same cell.
          if (!snapToGrid || !CheckDuplicate(p, oldPositionsObject, -glm::normalize(d), orderOfHit, false)) {
            if (direct_) {
              PlaceOnGrid(hit, d, p);
            } else {
              engine::SceneObject* cube = MakeCube(hit, d, p);
              oldPositionsObject.emplace_back(cube->GetComponent<CubeController>());
              positionIndex_.Insert(cube->GetTransform().Position());
            }
          }
        }
      } else if (!CheckDuplicate(p, oldPositionsObject, -glm::normalize(d), orderOfHit)) {
        if (direct_) {
          PlaceOnGrid(hit, d, p);
        } else {
          engine::SceneObject* cube = MakeCube(hit, d, p);
          newCubes->emplace_back(cube->GetComponent<CubeController>());
        }
      }
    }
    const glm::vec3 next = hit.point + d * cs / 2.0f;
    ++orderOfHit;
    if (!Cast(next, d, hit, length)) break;
  }
}

engine::SceneObject* VoxelizationTest::MakeCube(const engine::RaycastHit& hit, const glm::vec3& direction,
                                                const glm::vec3& p) {
  engine::SceneObject* cube = CopyObject(GetScene(), *objectTest.Get());
  // Has to come before the controller is fetched, here or by the caller, because it is what adds
  // the CubeController. It also queues the cube's move to its colour group; until that runs, the
  // cube sits under the model root.
  ChangeColor(cube, hit, -glm::normalize(direction));
  engine::Transform& t = cube->GetTransform();
  t.SetLocalScale(glm::vec3(cubeSize));
  if (snapToGrid) {
    const glm::ivec3 cell = GridCellOf(p);
    t.SetPosition(GridCenterOf(cell));
    gridCells_.emplace(CubePositionIndex::KeyOf(cell), cube->GetComponent<CubeController>());
    gridOrder_.push_back(cell);
  } else {
    t.SetPosition(p);
  }
  cube->SetParent(parent.Get(), true);
  ++cubeTotal_;
  return cube;
}

// The direct counterpart of MakeCube: a cell, a colour number and a face in place of an object.
// try_emplace offers the next free number, which is taken only by a new colour, so numbers follow
// first sight: red, blue, red gives 0, 1, 0.
void VoxelizationTest::PlaceOnGrid(const engine::RaycastHit& hit, const glm::vec3& direction,
                                   const glm::vec3& p) {
  const engine::Color c = SampleColor(hit);
  const auto [colour, added] =
      gridScanColors_.try_emplace(Key8(c), static_cast<uint32_t>(gridScan_.colors.size()));
  if (added) gridScan_.colors.push_back(c);
  const glm::ivec3 cell = GridCellOf(p);
  const int face = tessera::CubeTemplate::FaceFromDirection(-glm::normalize(direction));
  gridScanCells_.emplace(CubePositionIndex::KeyOf(cell),
                         static_cast<uint32_t>(gridScan_.cubes.size()));
  // A negative face number would wrap around in the uint8_t, so max turns it into face 0.
  gridScan_.cubes.push_back({cell, colour->second, static_cast<uint8_t>(std::max(face, 0))});
  ++cubeTotal_;
}

// Hands the recorded cells to BuildScannedModel and finishes inside this call, so the scene
// build's coroutines are not needed. finished_ is also set for an empty model and for a failure,
// the latter with its reason in saveError_; only a cancel returns before that. The asset stays in
// builtAsset_ for PrepareSave even when there is no path or the writing fails.
void VoxelizationTest::FinishOnGrid() {
  gridScanCells_.clear();
  gridScanColors_.clear();
  gridScan_.min = min;
  gridScan_.cubeSize = cubeSize;
  gridScan_.sizeX = sizeX;
  gridScan_.sizeZ = sizeZ;
  GridModelOptions options;
  options.modelName = modelName;
  options.setupDelay = setupDelay;
  options.cancel = cancel;
  if (onProgress) options.onProgress = onProgress;
  GridModelFault why = GridModelFault::None;
  auto asset = BuildScannedModel(gridScan_, options, &why);
  gridScan_ = {};
  scanned_ = true;
  blocksBuilt_ = true;
  cubeTotal_ = asset ? asset->CubeCount() : 0;
  if (why == GridModelFault::Cancelled) {
    cancelled_ = true;
    return;
  }
  if (engine::SceneObject* source = Owner()->GetChild(0)) source->SetActive(false);
  finished_ = true;
  // No cube at all is for the caller to report, as after the scene build.
  if (why == GridModelFault::Empty) return;
  if (!asset) {
    saveError_ = asset.ErrorMessage();
    engine::LogError("VoxelizationTest: ", saveError_);
    return;
  }
  builtAsset_ = std::move(*asset);
  if (assetPath.empty()) return;
  if (auto written = SaveAsset(*builtAsset_, assetPath); !written) {
    saveError_ = written.ErrorMessage();
    engine::LogError("VoxelizationTest: ", saveError_);
    return;
  }
  saved_ = true;
}

// The cell whose near face (seen along the ray) lies closest to the surface: p is half a cube
// behind the hit, so flooring it rounds the hit to the nearest cell boundary.
glm::ivec3 VoxelizationTest::GridCellOf(const glm::vec3& p) const {
  // With cubes of 0.1 and min at 0, a ray along +x that hits at 0.26 has p = 0.31 and gets cell 3,
  // whose near face is at 0.3; a hit at 0.24 has p = 0.29 and gets cell 2. floor, unlike a cast,
  // takes points just below min to cell -1 and not to 0.
  return glm::ivec3(glm::floor((p - min) / cubeSize));
}

glm::vec3 VoxelizationTest::GridCenterOf(const glm::ivec3& cell) const {
  // The added half puts the centre far from the cell's borders, so GridCellOf gives the same cell
  // back for a placed cube despite rounding. CloseSurface and FloodOutside depend on that.
  return min + (glm::vec3(cell) + 0.5f) * cubeSize;
}

// Works in two rounds over gridOrder_, the order of placing, so the result does not hang on how
// gridCells_ is ordered. The first round, run only with dropHidden, removes cubes that have no
// face in sight; the second lists the open faces of those that remain. A face is open when the
// next cell is joined to the outside, or, without dropHidden, when that cell simply holds no cube.
void VoxelizationTest::CloseSurface() {
  size_t dropped = 0;
  // Faces found in sight before the hidden cubes went stay in sight after (fewer cubes can only
  // clear a sight line), so the face lists below need not walk them again.
  std::unordered_map<uint64_t, uint8_t> seenFaces;
  const auto seenBefore = [&](const glm::ivec3& cell, const glm::vec3& face) {
    const auto it = seenFaces.find(CubePositionIndex::KeyOf(cell));
    if (it == seenFaces.end()) return false;
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f)
      if (tessera::CubeTemplate::FaceDirection(f) == face) return (it->second & (1u << f)) != 0;
    return false;
  };
  if (dropHidden) {
    // Cubes with no face a player can look at go first; the faces around the cells they leave
    // are worked out after, so that what they uncover is closed too.
    FloodOutside();
    std::vector<CubeController*> hidden;
    for (const glm::ivec3& cell : gridOrder_) {
      const auto it = gridCells_.find(CubePositionIndex::KeyOf(cell));
      CubeController* cube = it == gridCells_.end() ? nullptr : it->second.Get();
      if (!cube) continue;
      bool seen = false;
      // One face in sight is enough to keep the cube, so the loop stops there and seenFaces holds
      // just that face. Outside comes first because it is a single look-up, while FaceSeen walks
      // sight lines.
      for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT && !seen; ++f) {
        const glm::vec3 direction = tessera::CubeTemplate::FaceDirection(f);
        seen = dense_.Outside(cell + glm::ivec3(glm::round(direction))) &&
               dense_.FaceSeen(cell, direction);
        if (seen) seenFaces[CubePositionIndex::KeyOf(cell)] |= static_cast<uint8_t>(1u << f);
      }
      if (!seen) hidden.push_back(cube);
    }
    std::vector<engine::SceneObject*> gone;
    gone.reserve(hidden.size());
    // Removal waits until all cubes have been judged, so each was measured against the same full
    // grid. The cell must leave gridCells_, so that the second round skips it, and dense_, so that
    // the next flood can enter it.
    for (CubeController* cube : hidden) {
      const glm::ivec3 cell = GridCellOf(cube->GetTransform().Position());
      gridCells_.erase(CubePositionIndex::KeyOf(cell));
      dense_.SetFilled(cell, false);
      gone.push_back(cube->Owner());
    }
    GetScene().DestroyImmediate(gone);
    dropped = hidden.size();
    if (dropped > 0) FloodOutside();
  }
  // Faces in the template's order, so that the lists do not depend on the order of the passes.
  for (const glm::ivec3& cell : gridOrder_) {
    const auto it = gridCells_.find(CubePositionIndex::KeyOf(cell));
    CubeController* cube = it == gridCells_.end() ? nullptr : it->second.Get();
    if (!cube) continue;
    const auto open = [&](const glm::vec3& direction) {
      const glm::ivec3 next = cell + glm::ivec3(glm::round(direction));
      return dropHidden ? dense_.Outside(next) : !gridCells_.contains(CubePositionIndex::KeyOf(next));
    };
    std::vector<glm::vec3> faces;
    // Without dropHidden the face the ray met stays in the list even when a neighbour covers it,
    // so the list is then never empty.
    if (open(cube->visibleFace) || !dropHidden) faces.push_back(cube->visibleFace);
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
      const glm::vec3 direction = tessera::CubeTemplate::FaceDirection(f);
      if (direction == cube->visibleFace) continue;
      // A face between two cubes can never be seen; one toward an empty cell must be there.
      if (open(direction)) faces.push_back(direction);
    }
    if (dropHidden && !faces.empty()) {
      // The first face a player can look at leads the list (the hint turns the camera to it).
      const auto seen = std::find_if(faces.begin(), faces.end(), [&](const glm::vec3& f) {
        return seenBefore(cell, f) || dense_.FaceSeen(cell, f);
      });
      // Brings the face that was found to the front and keeps the order of the others: up, left,
      // front with front found becomes front, up, left.
      if (seen != faces.end()) std::rotate(faces.begin(), seen, seen + 1);
    }
    if (faces.empty()) continue;
    cube->visibleFace = faces.front();
    cube->visibleFaces = std::move(faces);
  }
  if (dropped == 0) return;
  cubeTotal_ -= std::min(cubeTotal_, dropped);
  DropEmptyColours();
}

// Builds the box on the first call only. On the second, cells is no longer empty, and just the
// flood runs again over the grid from which CloseSurface has cleared the dropped cubes.
void VoxelizationTest::FloodOutside() {
  // The cubes' box, one cell wider on every side, as flat arrays: a hash lookup per cell would
  // make this grow with the volume many times over.
  if (dense_.cells.empty()) {
    glm::ivec3 lo(std::numeric_limits<int>::max());
    glm::ivec3 hi(std::numeric_limits<int>::min());
    for (const glm::ivec3& cell : gridOrder_) {
      lo = glm::min(lo, cell);
      hi = glm::max(hi, cell);
    }
    if (gridOrder_.empty()) lo = hi = glm::ivec3(0);
    // Cells 0 to 4 along an axis give lo = -1 and size 7, which covers -1 to 5. The empty layer
    // this leaves all round joins the sides of the model, so the flood can reach each of them.
    dense_.lo = lo - 1;
    dense_.size = hi - lo + 3;
    dense_.cells.assign(static_cast<size_t>(dense_.size.x) * static_cast<size_t>(dense_.size.y) *
                            static_cast<size_t>(dense_.size.z),
                        0);
    for (const auto& [key, cube] : gridCells_)
      if (cube.Get()) dense_.SetFilled(GridCellOf(cube->GetTransform().Position()), true);
  }
  dense_.FloodOutside();
}

void VoxelizationTest::DropEmptyColours() {
  // Colours keep their order; the survivors are renumbered so that each group's number is
  // still its place among the groups.
  std::vector<tessera::ColorList> kept;
  for (tessera::ColorList& entry : colors) {
    // Dead references go first, so that an empty list means a colour without cubes, and the
    // renumbering below can use ref.Get() without a check.
    std::erase_if(entry.objectSameColor, [](const engine::Ref<CubeController>& c) { return !c.Get(); });
    if (engine::SceneObject* group = entry.objectInstance.Get())
      if (auto* controller = group->GetComponent<tessera::ColorController>())
        std::erase_if(controller->listCubeRemains, [](const engine::Ref<CubeController>& c) { return !c.Get(); });
    if (entry.objectSameColor.empty()) {
      if (engine::SceneObject* group = entry.objectInstance.Get()) GetScene().DestroyImmediate(group);
      continue;
    }
    kept.push_back(std::move(entry));
  }
  colors = std::move(kept);
  colorCount = static_cast<int>(colors.size());
  const tessera::SharedMaterials shared = tessera::SharedMaterials::Current();
  // If group 1 of 0, 1 and 2 has emptied, group 0 is skipped as unchanged, while group 2 becomes
  // 1: its entry, its controller and its cubes take that index, its name becomes color1, and its
  // cubes get number material 1.
  for (size_t k = 0; k < colors.size(); ++k) {
    tessera::ColorList& entry = colors[k];
    const int index = static_cast<int>(k);
    if (entry.colorIndex == index) continue;
    entry.colorIndex = index;
    if (numberMaterial.size() <= k) numberMaterial.resize(k + 1);
    if (!numberMaterial[k]) numberMaterial[k] = shared.Number(index);
    entry.thisMaterial = numberMaterial[k];
    if (engine::SceneObject* group = entry.objectInstance.Get()) {
      group->SetName(index == 0 ? "color" : "color" + std::to_string(index));
      if (auto* controller = group->GetComponent<tessera::ColorController>()) controller->colorIndex = index;
    }
    for (const auto& ref : entry.objectSameColor) {
      CubeController* cube = ref.Get();
      cube->colorIndex = index;
      if (auto* body = cube->BodyRenderer()) body->SetSharedMaterial(entry.thisMaterial);
    }
  }
}

// Tells a surface met inside the solid from one that borders open space. position is half a cube
// behind the hit, so q, a whole cube back, lies half a cube before it, in the gap the ray has just
// crossed. If a ray from q escapes along an axis, the gap is open and the cube is kept. Otherwise
// the wall at the gap's other end is found and the same test is made just in front of it, at q2;
// only when both points are closed in does the surface count as inside.
bool VoxelizationTest::IsInsideModel(const glm::vec3& position, int orderOfHit, const glm::vec3& direction) {
  const glm::vec3 n = glm::normalize(direction);
  const glm::vec3 q = position - n * cubeSize;
  engine::RaycastHit hit;
  // The first surface along a ray always gets its cube, whatever the six rays would find.
  if (orderOfHit < 2) return false;
  for (const glm::vec3& axis : AXES)
    if (!Cast(q, axis, hit, UNLIMITED)) return false;
  if (!Cast(q, -direction, hit, UNLIMITED)) return true;
  const glm::vec3 q2 = hit.point + n * (cubeSize * 0.5f);
  for (const glm::vec3& axis : AXES)
    if (!Cast(q2, axis, hit, UNLIMITED)) return false;
  return true;
}

bool VoxelizationTest::CheckDuplicate(const glm::vec3& position,
                                      const std::vector<engine::Ref<CubeController>>& oldPositionObject,
                                      const glm::vec3& direction, int orderOfHit) {
  return CheckDuplicate(position, oldPositionObject, direction, orderOfHit, true);
}

// True means that no new cube is wanted: the spot is closed in, or a cube is there already. In a
// scene build the cube found also gets `direction` as a further visible face; on the grid it is
// added only if not yet listed. `direction` points back against the ray, which is why it is
// negated for IsInsideModel.
bool VoxelizationTest::CheckDuplicate(const glm::vec3& position,
                                      const std::vector<engine::Ref<CubeController>>& oldPositionObject,
                                      const glm::vec3& direction, int orderOfHit, bool enclosureTest) {
  if (enclosureTest && !isNormalMesh && IsInsideModel(position, orderOfHit, -direction)) return true;
  CubeController* match = nullptr;
  if (direct_) return gridScanCells_.contains(CubePositionIndex::KeyOf(GridCellOf(position)));
  if (snapToGrid) {
    // Every cube so far counts, this pass's too: one cube per cell.
    if (const auto it = gridCells_.find(CubePositionIndex::KeyOf(GridCellOf(position))); it != gridCells_.end())
      match = it->second.Get();
    if (!match) return false;
    if (std::find(match->visibleFaces.begin(), match->visibleFaces.end(), direction) == match->visibleFaces.end())
      match->visibleFaces.push_back(direction);
    return true;
  }
  // positionIndex_ knows only oldPositionsObject, so a different list has to be searched one by
  // one.
  if (useLinearDuplicateSearch || &oldPositionObject != &oldPositionsObject) {
    for (const auto& ref : oldPositionObject)
      if (CubeController* cube = ref.Get(); cube && engine::ApproxEqual(cube->GetTransform().Position(), position)) {
        match = cube;
        break;
      }
  } else if (const int64_t i = positionIndex_.FindFirst(position); i >= 0) {
    match = oldPositionObject[static_cast<size_t>(i)].Get();
  }
  if (!match) return false;
  match->visibleFaces.push_back(direction);
  return true;
}

// --- Colour --------------------------------------------------------------------------------------

engine::Color VoxelizationTest::RawColor(const engine::RaycastHit& hit) const {
  // The hit object's own SourceSurface comes first, because it knows the material of each
  // triangle; the single texture and material colour below serve a source without one.
  if (hit.object)
    if (const auto* surface = hit.object->GetComponent<SourceSurface>())
      return surface->ColorAt(hit.triangleIndex, hit.textureCoord);
  if (mainTexture && !mainTexture->GetImage().Empty()) return SampleTexel(mainTexture->GetImage(), hit.textureCoord);
  // An untextured source: its material colour.
  if (const engine::MeshRenderer* r = mRenderer.Get())
    if (r->SharedMaterial()) return r->SharedMaterial()->GetColor();
  return engine::Color::White();
}

bool VoxelizationTest::KeepsHit(const engine::RaycastHit& hit) const {
  // The alpha is compared after rounding to 8 bits: against a cutoff of 0.5, an alpha of 0.499
  // counts as 127/255, about 0.498, and the hit is refused. CastAlong then goes on behind it, so
  // cut-out parts of a texture let the ray through. A cutoff of 0 or less keeps every hit without
  // sampling.
  return alphaCutoff <= 0.0f || Quantize8Bit(RawColor(hit)).a >= alphaCutoff;
}

engine::Color VoxelizationTest::SampleColor(const engine::RaycastHit& hit) const {
  // Rounded before the look-up, as the colours given to the quantizer were. Equal bytes thus end
  // as equal floats, which AddColoredCube needs for its exact comparison.
  return MapToPalette(Quantize8Bit(RawColor(hit)));
}

// Remembers each answer under its 8-bit key, so Nearest runs once per distinct colour. The answers
// hold for one palette only, which is why StartCreateMesh clears the palette and the cache
// together.
engine::Color VoxelizationTest::MapToPalette(const engine::Color& c) const {
  if (palette_.empty()) return c;
  const uint32_t key = Key8(c);
  const auto it = paletteCache_.find(key);
  if (it != paletteCache_.end()) return it->second;
  const engine::Color mapped = ColorQuantizer::Nearest(palette_, c);
  paletteCache_.emplace(key, mapped);
  return mapped;
}

void VoxelizationTest::BuildPalette() {
  // The colours the scan will meet: every surface hit of the six grids, weighted equally.
  ColorQuantizer quantizer;
  const float cs = cubeSize;
  // Repeats the rays of the six passes without making cubes. outerAxis steps from row to row,
  // innerAxis within a row, and planeAxis holds the plane the rays start from, with 0, 1 and 2 for
  // x, y and z. Steps, lengths and KeepsHit have to match the passes, or the palette would be
  // fitted to other colours than the cubes meet. Hits that the scan later refuses as duplicate or
  // closed in still count.
  const auto walk = [&](const glm::vec3& d, float length, int outerAxis, float outerFrom, float outerTo, bool down,
                        int innerAxis, int planeAxis, float plane, std::string_view phase) {
    glm::vec3 o(0.0f);
    o[planeAxis] = plane;
    const float span = std::max(outerTo - outerFrom, cs);
    const float innerFrom = innerAxis == 0 ? min.x + cs / 2 : min.z + cs / 2;
    const float innerTo = innerAxis == 0 ? max.x : max.z;
    for (o[outerAxis] = down ? outerTo - cs / 2 : outerFrom + cs / 2;
         (down ? o[outerAxis] >= outerFrom : o[outerAxis] <= outerTo) && !cancelled_; o[outerAxis] += down ? -cs : cs) {
      Progress(phase, down ? (outerTo - o[outerAxis]) / span : (o[outerAxis] - outerFrom) / span);
      for (o[innerAxis] = innerFrom; o[innerAxis] <= innerTo; o[innerAxis] += cs) {
        engine::RaycastHit hit;
        if (!Cast(o, d, hit, length)) continue;
        do {
          if (KeepsHit(hit)) quantizer.Add(Quantize8Bit(RawColor(hit)));
        } while (Cast(hit.point + d * cs / 2.0f, d, hit, length));
      }
    }
  };
  walk({0, 0, 1}, UNLIMITED, 1, min.y, max.y, true, 0, 2, min.z - 1, "palette");
  walk({-1, 0, 0}, SIDE_RAY_LENGTH, 1, min.y, max.y, true, 2, 0, max.x + 1, "palette");
  walk({1, 0, 0}, SIDE_RAY_LENGTH, 1, min.y, max.y, true, 2, 0, min.x - 1, "palette");
  walk({0, -1, 0}, SIDE_RAY_LENGTH, 2, min.z, max.z, false, 0, 1, max.y + 1, "palette");
  walk({0, 1, 0}, SIDE_RAY_LENGTH, 2, min.z, max.z, false, 0, 1, min.y - 1, "palette");
  walk({0, 0, -1}, SIDE_RAY_LENGTH, 1, min.y, max.y, true, 0, 2, max.z + 1, "palette");
  palette_ = quantizer.BuildPalette(maxColors);
}

void VoxelizationTest::ChangeColor(engine::SceneObject* cube, const engine::RaycastHit& hit,
                                   const glm::vec3& visibleFace) {
  AddColoredCube(cube, SampleColor(hit), visibleFace);
}

void VoxelizationTest::AddColoredCube(engine::SceneObject* cube, const engine::Color& c, const glm::vec3& visibleFace) {
  auto* controller = cube->AddComponent<CubeController>();
  controller->color = c;
  controller->visibleFace = glm::normalize(visibleFace);
  controller->visibleFaces = {controller->visibleFace};
  for (tessera::ColorList& entry : colors) {
    if (entry.thisColor == c) {
      entry.AddNewObject(controller);
      QueueSetParent(entry.objectInstance, cube);
      return;
    }
  }
  CreateNewColorList(controller, c);
}

// Until it goes up at the end, colorCount is at once the new entry's place in `colors`, the
// group's colorIndex, the number in its name and the number of its material. numberMaterial may be
// too short or have empty slots, so both cases are filled in before use.
void VoxelizationTest::CreateNewColorList(CubeController* cube, const engine::Color& currentColor) {
  const std::string name = colorCount == 0 ? "color" : "color" + std::to_string(colorCount);
  engine::SceneObject* group = GetScene().CreateObject(name);
  group->SetParent(parent.Get(), true);
  auto* controller = group->AddComponent<tessera::ColorController>();
  controller->colorIndex = colorCount;
  controller->originalColor = currentColor;

  tessera::ColorList entry;
  entry.objectInstance = group;
  entry.colorIndex = colorCount;
  entry.thisColor = currentColor;
  // The game draws its number pictures itself, so there is no last number material: each new
  // colour gets the shared material of its own index and its own group.
  if (numberMaterial.size() <= static_cast<size_t>(colorCount)) {
    const tessera::SharedMaterials shared = tessera::SharedMaterials::Current();
    for (size_t i = numberMaterial.size(); i <= static_cast<size_t>(colorCount); ++i)
      numberMaterial.push_back(shared.Number(static_cast<int>(i)));
  }
  if (!numberMaterial[static_cast<size_t>(colorCount)])
    numberMaterial[static_cast<size_t>(colorCount)] = tessera::SharedMaterials::Current().Number(colorCount);
  entry.thisMaterial = numberMaterial[static_cast<size_t>(colorCount)];

  entry.AddNewObject(cube);
  QueueSetParent(group, cube->Owner());
  ++colorCount;
  colors.push_back(std::move(entry));
}

void VoxelizationTest::StartFromGrid() {
  glm::ivec3 lo(std::numeric_limits<int>::max());
  glm::ivec3 hi(std::numeric_limits<int>::min());
  for (const GridVoxel& v : gridVoxels) {
    lo = glm::min(lo, v.cell);
    hi = glm::max(hi, v.cell);
  }
  // One is added because lo and hi are both occupied: cells 10 to 19 are 10 wide. A box of 10 by
  // 20 by 5 cells gets cubes of 0.05 and spans -0.25 to 0.25 in x, 0 to 1 in y and -0.125 to 0.125
  // in z.
  const glm::vec3 n(hi - lo + 1);
  // The same fit as a scanned source: x and z within -0.5..0.5, y from 0 up to 1.
  cubeSize = 1.0f / std::max({n.x, n.y, n.z});
  min = glm::vec3(-n.x * cubeSize * 0.5f, 0.0f, -n.z * cubeSize * 0.5f);
  max = min + n * cubeSize;
  sizeX = n.x * cubeSize;
  sizeZ = n.z * cubeSize;
  // Switched on whatever was set before: the input is a grid already, and a solid one has cubes
  // inside that cannot be seen.
  snapToGrid = true;
  dropHidden = true;
  positionIndex_.Reset(cubeSize);
  if (maxColors > 0) {
    ColorQuantizer quantizer;
    for (const GridVoxel& v : gridVoxels) quantizer.Add(Quantize8Bit(v.color));
    palette_ = quantizer.BuildPalette(maxColors);
  }
  // Marks each occupied cell before the first cube exists, so the search for a free side below
  // also sees neighbours still to be built. The reference stays empty until the cube is made,
  // which tells a new cell from a repeated one.
  for (const GridVoxel& v : gridVoxels) gridCells_.emplace(CubePositionIndex::KeyOf(v.cell - lo), nullptr);
  const engine::SceneObject* templateCube = objectTest.Get();
  // The cubes move under the model root in one pass at the end: one by one, each move would
  // shift the scene root's long child list.
  std::vector<std::pair<engine::SceneObject*, engine::SceneObject*>> moves;
  moves.reserve(gridVoxels.size());
  for (size_t i = 0; i < gridVoxels.size() && templateCube; ++i) {
    if (i % 4096 == 0) {
      Progress("cubes", static_cast<float>(i) / static_cast<float>(gridVoxels.size()));
      if (cancelled_) {
        // The cubes made so far still go under the model root, so that a cancel does not leave
        // them loose in the scene.
        GetScene().SetParents(moves, true);
        return;
      }
    }
    const glm::ivec3 cell = gridVoxels[i].cell - lo;
    auto& slot = gridCells_[CubePositionIndex::KeyOf(cell)];
    if (slot) continue;  // the same cell twice: the first colour stays
    // Only a provisional face: the first side without a neighbour. CloseSurface works out the
    // final list. A cube with neighbours on all six sides keeps face 0 until it is dropped there.
    glm::vec3 face = tessera::CubeTemplate::FaceDirection(0);
    for (int f = 0; f < tessera::CubeTemplate::FACE_COUNT; ++f) {
      const glm::vec3 d = tessera::CubeTemplate::FaceDirection(f);
      if (!gridCells_.contains(CubePositionIndex::KeyOf(cell + glm::ivec3(glm::round(d))))) {
        face = d;
        break;
      }
    }
    engine::SceneObject* cube = CopyObject(GetScene(), *templateCube);
    AddColoredCube(cube, MapToPalette(Quantize8Bit(gridVoxels[i].color)), face);
    cube->GetTransform().SetLocalScale(glm::vec3(cubeSize));
    cube->GetTransform().SetPosition(GridCenterOf(cell));
    moves.emplace_back(cube, parent.Get());
    slot = cube->GetComponent<CubeController>();
    gridOrder_.push_back(cell);
    ++cubeTotal_;
  }
  // Has to come before FinishScan, because CloseSurface may destroy some of these cubes and
  // `moves` holds bare pointers.
  GetScene().SetParents(moves, true);
  Progress("cubes", 1.0f);
  FinishScan();
}

// --- Assembly ------------------------------------------------------------------------------------

engine::Task VoxelizationTest::SetParent(engine::Ref<engine::SceneObject> parentObject,
                                         engine::Ref<engine::SceneObject> child) {
  co_await engine::WaitForSeconds{SET_PARENT_DELAY};
  if (child && parentObject) child->SetParent(parentObject.Get(), true);
}

void VoxelizationTest::QueueSetParent(const engine::Ref<engine::SceneObject>& parentObject,
                                      engine::SceneObject* child) {
  // One task for all the cubes of the scan, started with the first: they all move in the same
  // frame as SetParent's tasks would, and the model root's long child list is compacted once
  // instead of shifted once per cube.
  if (pendingParents_.empty()) StartCoroutine(CR_SetParents());
  pendingParents_.emplace_back(parentObject, child);
}

engine::Task VoxelizationTest::CR_SetParents() {
  co_await engine::WaitForSeconds{SET_PARENT_DELAY};
  // The references are tested only now, after the wait, since CloseSurface may have destroyed
  // cubes or whole groups in the meantime. Emptying the list afterwards lets QueueSetParent start
  // a new task for cubes that come later.
  std::vector<std::pair<engine::SceneObject*, engine::SceneObject*>> moves;
  moves.reserve(pendingParents_.size());
  for (const auto& [parentObject, child] : pendingParents_)
    if (parentObject && child) moves.emplace_back(child.Get(), parentObject.Get());
  pendingParents_.clear();
  GetScene().SetParents(moves, true);
}

// CombineMesh works on the group's children, so this wait has to end after CR_SetParents has moved
// the cubes in. The arguments are taken by value because the coroutine outlives the loop that
// starts it.
engine::Task VoxelizationTest::WaitCombine(engine::Ref<engine::SceneObject> parentObject,
                                           engine::MaterialPtr material, float timeDelay) {
  co_await engine::WaitForSeconds{timeDelay};
  if (parentObject) CombineMesh(parentObject.Get(), material);
}

// The order of the steps matters. FindVisibleFace runs on the cubes first, then CreateNewMesh
// gathers the faces that are active, and only afterwards are the faces and body renderers of the
// single cubes switched off; done earlier, the combined mesh would come out empty. The box
// colliders added at the end are what AddToBlock later finds the cubes by.
void VoxelizationTest::CombineMesh(engine::SceneObject* objectCombine, const engine::MaterialPtr& material) {
  for (size_t i = 0; i < objectCombine->ChildCount(); ++i) {
    engine::SceneObject* child = objectCombine->GetChild(i);
    auto* cube = child->GetComponent<CubeController>();
    if (!cube) continue;
    cube->FindVisibleFace();
    if (auto* body = cube->BodyRenderer()) {
      body->SetCastShadows(false);
      body->SetReceiveShadows(false);
    }
  }
  CreateNewMesh(material, objectCombine);
  for (size_t i = 0; i < objectCombine->ChildCount(); ++i) {
    engine::SceneObject* child = objectCombine->GetChild(i);
    // CreateNewMesh has just put the LOD objects under this same group. Without the test by name
    // they would get colliders and lose the renderers that draw the model.
    if (!child->ActiveSelf() || IsLodObject(*child)) continue;
    child->AddComponent<engine::BoxCollider>();
    if (engine::SceneObject* faces = child->GetChild(0)) faces->SetActive(false);
    if (auto* body = child->GetComponent<engine::MeshRenderer>()) body->SetEnabled(false);
  }
}

void VoxelizationTest::CreateNewMesh(const engine::MaterialPtr& material, engine::SceneObject* objectUseMesh) {
  auto* filter = objectUseMesh->AddComponent<engine::MeshFilter>();
  auto* renderer = objectUseMesh->AddComponent<engine::MeshRenderer>();
  renderer->SetCastShadows(false);
  renderer->SetReceiveShadows(false);

  std::vector<engine::CombineInstance> instances;
  for (size_t i = 0; i < objectUseMesh->ChildCount(); ++i) {
    engine::SceneObject* child = objectUseMesh->GetChild(i);
    if (!child->GetComponent<CubeController>()) continue;
    engine::SceneObject* faces = child->GetChild(0);
    if (!faces) continue;
    for (const auto& face : faces->Children()) {
      // A face that is being destroyed remains a child until the frame ends, so it has to be left
      // out here. The others are placed by their world matrix, which fits as long as the group
      // keeps the untouched transform it was created with.
      if (!face->ActiveSelf() || face->PendingDestroy()) continue;
      if (auto* f = face->GetComponent<engine::MeshFilter>(); f && f->SharedMesh())
        instances.push_back({f->SharedMesh().get(), face->GetTransform().LocalToWorld()});
    }
  }
  auto mesh = engine::CombineMeshes(instances);
  mesh->SetName(objectUseMesh->Name());
  filter->SetSharedMesh(mesh);
  // Has to be set before CreateLodGroup, which copies the material from this renderer.
  renderer->SetSharedMaterial(material);
  CreateLodGroup(objectUseMesh, mesh);
}

// Two new children share the combined mesh: one with the group's own material serves levels 0 and
// 1, the other with a LOD material serves level 2. The group's renderer is switched off at the
// end, as it would draw the same mesh a second time.
void VoxelizationTest::CreateLodGroup(engine::SceneObject* objectAddLOD, const std::shared_ptr<engine::Mesh>& lODMesh) {
  auto* lod = objectAddLOD->AddComponent<engine::LODGroup>();
  std::vector<engine::LOD> lods = lod->GetLODs();
  lods.resize(std::max<size_t>(lods.size(), 3));

  if (lODMaterial.empty()) lODMaterial.push_back(tessera::SharedMaterials::Current().Lod());
  engine::SceneObject* far = GetScene().CreateObject(tessera::ColorController::LOD_OBJECT);
  far->SetParent(objectAddLOD, true);
  far->AddComponent<engine::MeshFilter>(lODMesh);
  // The index moves on by one per group and stays at the last material: from 0, with three
  // materials, the groups take 0, 1, 2, 2 and so on. The clamp covers an index that starts out of
  // range.
  const size_t lodIndex = static_cast<size_t>(std::clamp(currentLODMaterialIndex, 0, static_cast<int>(lODMaterial.size()) - 1));
  auto* farRenderer = far->AddComponent<engine::MeshRenderer>(lODMaterial[lodIndex]);

  auto* groupRenderer = objectAddLOD->GetComponent<engine::MeshRenderer>();
  engine::SceneObject* numbers = GetScene().CreateObject(tessera::ColorController::LOD_OBJECT_ORG);
  numbers->SetParent(objectAddLOD, true);
  numbers->AddComponent<engine::MeshFilter>(lODMesh);
  auto* numberRenderer =
      numbers->AddComponent<engine::MeshRenderer>(groupRenderer ? groupRenderer->SharedMaterial() : nullptr);

  lods[0].renderers = {numberRenderer};
  lods[1].renderers = {numberRenderer};
  lods[1].screenRelativeTransitionHeight = tessera::ModelLoader::LOD_ORG_TRANSITION;
  lods[2].renderers = {farRenderer};
  lods[2].screenRelativeTransitionHeight = tessera::ModelLoader::LOD_FAR_TRANSITION;
  lods.resize(3);
  lod->SetLODs(std::move(lods));

  if (currentLODMaterialIndex < static_cast<int>(lODMaterial.size()) - 1) ++currentLODMaterialIndex;
  if (groupRenderer) groupRenderer->SetEnabled(false);
}

engine::Task VoxelizationTest::DisableOriginalMesh() {
  co_await engine::WaitForSeconds{FINISH_DELAY};
  engine::SceneObject* root = parent.Get();
  if (root && quadTemplate) {
    engine::SceneObject* plate = CopyObject(GetScene(), *quadTemplate.Get(), root);
    const glm::vec3 s = plate->GetTransform().LocalScale();
    // Scale divided by world size is the scale needed per unit of length: a plate 10 wide at scale
    // 1 needs 0.05 to match a model 0.5 wide, and PLATE_MARGIN then adds its share. A plate
    // without width or depth gives no finite number and keeps its scale.
    const auto* renderer = plate->GetComponent<engine::MeshRenderer>();
    const glm::vec3 b = renderer ? renderer->WorldBounds().Size() : glm::vec3(1.0f);
    // Our plate mesh lies in its local xz plane, so its depth is its local z (a plate standing in
    // xy and turned flat would use y instead).
    float x = s.x / b.x * sizeX;
    x = x + x * PLATE_MARGIN;
    float z = s.z / b.z * sizeZ;
    z = z + z * PLATE_MARGIN;
    if (std::isfinite(x) && std::isfinite(z)) plate->GetTransform().SetLocalScale(glm::vec3(x, s.y, z));
  }
  if (engine::SceneObject* source = Owner()->GetChild(0)) source->SetActive(false);
}

// FINISH_DELAY has to leave time for CombineMesh, whose colliders the search for blocks needs.
// blocksBuilt_ is set even when CreateBlock finds no model root, so CR_Finish does not wait for
// ever.
engine::Task VoxelizationTest::WaitCreateBlock() {
  co_await engine::WaitForSeconds{FINISH_DELAY};
  CreateBlock();
  blocksBuilt_ = true;
}

// Works through one colour group at a time, starting from each cube that has no block yet; a cube
// taken in by a neighbour's search is skipped. The block objects go under the group only after the
// loop over its children, so the list being walked does not grow.
void VoxelizationTest::CreateBlock() {
  engine::SceneObject* root = parent.Get();
  if (!root) return;
  for (size_t g = 0; g < root->ChildCount(); ++g) {
    engine::SceneObject* group = root->GetChild(g);
    if (!group->GetComponent<tessera::ColorController>()) continue;
    std::vector<engine::Ref<tessera::BlockOfCube>> blocks;
    for (size_t i = 0; i < group->ChildCount(); ++i) {
      auto* cube = group->GetChild(i)->GetComponent<CubeController>();
      if (cube && !cube->currentBlockObject) AddToBlock(cube, 0, nullptr, blockCount, blocks);
    }
    for (const auto& ref : blocks) {
      tessera::BlockOfCube* block = ref.Get();
      if (!block) continue;
      block->StartCombineMesh(&group->GetTransform());
      block->Owner()->SetParent(group, true);
      if (auto* r = block->GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
    }
  }
}

// Merges first and joins second: the blocks of this colour found around the cube become one, then
// the cubes of this colour in reach are added to it. The other way round, a cube could stay listed
// in two blocks, because JoinBlock does not remove it from its old one. The cube itself is among
// the overlaps and joins in the same loop.
void VoxelizationTest::AddToBlock(CubeController* cube, int index, engine::SceneObject* unusedParent, int& blocks,
                                  std::vector<engine::Ref<tessera::BlockOfCube>>& blockList) {
  (void)index;
  (void)unusedParent;
  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  // A radius of one cube reaches the touching neighbours, diagonal ones included: with colliders
  // that fill their cells, the nearest points are 0.5, 0.71 or 0.87 cubes from the centre, while
  // the cells beyond start at 1.5.
  const std::vector<engine::Collider*> colliders = physics.OverlapSphere(cube->GetTransform().Position(), cubeSize);
  tessera::BlockOfCube* found = nullptr;
  for (engine::Collider* collider : colliders) {
    auto* other = collider->Owner()->GetComponent<CubeController>();
    if (!other || other->colorIndex != cube->colorIndex) continue;
    engine::SceneObject* blockObject = other->currentBlockObject.Get();
    auto* block = blockObject ? blockObject->GetComponent<tessera::BlockOfCube>() : nullptr;
    if (!block) continue;
    if (!found) {
      found = block;
    } else if (block != found) {
      // The absorbed block has to leave the list, or CreateBlock would still combine a mesh for
      // it, as its object lives until the end of the frame. After CombineBlocks its cubes name
      // `found`, so further colliders of that block do not lower the count again.
      --blocks;
      blockList.erase(std::remove_if(blockList.begin(), blockList.end(),
                                     [&](const engine::Ref<tessera::BlockOfCube>& r) { return r.Get() == block; }),
                      blockList.end());
      CombineBlocks(*found, *block);
    }
  }
  if (!found) {
    ++blocks;
    engine::SceneObject* blockObject = GetScene().CreateObject("block" + std::to_string(blocks));
    found = blockObject->AddComponent<tessera::BlockOfCube>();
    if (std::none_of(blockList.begin(), blockList.end(), [&](const auto& r) { return r.Get() == found; }))
      blockList.emplace_back(found);
    blockObject->AddComponent<engine::MeshFilter>();
    blockObject->AddComponent<engine::MeshRenderer>();
  }
  for (engine::Collider* collider : colliders) {
    auto* other = collider->Owner()->GetComponent<CubeController>();
    if (other && other->colorIndex == cube->colorIndex) JoinBlock(*other, *found);
  }
}

// What SetCurrentBlock does, without its search of the block's list: a cube is listed in exactly
// the block its currentBlockObject names (blocks only ever absorb others, which are then
// destroyed), so the search is needed only to know that, and it made large blocks quadratic.
void VoxelizationTest::JoinBlock(CubeController& cube, tessera::BlockOfCube& block) {
  if (cube.currentBlockObject.Get() == block.Owner()) return;
  cube.currentBlockObject = block.Owner();
  block.cubeInBlock.emplace_back(&cube);
}

// BlockOfCube::CombineBlock with the same shortcut: the other block's cubes move over, then it goes.
void VoxelizationTest::CombineBlocks(tessera::BlockOfCube& into, tessera::BlockOfCube& other) {
  // JoinBlock adds only to the list of `into`, so the one walked here does not change. The two
  // blocks must differ, because `other` is destroyed below.
  for (const auto& ref : other.cubeInBlock)
    if (CubeController* c = ref.Get()) JoinBlock(*c, into);
  GetScene().Destroy(other.Owner());
}

// --- Saving --------------------------------------------------------------------------------------

engine::Task VoxelizationTest::CR_Finish() {
  co_await engine::WaitUntil{[this] { return blocksBuilt_; }};
  // Merged blocks and stripped faces are destroyed at the end of the frame that removed them.
  co_await engine::NextFrame{};
  // Says that the building is over, not that a file exists: saved_ and saveError_ tell how the
  // saving went.
  finished_ = true;
  if (assetPath.empty()) co_return;
  if (auto saved = SaveModel(); !saved) {
    saveError_ = saved.ErrorMessage();
    engine::LogError("VoxelizationTest: ", saveError_);
  }
}

engine::Result<tessera::ModelAsset> VoxelizationTest::PrepareSave() const {
  // Present only after a direct build, which was already given setupDelay through its options, so
  // it is handed out as it is.
  if (builtAsset_) return *builtAsset_;
  const engine::SceneObject* root = parent.Get();
  if (!root) return engine::MakeError("model '" + modelName + "' has not been built");
  auto asset = tessera::ModelLoader::Capture(*root);
  if (!asset) return asset;
  // Groups are authored without a colour of their own: the game shows originalColor until the
  // player picks another (capturing after the groups' first frame would store that copy).
  for (tessera::GroupAsset& g : asset->groups) g.currentColor = engine::Color::Clear();
  // A delay of 0 or more is taken as given, with the fixed SETUP_BATCH; a negative one asks for a
  // pace worked out from the sizes of the groups.
  if (setupDelay >= 0) {
    asset->numberOfCubeEachSetting = SETUP_BATCH;
    asset->delayTime = setupDelay;
  } else {
    std::vector<size_t> childCounts;
    for (const auto& child : root->Children()) childCounts.push_back(child->ChildCount());
    const SetupPace pace = PaceSetup(childCounts);
    asset->numberOfCubeEachSetting = pace.numberOfCubeEachSetting;
    asset->delayTime = pace.delayTime;
  }
  return asset;
}

size_t VoxelizationTest::SetupBatches(const std::vector<size_t>& childCounts, int batch) {
  // As Model::SettingEachCube runs them: floor(c / batch) + 1 for each root child.
  size_t batches = 0;
  // Children of 120 and 30 with a batch of 50 make 3 and 1, so 4 batches; an exact multiple such
  // as 100 still makes 3. The max keeps a batch of 0 from dividing by zero.
  for (const size_t c : childCounts) batches += c / static_cast<size_t>(std::max(1, batch)) + 1;
  return batches;
}

// Keeps the default pace when its total wait fits into SETUP_SECONDS. Otherwise the batch doubles
// until even a wait of MIN_SETUP_DELAY per batch would fit, or until it is no longer below
// MAX_SETUP_BATCH. The delay is then the time shared out among the batches, so 500 batches in a
// budget of 10 seconds would wait 0.02 each, with SETUP_DELAY as the upper limit.
VoxelizationTest::SetupPace VoxelizationTest::PaceSetup(const std::vector<size_t>& childCounts) {
  SetupPace pace;
  const auto seconds = [&](const SetupPace& p) {
    return static_cast<double>(SetupBatches(childCounts, p.numberOfCubeEachSetting)) * p.delayTime;
  };
  // A model without children needs 0 seconds and leaves here, so the division below does not meet
  // zero batches.
  if (seconds(pace) <= SETUP_SECONDS) return pace;
  // Shorter waits first, down to a batch every other frame at 60 frames a second; then more
  // cubes a batch (a batch only colours its cubes: thousands fit in a frame).
  while (static_cast<double>(SetupBatches(childCounts, pace.numberOfCubeEachSetting)) *
                 MIN_SETUP_DELAY >
             SETUP_SECONDS &&
         pace.numberOfCubeEachSetting < MAX_SETUP_BATCH)
    pace.numberOfCubeEachSetting *= 2;
  const auto batches = static_cast<double>(SetupBatches(childCounts, pace.numberOfCubeEachSetting));
  pace.delayTime = static_cast<float>(
      std::clamp(SETUP_SECONDS / batches, 0.0, static_cast<double>(SETUP_DELAY)));
  return pace;
}

engine::Result<void> VoxelizationTest::SaveAsset(const tessera::ModelAsset& asset, const std::string& path) {
  return asset.WriteFile(path);
}

// saved_ is set only once the file has been written; an error on the way goes back to the caller,
// and CR_Finish keeps it in saveError_.
engine::Result<void> VoxelizationTest::SaveModel() {
  if (assetPath.empty()) return engine::MakeError("model '" + modelName + "': no asset path to save to");
  auto asset = PrepareSave();
  if (!asset) return engine::MakeError(asset.ErrorMessage());
  auto written = SaveAsset(*asset, assetPath);
  if (!written) return written;
  saved_ = true;
  return {};
}

}  // namespace voxelizer
