/*
 * Assembles the camera object with its orbit and shake components, and keeps six flat colliders
 * wrapped around a box. That box comes from the options at build time; a later fit measures a
 * model's colliders, pads the result and goes through the same wall placement. The walls live on
 * as children of one scene object, so a refit moves them instead of adding more.
 */
#include "game/camera/CameraRig.h"

#include <array>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "game/camera/CameraController.h"
#include "game/camera/CameraMovement.h"

namespace tessera {

namespace {

constexpr int WALL_COUNT = 6;

}  // namespace

CameraRig BuildCameraRig(engine::Scene& scene, const CameraRigOptions& options) {
  CameraRig rig;
  rig.camera = scene.CreateObject("Main Camera");
  rig.camera->SetTag(engine::MAIN_CAMERA_TAG);
  rig.view = rig.camera->AddComponent<engine::Camera>();
  rig.view->SetOrthographicSize(options.orthographicSize);

  // Child 0 by contract: the facing search switches the camera's first child on around its
  // centring rays.
  rig.plane = scene.CreateObject(CameraMovement::PLANE_NAME, rig.camera);
  rig.plane->GetTransform().SetLocalPosition(glm::vec3(0, 0, -options.planeBehind));
  rig.plane->AddComponent<engine::BoxCollider>(glm::vec3(0.0f),
                                               glm::vec3(options.planeSize, options.planeSize, 0));
  rig.plane->SetActive(false);

  // Created at the scene root, not under the camera, so the walls stay put while the camera turns.
  rig.facings = scene.CreateObject("facings");
  FitFacings(rig.facings, options.facingsBounds);
  rig.facings->SetActive(false);

  rig.movement = rig.camera->AddComponent<CameraMovement>();
  rig.movement->facings = rig.facings;
  // The bomb's jolt.
  rig.shake = rig.camera->AddComponent<CameraController>();
  return rig;
}

// Walls are found by child index, so another child placed ahead of them would be counted and moved
// as a wall.
void FitFacings(engine::SceneObject* facings, const engine::Bounds& bounds) {
  if (!facings) return;
  while (facings->ChildCount() < WALL_COUNT) {
    engine::SceneObject* wall =
        facings->GetScene().CreateObject(CameraMovement::PLANE_NAME, facings);
    wall->SetTag(CameraMovement::FACE_TAG);
    wall->AddComponent<engine::BoxCollider>();
  }
  const glm::vec3 size = bounds.Size();
  // +x, -x, +y, -y, +z, -z.
  for (int i = 0; i < WALL_COUNT; ++i) {
    // For i = 3 the axis is 1 (y) and the side -1: with centre 0 and extents 3, the wall lies at y
    // = -3 and measures 6 by 0 by 6.
    const int axis = i / 2;
    const float side = i % 2 == 0 ? 1.0f : -1.0f;
    glm::vec3 centre = bounds.center;
    centre[axis] += side * bounds.extents[axis];
    glm::vec3 wallSize = size;
    wallSize[axis] = 0;
    engine::SceneObject* wall = facings->GetChild(static_cast<size_t>(i));
    wall->GetTransform().SetPosition(centre);
    wall->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    if (auto* box = wall->GetComponent<engine::BoxCollider>()) {
      box->SetCenter(glm::vec3(0.0f));
      box->SetSize(wallSize);
    }
  }
}

bool ModelColliderBounds(engine::SceneObject* model, engine::Bounds& out) {
  if (!model) return false;
  bool any = false;
  for (const engine::Collider* collider : model->GetComponentsInChildren<engine::Collider>(true)) {
    const engine::Bounds b = collider->WorldBounds();
    // The first box replaces whatever the caller passed in; merging it would stretch the result to
    // include that old box.
    if (!any)
      out = b;
    else
      out.Encapsulate(b);
    any = true;
  }
  return any;
}

bool FitFacingsToModel(engine::SceneObject* facings, engine::SceneObject* model, float margin) {
  engine::Bounds bounds;
  if (!ModelColliderBounds(model, bounds)) return false;
  // Expand grows the full size, half on each side, hence the doubled margin.
  bounds.Expand(2.0f * margin);
  FitFacings(facings, bounds);
  return true;
}

}  // namespace tessera
