/*
 * Turns a model asset into scene objects and back again. LoadAsset maps a resource path to a file
 * and decodes it; a ModelBuild then creates the root, each colour group with its cubes, and last
 * the ground plate, spending a budget of cubes per Step. A finished group hands the faces its
 * cubes collected to a FaceMerge, which works on a thread or inline, and AdoptMerges puts the
 * merged mesh on the group once it is ready. Capture reads the same tree back, so both sides
 * depend on one child order: cubes, the two level-of-detail objects, then blocks, with the plate
 * last under the root.
 */
#include "game/model/ModelLoader.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <unordered_map>

#ifdef __GLIBC__
#include <malloc.h>  // malloc_trim
#endif

#include "engine/base/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/FaceRectangles.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshCombine.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/BlockOfCube.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/CubeTemplate.h"
#include "game/model/Model.h"
#include "game/model/SharedMaterials.h"

namespace tessera {
namespace {

engine::MaterialPtr Resolve(const SharedMaterials& materials, const MaterialRef& ref) {
  switch (ref.kind) {
    case MaterialRef::Kind::Number:
      return materials.Number(ref.index);
    case MaterialRef::Kind::Lod:
      // One far-view material serves every level index the voxelizer handed out.
      return materials.Lod();
    // Leaves the switch instead of returning, so the one return after it also serves a kind value
    // outside the enum.
    case MaterialRef::Kind::Color:
      break;
  }
  return materials.Color();
}

// `shadows` sets casting and receiving together. The plate and the two level-of-detail renderers
// are added without this helper and keep the component's own shadow settings.
engine::MeshRenderer* AddRenderer(engine::SceneObject& o, engine::MaterialPtr material, bool enabled,
                                  bool shadows) {
  auto* r = o.AddComponent<engine::MeshRenderer>(std::move(material));
  r->SetEnabled(enabled);
  r->SetCastShadows(shadows);
  r->SetReceiveShadows(shadows);
  return r;
}

// The faces of one cube, appended in face order; `cubeVertexStart` gets where the next cube's
// vertices begin.
void CollectCubeFaces(const CubeController& cube, std::vector<engine::CombineInstance>& faces,
                      std::vector<uint32_t>* cubeVertexStart) {
  const size_t from = faces.size();
  cube.CollectFaces(faces, false);
  if (!cubeVertexStart) return;
  // The table is a running total. Starting from {0}, a cube whose faces have 12 vertices and then
  // one with 8 give {0, 12, 20}, so cube i owns the vertices from entry i up to entry i + 1. A
  // cube without faces repeats the last total and owns an empty range.
  uint32_t vertices = cubeVertexStart->empty() ? 0 : cubeVertexStart->back();
  for (size_t i = from; i < faces.size(); ++i)
    if (faces[i].mesh) vertices += static_cast<uint32_t>(faces[i].mesh->VertexCount());
  cubeVertexStart->push_back(vertices);
}

// Every face of the cubes in order, each placed by its own world matrix: what the voxelizer
// merges, so the vertices come out the same to the bit. The triangles are kept by the way they
// face, so a renderer draws only the sides a view can see. `cellOfQuad`, when given, asks for
// faces side by side merged into rectangles and gets the cell that draws each face.
std::shared_ptr<engine::Mesh> MergeCollectedFaces(const std::vector<engine::CombineInstance>& faces,
                                                  std::string name,
                                                  std::vector<uint32_t>* cellOfQuad = nullptr) {
  auto mesh = engine::CombineMeshes(faces);
  mesh->SetName(std::move(name));
  // The two ways exclude each other: merging into rectangles yields a new mesh and returns it as
  // it is, while the plain mesh keeps one quad per face and has its triangles grouped here.
  if (cellOfQuad) {
    engine::FaceRectangles merged = engine::MergeFaceRectangles(*mesh);
    *cellOfQuad = std::move(merged.cellOfQuad);
    // The move is spelled out because a member of a local object is not moved implicitly on
    // return.
    return std::move(merged.mesh);
  }
  mesh->GroupTrianglesByDirection();
  return mesh;
}

// Merges at once on the calling thread, with neither a vertex table nor rectangles. Two faces per
// cube is only a starting capacity; the list grows past it when needed.
std::shared_ptr<engine::Mesh> MergeFaces(const std::vector<CubeController*>& cubes,
                                         std::string name) {
  std::vector<engine::CombineInstance> faces;
  faces.reserve(cubes.size() * 2);
  for (const CubeController* cube : cubes) CollectCubeFaces(*cube, faces, nullptr);
  return MergeCollectedFaces(faces, std::move(name));
}

}  // namespace

// Works in two stages: the text of the path is checked first, then the joined path must still lie
// inside the folder, which catches relative climbs such as "../x". The extension is added here, so
// callers pass "pack/cat" and get "pack/cat.tmodel" under the folder. An embedded null is refused
// because C file calls would end the name there.
engine::Result<std::string> ModelLoader::ResolvePath(const std::string& assetsFolder,
                                                     const std::string& resourcePath) {
  if (resourcePath.empty()) return engine::MakeError("model resource path is empty");
  if (resourcePath.find('\0') != std::string::npos || resourcePath.front() == '/' ||
      resourcePath.find('\\') != std::string::npos)
    return engine::MakeError("model resource path '" + resourcePath + "' is not a relative path");
  const std::string path = engine::files::Join(assetsFolder, resourcePath + std::string(ModelAsset::EXTENSION));
  if (!engine::files::IsInside(assetsFolder, path))
    return engine::MakeError("model resource path '" + resourcePath + "' leaves the assets folder");
  return path;
}

// Unlike AssetFile, this adds no extension, so the reference must carry its own, and a refusal is
// an empty string instead of an error.
std::string ModelLoader::ContentFile(const std::string& reference) {
  std::string folder = engine::paths::AssetsPath();
  std::string rest = reference;
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // What follows the prefix is then taken relative to the user models folder.
  if (rest.rfind(USER_CONTENT_PREFIX, 0) == 0) {
    folder = engine::files::Join(engine::paths::PersistentDataPath(), USER_MODELS_FOLDER);
    rest = rest.substr(std::string_view(USER_CONTENT_PREFIX).size());
  }
  if (rest.empty() || rest.front() == '/' || rest.find('\0') != std::string::npos) return {};
  const std::string path = engine::files::Join(folder, rest);
  return engine::files::IsInside(folder, path) ? path : std::string();
}

// The prefix is stripped before ResolvePath checks anything, so a reference made of the prefix
// alone fails there as an empty path, and error texts show the path without the prefix.
engine::Result<std::string> ModelLoader::AssetFile(const std::string& resourcePath) {
  std::string folder = engine::paths::AssetsPath();
  std::string rest = resourcePath;
  if (rest.rfind(USER_CONTENT_PREFIX, 0) == 0) {
    folder = engine::files::Join(engine::paths::PersistentDataPath(), USER_MODELS_FOLDER);
    rest = rest.substr(std::string_view(USER_CONTENT_PREFIX).size());
  }
  return ResolvePath(folder, rest);
}

// Touches no scene object, which lets ModelLoadJob call it from its worker thread. The path error
// is wrapped again because the two Result types differ.
engine::Result<ModelAsset> ModelLoader::LoadAsset(const std::string& resourcePath) {
  auto path = AssetFile(resourcePath);
  if (!path) return engine::MakeError(path.ErrorMessage());
  return ModelAsset::ReadFile(*path);
}

engine::Result<engine::SceneObject*> ModelLoader::Load(engine::Scene& scene, const std::string& resourcePath,
                                                       engine::SceneObject* parent) {
  auto asset = LoadAsset(resourcePath);
  if (!asset) {
    engine::LogError("Cannot load model: ", asset.ErrorMessage());
    return engine::MakeError(asset.ErrorMessage());
  }
  return Instantiate(scene, *asset, parent);
}

engine::SceneObject* ModelLoader::Instantiate(engine::Scene& scene, const ModelAsset& asset,
                                              engine::SceneObject* parent) {
  // The unlimited budget lets the first Step create every group and the plate; further rounds of
  // the loop only wait for merges that are still out.
  engine::SceneObject* root = scene.Instantiate([&](engine::Scene& s) {
    ModelBuild build(s, asset, /*asleep=*/false);
    while (!build.Step(std::numeric_limits<size_t>::max())) {
    }
    return build.Root();
  });
  // The parent comes after the build. Until then the root has none, so the world matrices by which
  // the cubes' faces are merged do not include the parent's placement.
  if (parent && root) root->SetParent(parent, false);
  return root;
}

// --- FaceMerge ----------------------------------------------------------------------------------

namespace {
std::atomic<int> g_mergeWorkers{0};
}  // namespace

int FaceMerge::WorkersRunning() {
  return g_mergeWorkers.load();
}

// Only the hold flag is reset. The worker count is left alone because each running worker takes
// itself off it when it ends.
void FaceMerge::ResetStatics() {
  holdWorkersForTests = false;
}

// Takes over the collected faces; the vertex table goes straight into the result, as merging does
// not change it. Without `background` nothing is merged here: the first Finished or Take does it
// on the calling thread. With it the worker captures `this`, so the object must stay at its
// address until the thread is joined; ModelBuild holds it by unique_ptr.
FaceMerge::FaceMerge(std::vector<engine::CombineInstance> faces,
                     std::vector<uint32_t> cubeVertexStart, std::string name, bool rectangles,
                     bool background)
    : faces_(std::move(faces)), name_(std::move(name)), rectangles_(rectangles) {
  result_.cubeVertexStart = std::move(cubeVertexStart);
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  (void)background;  // no threads: merged on the first Finished
#else
  if (!background) return;
  // The faces point into the template meshes: they stay alive while the worker reads them.
  keep_.push_back(CubeTemplate::BodyMesh());
  for (int f = 0; f < CubeTemplate::FACE_COUNT; ++f) keep_.push_back(CubeTemplate::FaceMesh(f));
  // Counted before the thread is created, so WorkersRunning includes a worker that has been
  // started but has not yet had its turn.
  g_mergeWorkers.fetch_add(1);
  worker_ = std::thread([this] {
    while (holdWorkersForTests.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Run();
#ifdef __GLIBC__
    // The merge's scratch (the faces combined before they become rectangles) was freed in this
    // thread's own allocator arena, which would keep it for good: a big model's load left about
    // 150 MiB resident that way.
    malloc_trim(0);
#endif
    // The count drops before the flag is raised, so whoever sees Finished return true no longer
    // finds this worker counted. The release store pairs with the acquire load in Finished and
    // comes last, after the result has been written.
    g_mergeWorkers.fetch_sub(1);
    finished_.store(true, std::memory_order_release);
  });
#endif
}

// The worker writes into this object's members, so destruction has to wait for it. Dropping a
// merge that is still running therefore blocks; Abandon hands such merges to its caller instead.
FaceMerge::~FaceMerge() {
  if (worker_.joinable()) worker_.join();
}

void FaceMerge::Run() {
  // Nothing may escape a worker thread: that would end the game.
  try {
    result_.mesh = MergeCollectedFaces(faces_, name_, rectangles_ ? &result_.cellOfQuad : nullptr);
  } catch (...) {
    // Kept for Take, which rethrows it on the thread that asks for the result.
    fault_ = std::current_exception();
  }
  // Set after a failure as well: the face list is emptied next, so a second run would merge
  // nothing and hide the fault that Take has to report.
  ran_ = true;
  faces_ = {};
}

// While a worker exists only the atomic flag is read, since ran_ is a plain member the worker may
// be writing. Without a worker this call is no mere query: the first one does the whole merge and
// then returns true.
bool FaceMerge::Finished() {
  if (worker_.joinable()) return finished_.load(std::memory_order_acquire);
  if (!ran_) Run();
  return true;
}

// Blocks if the worker is still busy; the join also makes its writes visible here. The result is
// moved out, so it can be taken once. A fault from the merge is thrown from here, and through
// AdoptMerges it reaches the caller of Step.
FaceMerge::Result FaceMerge::Take() {
  if (worker_.joinable()) worker_.join();
  if (!ran_) Run();
  if (fault_) std::rethrow_exception(fault_);
  return std::move(result_);
}

// --- ModelBuild ---------------------------------------------------------------------------------

ModelBuild::ModelBuild(engine::Scene& scene, const ModelAsset& asset, bool asleep,
                       bool backgroundMerges)
    : scene_(scene), asset_(asset), asleep_(asleep), backgroundMerges_(backgroundMerges) {}

ModelBuild::~ModelBuild() = default;

// True when all objects exist and only face merges are out. Another Step then has nothing to build
// and just polls the merges.
bool ModelBuild::Waiting() const {
  return !done_ && plateBuilt_ && !merges_.empty();
}

// Takes whatever merges are ready, in any order, and returns true when none is left. For inline
// merges the call to Finished does the work, so this is also where they run.
bool ModelBuild::AdoptMerges() {
  for (auto it = merges_.begin(); it != merges_.end();) {
    if (!it->merge->Finished()) {
      ++it;
      continue;
    }
    FaceMerge::Result merged = it->merge->Take();
    // The group is read before the entry is erased, since erasing invalidates the entry. A group
    // destroyed in the meantime gives null, and its mesh is dropped.
    engine::SceneObject* group = it->group.Get();
    it = merges_.erase(it);
    if (!group) continue;
    // The group face mesh: drawn by the group once complete and by both level-of-detail objects,
    // which follow the cubes.
    group->GetComponent<engine::MeshFilter>()->SetSharedMesh(merged.mesh);
    auto* controller = group->GetComponent<ColorController>();
    // The table has one entry more than there are cubes. With 3 cubes it has 4 entries, so
    // children 3 and 4 are the level-of-detail objects and the blocks start at child 5.
    const size_t cubes = merged.cubeVertexStart.empty() ? 0 : merged.cubeVertexStart.size() - 1;
    for (size_t i = cubes; i < cubes + 2 && i < group->ChildCount(); ++i)
      if (auto* filter = group->GetChild(i)->GetComponent<engine::MeshFilter>())
        filter->SetSharedMesh(merged.mesh);
    controller->SetFaceMeshLayout(merged.mesh, std::move(merged.cubeVertexStart),
                                  std::move(merged.cellOfQuad));
  }
  return merges_.empty();
}

engine::SceneObject* ModelBuild::Root() const {
  return root_.Get();
}

// Builds up to `cubes` more cubes and returns true once everything, merges included, is in place.
// Progress is kept in group_, groupObject_, cubes_ and the collected faces, so a call can stop in
// the middle of a group and the next one goes on from there. Once done, further calls return true
// and change nothing.
bool ModelBuild::Step(size_t cubes) {
  if (done_) return true;
  const SharedMaterials materials = SharedMaterials::Current();
  if (!started_) {
    started_ = true;
    // The highest index plus one is the number of materials needed: index 7 asks for 8, and -1,
    // meaning none, asks for 0. It must come before the groups resolve their number materials.
    // ModelLoadJob prepares the pictures for the same count.
    materials.EnsureNumbers(asset_.MaxNumberIndex() + 1);
    engine::SceneObject* model = scene_.CreateObject(asset_.name);
    // Asleep, nothing in the subtree runs, is drawn or is hit until Wake.
    if (asleep_) model->SetActive(false);
    model->SetTag(Model::TAG);
    auto* modelComponent = model->AddComponent<Model>();
    modelComponent->numberOfCubeEachSetting = asset_.numberOfCubeEachSetting;
    modelComponent->delayTime = asset_.delayTime;
    root_ = model;
  }
  engine::SceneObject* model = root_.Get();
  // Destroyed under the build (a scene reload): nothing more to build on.
  if (!model) {
    // Clearing destroys the merges and so waits for any running worker. Returning true ends the
    // caller's loop, and Wake then gives null because the root is gone.
    merges_.clear();
    return done_ = true;
  }
  AdoptMerges();

  while (group_ < asset_.groups.size()) {
    // Checked before a group is opened, so a budget used up exactly at a group's end leaves the
    // next group for the next call. After the last group the loop ends first, and the plate is
    // still built in the same call.
    if (cubes == 0) return false;
    const GroupAsset& g = asset_.groups[group_];
    const engine::MaterialPtr groupMaterial = Resolve(materials, g.material);
    if (!groupObject_) {
      engine::SceneObject* group = scene_.CreateObject(g.name, model);
      auto* controller = group->AddComponent<ColorController>();
      controller->originalColor = g.originalColor;
      controller->currentColor = g.currentColor;
      controller->colorIndex = g.colorIndex;
      group->AddComponent<engine::MeshFilter>();
      AddRenderer(*group, groupMaterial, g.rendererEnabled, false);
      auto* lod = group->AddComponent<engine::LODGroup>();
      lod->SetEnabled(g.lodEnabled);
      groupObject_ = group;
      cubes_.clear();
      cubes_.reserve(g.cubes.size());
      faces_.clear();
      faces_.reserve(g.cubes.size() * 2);
      // The leading 0 is where the first cube's vertices begin; each cube then appends its end,
      // which leaves one entry more than there are cubes.
      cubeVertexStart_.assign(1, 0);
      cubeVertexStart_.reserve(g.cubes.size() + 1);
    }
    engine::SceneObject* group = groupObject_;
    // With groups of 5 and 4 cubes and a budget of 3, the first Step builds 3 cubes. The second
    // builds the remaining 2, finishes the group and spends the last 1 on the next group; the
    // third builds the other 3 and goes on to the plate.
    const size_t to = std::min(g.cubes.size(), cubes_.size() + cubes);
    cubes -= to - cubes_.size();
    while (cubes_.size() < to) {
      const CubeAsset& c = g.cubes[cubes_.size()];
      engine::SceneObject* cubeObject =
          scene_.CreateObject(std::string(CubeTemplate::CUBE_NAME), group);
      // The placement must be set before the faces are collected further down, because each face
      // is merged by its world matrix.
      cubeObject->GetTransform().SetLocalPosition(c.position);
      cubeObject->GetTransform().SetLocalScale(glm::vec3(c.scale));
      auto* cube = cubeObject->AddComponent<CubeController>();
      cube->colorIndex = c.colorIndex;
      cube->color = c.color;
      cube->visibleFace = c.visibleFace;
      cube->visibleFaces = c.visibleFaces;
      cube->isCurrentRender = c.isCurrentRender;
      cube->hasColored = c.hasColored;
      cube->hasActiveBlock = c.hasActiveBlock;
      cubeObject->AddComponent<engine::MeshFilter>(CubeTemplate::BodyMesh());
      AddRenderer(*cubeObject, groupMaterial, c.bodyRendererEnabled, false);
      cubeObject->AddComponent<engine::BoxCollider>(asset_.colliderCenter, asset_.colliderSize);
      engine::SceneObject* container =
          scene_.CreateObject(std::string(CubeTemplate::FACES_NAME), cubeObject);
      container->SetActive(c.facesActive);
      // Face objects wait until the cube is first shown or merged; a container that starts
      // active shows them at once.
      cube->SetPendingFaces(c.faceMask);
      // Cubes are the group's first children and are created in asset order, so a cube's position
      // in cubes_ is also its child index.
      cube->SetChildIndexHint(static_cast<int>(cubes_.size()));
      if (c.facesActive) cube->BuildFaces();
      // Collected now, so finishing the group does not walk all its cubes in one slice.
      CollectCubeFaces(*cube, faces_, &cubeVertexStart_);
      cubes_.push_back(cube);
    }
    if (cubes_.size() < g.cubes.size()) return false;
    FinishGroup(g, materials);
    // Null tells the next pass of the loop to open a new group and reset the per-group lists.
    groupObject_ = nullptr;
    ++group_;
  }

  // Reached on later calls, when the plate exists and only merges were outstanding. The assignment
  // stores the outcome and returns it at once.
  if (plateBuilt_) return done_ = AdoptMerges();
  plateBuilt_ = true;
  const PlateAsset& p = asset_.groundPlate;
  // Created after all groups so that it is the root's last child, which is where Capture looks for
  // it.
  engine::SceneObject* plate = scene_.CreateObject(p.name, model);
  plate->GetTransform().SetLocalPosition(p.position);
  plate->GetTransform().SetLocalRotation(p.rotation);
  plate->GetTransform().SetLocalScale(p.scale);
  plate->AddComponent<engine::MeshFilter>(CubeTemplate::PlateMesh());
  auto* plateRenderer = plate->AddComponent<engine::MeshRenderer>(Resolve(materials, p.material));
  plateRenderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, p.color);
  cubes_.clear();
  return done_ = AdoptMerges();
}

// Runs once all cubes of the group exist. It relies on every cube and block index in `g` being in
// range, a rule ModelAsset::Validate covers. The order of creation matters: AdoptMerges, Capture
// and the block links below find the level-of-detail objects and blocks by child position.
void ModelBuild::FinishGroup(const GroupAsset& g, const SharedMaterials& materials) {
  engine::SceneObject* group = groupObject_;
  auto* controller = group->GetComponent<ColorController>();
  const engine::MaterialPtr groupMaterial = Resolve(materials, g.material);
  controller->listCubeRemains.reserve(g.listCubeRemains.size());
  for (const int index : g.listCubeRemains)
    controller->listCubeRemains.emplace_back(cubes_[static_cast<size_t>(index)]);

  // The group face mesh is merged on a worker (or at once) from the faces the cubes collected;
  // the group and its level-of-detail objects get it when it is back (AdoptMerges).
  merges_.push_back(
      {std::make_unique<FaceMerge>(std::move(faces_), std::move(cubeVertexStart_), g.name,
                                   ModelLoader::mergeFaceRectangles.load(), backgroundMerges_),
       engine::Ref<engine::SceneObject>(group)});
  // Both lists were moved from, which leaves their contents unspecified; this makes them
  // definitely empty.
  faces_ = {};
  cubeVertexStart_ = {};
  engine::SceneObject* far = scene_.CreateObject(ColorController::LOD_OBJECT, group);
  far->AddComponent<engine::MeshFilter>();
  auto* farRenderer = far->AddComponent<engine::MeshRenderer>(Resolve(materials, g.lodMaterial));
  engine::SceneObject* numbers = scene_.CreateObject(ColorController::LOD_OBJECT_ORG, group);
  numbers->AddComponent<engine::MeshFilter>();
  auto* numberRenderer = numbers->AddComponent<engine::MeshRenderer>(groupMaterial);
  auto* lod = group->GetComponent<engine::LODGroup>();
  // Keeps the first transition height the new component came with, or 0.5 if it has no levels.
  // Levels 0 and 1 draw the same number renderer, and only the last level switches to the far one.
  const float level0 =
      lod->GetLODs().empty() ? 0.5f : lod->GetLODs()[0].screenRelativeTransitionHeight;
  lod->SetLODs({engine::LOD(level0, {numberRenderer}),
                engine::LOD(ModelLoader::LOD_ORG_TRANSITION, {numberRenderer}),
                engine::LOD(ModelLoader::LOD_FAR_TRANSITION, {farRenderer})});
  // Built inline, the mesh is there before the next group starts, as it always was.
  if (!backgroundMerges_) AdoptMerges();

  const engine::MaterialPtr colorMaterial = materials.Color();
  std::vector<CubeController*> members;
  for (const BlockAsset& b : g.blocks) {
    engine::SceneObject* blockObject = scene_.CreateObject(b.name, group);
    auto* block = blockObject->AddComponent<BlockOfCube>();
    members.clear();
    block->cubeInBlock.reserve(b.cubes.size());
    for (const int index : b.cubes) {
      block->cubeInBlock.emplace_back(cubes_[static_cast<size_t>(index)]);
      members.push_back(cubes_[static_cast<size_t>(index)]);
    }
    // Nothing draws a block before a bomb merges it afresh (ActiceBlock), so its mesh is
    // made then; a block saved as drawn gets it now.
    auto* blockFilter = blockObject->AddComponent<engine::MeshFilter>();
    if (b.rendererEnabled) blockFilter->SetSharedMesh(MergeFaces(members, b.name));
    auto* r = AddRenderer(*blockObject, colorMaterial, b.rendererEnabled, false);
    r->SetPropertyBlockColor(engine::COLOR_PROPERTY, b.color);
  }
  // Done last because the block objects must exist. A block's child index is the cube count, plus
  // 2 for the level-of-detail objects, plus its own index: with 10 cubes, block 2 is child 14.
  // Cubes with block -1 keep no link.
  for (size_t i = 0; i < g.cubes.size(); ++i)
    if (g.cubes[i].block >= 0)
      cubes_[i]->currentBlockObject =
          group->GetChild(g.cubes.size() + 2 + static_cast<size_t>(g.cubes[i].block));
}

// Gives null until Step has returned true, and also after Abandon or when the root was destroyed.
// The parent is set before activation, so the model is already in its place when its components
// start to run.
engine::SceneObject* ModelBuild::Wake(engine::SceneObject* parent) {
  engine::SceneObject* root = root_.Get();
  if (!root || !done_) return nullptr;
  if (parent) root->SetParent(parent, false);
  root->SetActive(true);
  return root;
}

// Ends the build early and destroys what exists of the model. Merges still running are handed to
// the caller, because destroying them here would block until their workers end; the others are
// freed. done_ is set, so a later Step returns true without touching the scene.
std::vector<std::unique_ptr<FaceMerge>> ModelBuild::Abandon() {
  if (engine::SceneObject* root = root_.Get()) scene_.DestroyImmediate(root);
  root_.Reset();
  cubes_.clear();
  faces_.clear();
  groupObject_ = nullptr;
  done_ = true;
  std::vector<std::unique_ptr<FaceMerge>> running;
  for (PendingMerge& m : merges_)
    if (m.merge->Running()) running.push_back(std::move(m.merge));
  merges_.clear();
  return running;
}

// --- Capture ------------------------------------------------------------------------------------

namespace {

// A type of its own, so Capture turns only its refusals into error results; other exceptions pass
// through to the caller.
struct CaptureFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(const std::string& what) { throw CaptureFault(what); }

// Compares exactly, without tolerance. The asset has no field for a group's or block's transform,
// so even a tiny offset would be lost if it were accepted.
bool IsIdentity(const engine::Transform& t) {
  return t.LocalPosition() == glm::vec3(0.0f) && t.LocalRotation() == glm::quat(1, 0, 0, 0) &&
         t.LocalScale() == glm::vec3(1.0f);
}

// The reverse of Resolve: finds the reference for a material by the address of the shared object,
// so an equal copy of a material is not recognised.
class MaterialNames {
 public:
  explicit MaterialNames(const SharedMaterials& m) {
    for (size_t i = 0; i < m.Numbers().size(); ++i)
      if (m.Numbers()[i]) refs_[m.Numbers()[i].get()] = MaterialRef::Number(static_cast<int>(i));
    // There is one far-view material, so its index cannot be recovered: a group loaded with "lod
    // 3" is captured as "lod 0".
    refs_[m.Lod().get()] = MaterialRef::Lod(0);
    refs_[m.Color().get()] = MaterialRef::Color();
  }
  MaterialRef Of(const engine::MeshRenderer* r, const std::string& where) const {
    // A missing renderer is looked up as null and refused like a foreign material, which is why
    // callers use the renderer without a check of their own afterwards.
    const engine::Material* material = r ? r->SharedMaterial().get() : nullptr;
    const auto it = refs_.find(material);
    if (it == refs_.end()) Refuse(where + " does not draw with one of the shared materials");
    return it->second;
  }

 private:
  std::unordered_map<const engine::Material*, MaterialRef> refs_;
};

}  // namespace

// Reads the tree without changing it and refuses whatever the format cannot hold, so that nothing
// is dropped silently. The first refusal ends the capture with an error, and no partly filled
// asset is returned.
engine::Result<ModelAsset> ModelLoader::Capture(const engine::SceneObject& root) {
  try {
    const auto* model = root.GetComponent<Model>();
    if (!model) Refuse("the root has no Model");
    if (root.ChildCount() == 0) Refuse("the root has no ground plate");
    const MaterialNames names(SharedMaterials::Current());
    ModelAsset asset;
    asset.name = root.Name();
    asset.numberOfCubeEachSetting = model->numberOfCubeEachSetting;
    asset.delayTime = model->delayTime;
    bool colliderSeen = false;

    // Stops one short of the end because the last child is the plate: with 4 children, 0 to 2 are
    // groups. The check for no children above guarantees that a last child exists.
    for (size_t gi = 0; gi + 1 < root.ChildCount(); ++gi) {
      const engine::SceneObject& group = *root.GetChild(gi);
      const std::string at = "group '" + group.Name() + "'";
      const auto* controller = group.GetComponent<ColorController>();
      if (!controller) Refuse(at + " has no ColorController");
      if (!IsIdentity(group.GetTransform())) Refuse(at + " is not at the model's origin");
      GroupAsset g;
      g.name = group.Name();
      g.colorIndex = controller->colorIndex;
      g.originalColor = controller->originalColor;
      g.currentColor = controller->currentColor;
      const auto* groupRenderer = group.GetComponent<engine::MeshRenderer>();
      g.material = names.Of(groupRenderer, at);
      g.rendererEnabled = groupRenderer->Enabled();
      const auto* lod = group.GetComponent<engine::LODGroup>();
      if (!lod) Refuse(at + " has no level-of-detail group");
      g.lodEnabled = lod->Enabled();

      std::unordered_map<const CubeController*, int> cubeIndex;
      std::unordered_map<const engine::SceneObject*, int> blockIndex;
      size_t i = 0;
      std::vector<const CubeController*> cubes;
      // Takes the unbroken run of cubes at the front and leaves `i` on the first other child. A
      // cube further back is not picked up here and is refused by the checks that follow.
      for (; i < group.ChildCount() && group.GetChild(i)->GetComponent<CubeController>(); ++i)
        cubes.push_back(group.GetChild(i)->GetComponent<CubeController>());
      // Checks the name of the child at `i` and steps past it, so the order of the two calls below
      // is the order required in the tree.
      const auto expect = [&](const char* name) -> const engine::SceneObject& {
        if (i >= group.ChildCount() || group.GetChild(i)->Name() != name)
          Refuse(at + ": \"" + name + "\" must follow the cubes");
        return *group.GetChild(i++);
      };
      const engine::SceneObject& far = expect(ColorController::LOD_OBJECT);
      expect(ColorController::LOD_OBJECT_ORG);
      g.lodMaterial = names.Of(far.GetComponent<engine::MeshRenderer>(), at + " \"LODObject\"");
      std::vector<const BlockOfCube*> blocks;
      for (; i < group.ChildCount(); ++i) {
        const engine::SceneObject& child = *group.GetChild(i);
        const auto* block = child.GetComponent<BlockOfCube>();
        if (!block) Refuse(at + ": child '" + child.Name() + "' is neither a cube, a level-of-detail object nor a block");
        if (!IsIdentity(child.GetTransform())) Refuse(at + ": block '" + child.Name() + "' is not at the model's origin");
        // The position among the blocks becomes the index stored in each cube, which FinishGroup
        // turns back into a child index.
        blockIndex[&child] = static_cast<int>(blocks.size());
        blocks.push_back(block);
      }
      for (size_t c = 0; c < cubes.size(); ++c) cubeIndex[cubes[c]] = static_cast<int>(c);

      g.cubes.reserve(cubes.size());
      for (size_t c = 0; c < cubes.size(); ++c) {
        const CubeController& cube = *cubes[c];
        const engine::SceneObject& object = *cube.Owner();
        const std::string where = at + " cube " + std::to_string(c);
        const engine::Transform& t = object.GetTransform();
        const glm::vec3 s = t.LocalScale();
        // CubeAsset stores one scale number and no rotation, so anything else could not be
        // restored.
        if (t.LocalRotation() != glm::quat(1, 0, 0, 0) || s.x != s.y || s.y != s.z)
          Refuse(where + " is rotated or not scaled evenly");
        CubeAsset a;
        a.position = t.LocalPosition();
        a.scale = s.x;
        a.colorIndex = cube.colorIndex;
        a.color = cube.color;
        a.visibleFace = cube.visibleFace;
        a.visibleFaces = cube.visibleFaces;
        a.isCurrentRender = cube.isCurrentRender;
        a.hasColored = cube.hasColored;
        a.hasActiveBlock = cube.hasActiveBlock;
        const auto* body = object.GetComponent<engine::MeshRenderer>();
        // The material is stored once per group, so all cube bodies must share it. The lookup also
        // proves that `body` is not null before it is used below.
        if (!(names.Of(body, where) == g.material)) Refuse(where + " draws with another material than its group");
        a.bodyRendererEnabled = body->Enabled();
        const auto* collider = object.GetComponent<engine::BoxCollider>();
        if (!collider) Refuse(where + " has no box collider");
        // The collider is stored once for the whole model: the first cube of the first group that
        // has any sets it, and all later cubes must match it exactly.
        if (!colliderSeen) {
          asset.colliderCenter = collider->Center();
          asset.colliderSize = collider->Size();
          colliderSeen = true;
        } else if (collider->Center() != asset.colliderCenter || collider->Size() != asset.colliderSize) {
          Refuse(where + " has a collider unlike the other cubes'");
        }
        const engine::SceneObject* container = object.GetChild(0);
        if (!container) Refuse(where + " has no faces container");
        a.facesActive = container->ActiveSelf();
        // Starting at -1 lets face 0 pass. Faces 0, 2, 5 are accepted, while 2, 2 or 3, 1 are
        // refused as repeated or out of order.
        int previous = -1;
        for (const auto& face : container->Children()) {
          const int f = CubeTemplate::FaceFromName(face->Name());
          if (f <= previous) Refuse(where + ": faces must be among the six names, each once, in order");
          previous = f;
        }
        // Asked of the controller, not derived from the face objects just checked, because a
        // cube's faces may still be pending and have no objects yet.
        a.faceMask = cube.FaceMask();
        // A cube without a block, or whose block is gone, gives null here and keeps the default
        // -1.
        if (const engine::SceneObject* blockObject = cube.currentBlockObject.Get()) {
          const auto it = blockIndex.find(blockObject);
          if (it == blockIndex.end()) Refuse(where + " names a block outside its group");
          a.block = it->second;
        }
        g.cubes.push_back(std::move(a));
      }
      for (const auto& ref : controller->listCubeRemains) {
        // A reference to a destroyed cube gives null, which is never a key in the map, so it is
        // refused as well.
        const auto it = cubeIndex.find(ref.Get());
        if (it == cubeIndex.end()) Refuse(at + ": listCubeRemains holds a cube of no group child");
        g.listCubeRemains.push_back(it->second);
      }
      for (const BlockOfCube* block : blocks) {
        BlockAsset b;
        b.name = block->Owner()->Name();
        for (const auto& ref : block->cubeInBlock) {
          const auto it = cubeIndex.find(ref.Get());
          if (it == cubeIndex.end()) Refuse(at + ": block '" + b.name + "' lists a cube of another group");
          b.cubes.push_back(it->second);
        }
        const auto* r = block->GetComponent<engine::MeshRenderer>();
        // A block without a renderer is stored as not drawn with a white override, not refused.
        b.rendererEnabled = r && r->Enabled();
        b.color = r ? r->ColorOverride() : engine::Color::White();
        g.blocks.push_back(std::move(b));
      }
      asset.groups.push_back(std::move(g));
    }

    const engine::SceneObject& plate = *root.GetChild(root.ChildCount() - 1);
    if (plate.GetComponent<ColorController>()) Refuse("the last root child must be the ground plate");
    asset.groundPlate.name = plate.Name();
    asset.groundPlate.position = plate.GetTransform().LocalPosition();
    asset.groundPlate.rotation = plate.GetTransform().LocalRotation();
    asset.groundPlate.scale = plate.GetTransform().LocalScale();
    const auto* plateRenderer = plate.GetComponent<engine::MeshRenderer>();
    asset.groundPlate.material = names.Of(plateRenderer, "the ground plate");
    asset.groundPlate.color = plateRenderer->ColorOverride();

    // The walk checks structure; index ranges and finite numbers are left to Validate, which runs
    // on the complete asset before it is returned.
    if (auto valid = asset.Validate(root.Name()); !valid) return engine::MakeError(valid.ErrorMessage());
    return asset;
  } catch (const CaptureFault& f) {
    return engine::MakeError("model '" + root.Name() + "': " + f.what());
  }
}

}  // namespace tessera
