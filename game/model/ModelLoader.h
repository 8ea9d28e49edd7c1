// ModelLoader: model assets by resource path (`resourcesPath` + `modelName`, under the assets
// folder), turned into the model subtree — root, colour groups, cubes, level-of-detail objects,
// blocks, ground plate — with every mesh rebuilt and every material resolved to the shared ones.
// Also the reverse (Capture), with which the voxelizer saves what it built. Does not set the
// model up: the painting controller calls Model::SetupModelData on the root it gets.
#pragma once

#include <atomic>
#include <string>

#include "engine/base/Result.h"
#include "game/model/ModelAsset.h"

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

// Resource paths and pictures that start with this live in the player's own models folder (in
// the data folder, USER_MODELS_FOLDER) instead of the assets folder.
inline constexpr const char* USER_CONTENT_PREFIX = "user:";
inline constexpr const char* USER_MODELS_FOLDER = "Resources/MyModels";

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

}  // namespace tessera
