// ModelLoader: model assets by resource path (`resourcesPath` + `modelName`, under the assets
// folder), turned into the model subtree — root, colour groups, cubes, level-of-detail objects,
// blocks, ground plate — with every mesh rebuilt and every material resolved to the shared ones.
// Also the reverse (Capture), with which the voxelizer saves what it built. Does not set the
// model up: the painting controller calls Model::SetupModelData on the root it gets.
#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/MeshCombine.h"

#include "engine/base/Result.h"
#include "game/model/ModelAsset.h"

namespace engine {
class Mesh;
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

// Resource paths and pictures that start with this live in the player's own models folder (in
// the data folder, USER_MODELS_FOLDER) instead of the assets folder.
inline constexpr const char* USER_CONTENT_PREFIX = "user:";
inline constexpr const char* USER_MODELS_FOLDER = "Resources/MyModels";

class CubeController;
class SharedMaterials;

class ModelLoader {
 public:
  static constexpr float LOD_ORG_TRANSITION = 0.0001f;
  static constexpr float LOD_FAR_TRANSITION = 0.0f;
  // Group face meshes draw faces side by side as one rectangle (FaceRectangles). Off, every face
  // is its own quad: what tests and the bench compare the picture and the frame against.
  static inline std::atomic<bool> mergeFaceRectangles{true};
  static void ResetStatics() { mergeFaceRectangles = true; }

  // The file of a resource path inside `assetsFolder`; refuses empty paths and paths that would
  // leave the folder.
  static engine::Result<std::string> ResolvePath(const std::string& assetsFolder,
                                                 const std::string& resourcePath);
  // The file a content reference (a resource path with its extension, or a picture) names: under
  // the assets folder, or the player's models folder for USER_CONTENT_PREFIX; empty when the
  // reference would leave its folder.
  [[nodiscard]] static std::string ContentFile(const std::string& reference);
  // The file of a resource path under the engine's assets folder (or the player's models folder,
  // see USER_CONTENT_PREFIX).
  static engine::Result<std::string> AssetFile(const std::string& resourcePath);
  // Reads and validates the asset of a resource path (see AssetFile).
  static engine::Result<ModelAsset> LoadAsset(const std::string& resourcePath);
  // Reads, validates and instantiates; logs and returns the fault (naming the file) on failure,
  // leaving the scene untouched.
  static engine::Result<engine::SceneObject*> Load(engine::Scene& scene, const std::string& resourcePath,
                                                   engine::SceneObject* parent = nullptr);
  // Builds the subtree in one creation batch, so that Awake and OnEnable run once it is whole.
  // The root is built at the origin, then put under `parent` (local placement identity).
  static engine::SceneObject* Instantiate(engine::Scene& scene, const ModelAsset& asset,
                                          engine::SceneObject* parent = nullptr);
  // The asset that Instantiate would turn back into this subtree. Fails on anything the format
  // cannot hold (a group off the model origin, a rotated cube, a material that is not shared).
  static engine::Result<ModelAsset> Capture(const engine::SceneObject& root);
};

// A group face mesh merged from its faces (plain data in, a mesh out), on a worker thread when
// asked so that a big group does not stall a frame. The browser build has no threads: there
// the merge runs on the first Finished, in a slice of its own. Waits for the worker when
// dropped; a worker keeps the template meshes its faces point into alive.
class FaceMerge {
 public:
  struct Result {
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<uint32_t> cubeVertexStart;  // where each cube's vertices begin, and the end
    std::vector<uint32_t> cellOfQuad;       // empty unless merged into rectangles
  };
  FaceMerge(std::vector<engine::CombineInstance> faces, std::vector<uint32_t> cubeVertexStart,
            std::string name, bool rectangles, bool background);
  ~FaceMerge();
  FaceMerge(const FaceMerge&) = delete;
  FaceMerge& operator=(const FaceMerge&) = delete;
  [[nodiscard]] bool Finished();
  // On its worker still; a merge that waits for its first Finished is not running.
  [[nodiscard]] bool Running() const {
    return worker_.joinable() && !finished_.load(std::memory_order_acquire);
  }
  // Once Finished; rethrows what the merge threw (out of memory).
  Result Take();
  // Merges on a worker thread that have not ended (a live count, never reset).
  [[nodiscard]] static int WorkersRunning();
  // For tests: a gate that keeps workers from starting their merge until it opens.
  static inline std::atomic<bool> holdWorkersForTests{false};
  static void ResetStatics();

 private:
  void Run();

  std::vector<engine::CombineInstance> faces_;
  std::vector<std::shared_ptr<engine::Mesh>> keep_;
  std::string name_;
  bool rectangles_;
  bool ran_ = false;
  Result result_;
  std::exception_ptr fault_;
  std::atomic<bool> finished_{false};
  std::thread worker_;
};

// Builds a model's subtree a slice at a time, so that a big model does not stall one frame: the
// root first, asleep (inactive) when asked, so that nothing in it runs, is drawn or is hit while
// it is half built; then each group's cubes, its face mesh, level-of-detail objects and blocks;
// the ground plate last. Wake puts the whole subtree to work at once. `asset` must outlive it.
// With `backgroundMerges`, each group's face mesh is merged on a worker from the faces its cubes
// collected, and the build is whole once every merge is back.
class ModelBuild {
 public:
  ModelBuild(engine::Scene& scene, const ModelAsset& asset, bool asleep,
             bool backgroundMerges = false);
  ~ModelBuild();
  // Builds up to `cubes` more cubes (and what completes their groups); true once whole.
  bool Step(size_t cubes);
  [[nodiscard]] bool Done() const { return done_; }
  // Everything is built but merges still running: another Step now would only wait.
  [[nodiscard]] bool Waiting() const;
  // The root, once the first Step made it.
  [[nodiscard]] engine::SceneObject* Root() const;
  // The whole subtree under `parent` (local placement identity), active: Awake and OnEnable
  // run in hierarchy order. Nothing before the build is whole.
  engine::SceneObject* Wake(engine::SceneObject* parent = nullptr);
  // Destroys what was built; Step builds nothing more. Merges still running are handed back,
  // to be dropped once they end rather than waited for on a frame.
  std::vector<std::unique_ptr<FaceMerge>> Abandon();

 private:
  struct PendingMerge {
    std::unique_ptr<FaceMerge> merge;
    engine::Ref<engine::SceneObject> group;
  };
  void FinishGroup(const GroupAsset& g, const SharedMaterials& materials);
  // Gives finished merges' meshes to their groups; true when none is left.
  bool AdoptMerges();

  engine::Scene& scene_;
  const ModelAsset& asset_;
  bool asleep_;
  bool started_ = false;
  bool done_ = false;
  engine::Ref<engine::SceneObject> root_;
  size_t group_ = 0;
  engine::SceneObject* groupObject_ = nullptr;
  std::vector<CubeController*> cubes_;
  bool backgroundMerges_;
  bool plateBuilt_ = false;
  // The group's faces, collected as its cubes are made.
  std::vector<engine::CombineInstance> faces_;
  std::vector<uint32_t> cubeVertexStart_;
  std::vector<PendingMerge> merges_;
};

}  // namespace tessera
