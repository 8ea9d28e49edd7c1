/*
 * Draws one model asset into a square image in an engine that lives just for the call. It
 * instantiates the asset in a fresh scene, leaves one enabled renderer per coloured group, and
 * sums the world bounds of those renderers. The camera is then fitted to these bounds, so the
 * group loop has to finish before the framing starts. The image is returned by value, while the
 * engine and its context end with the function.
 */
#include "app/import/StockPicture.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Euler.h"
#include "engine/render/Camera.h"
#include "engine/render/LODGroup.h"
#include "engine/render/MeshRenderer.h"
#include "game/model/ColorController.h"
#include "game/model/ModelLoader.h"
#include "game/model/SharedMaterials.h"
#include "platform/headless/HeadlessContext.h"

namespace voxelizer {

engine::Result<engine::Image> RenderStockPicture(const tessera::ModelAsset& asset, int size) {
  engine::Engine engine;
  platform::HeadlessOptions options;
  options.width = size;
  options.height = size;
  auto context = platform::HeadlessContext::Create(engine, options);
  if (!context) return engine::MakeError("no headless renderer for the stock picture: " + context.ErrorMessage());

  engine::Scene& scene = engine.GetScene();
  engine::SceneObject* root = tessera::ModelLoader::Instantiate(scene, asset);
  const engine::MaterialPtr colorMaterial = tessera::SharedMaterials::Current().Color();
  engine::Bounds bounds;
  bool first = true;
  // Finished look: each group draws its face mesh in its colour, nothing else of it draws.
  for (size_t g = 0; g < root->ChildCount(); ++g) {
    engine::SceneObject* group = root->GetChild(g);
    auto* controller = group->GetComponent<tessera::ColorController>();
    if (!controller) continue;
    // Everything goes off before the group's own renderer is enabled below; in the other order
    // this loop could switch that one off again.
    for (auto* r : group->GetComponentsInChildren<engine::MeshRenderer>(true)) r->SetEnabled(false);
    if (auto* lod = group->GetComponent<engine::LODGroup>()) lod->SetEnabled(false);
    auto* renderer = group->GetComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(colorMaterial);
    renderer->SetPropertyBlockColor(engine::COLOR_PROPERTY, controller->originalColor);
    renderer->SetEnabled(true);
    const engine::Bounds b = renderer->WorldBounds();
    // The first box replaces the default one, which would otherwise count as part of the model.
    if (first) bounds = b;
    else bounds.Encapsulate(b);
    first = false;
  }

  const glm::quat rotation = engine::QuatFromEuler({20.0f, 45.0f, 0.0f});
  // Fit the bounds' eight corners into the square view with a margin.
  const glm::quat toView = glm::inverse(rotation);
  glm::vec2 lo(INFINITY);
  glm::vec2 hi(-INFINITY);
  // The low three bits of i pick the signs: i = 5 gives +x, -y, +z.
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner = bounds.center + bounds.extents * glm::vec3(i & 1 ? 1 : -1, i & 2 ? 1 : -1, i & 4 ? 1 : -1);
    const glm::vec3 v = toView * (corner - bounds.center);
    lo = glm::min(lo, glm::vec2(v));
    hi = glm::max(hi, glm::vec2(v));
  }
  const glm::vec2 mid = (lo + hi) * 0.5f;
  // Half the longer side plus 8 percent: a view 10 wide and 6 high gives 5.4.
  const float half = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f * 1.08f;
  const glm::vec3 target = bounds.center + rotation * glm::vec3(mid, 0.0f);

  engine::SceneObject* cameraObject = scene.CreateObject("Camera");
  cameraObject->SetTag(engine::MAIN_CAMERA_TAG);
  // With extents of length 5 the camera stands 21 away and the far plane lies at 43, so the box,
  // 16 to 26 away, is not clipped.
  const float distance = glm::length(bounds.extents) * 4.0f + 1.0f;
  cameraObject->GetTransform().SetPosition(target - rotation * glm::vec3(0, 0, distance));
  cameraObject->GetTransform().SetRotation(rotation);
  auto* camera = cameraObject->AddComponent<engine::Camera>();
  // The floor keeps the view size above zero when the bounds have no size.
  camera->SetOrthographicSize(std::max(half, 1e-3f));
  camera->SetNearClipPlane(0.01f);
  camera->SetFarClipPlane(distance * 2.0f + 1.0f);
  camera->SetBackgroundColor(PICTURE_BACKGROUND);
  return context.Value()->DrawToImage(3);
}

}  // namespace voxelizer
