// The main camera as the game scene holds it: an orthographic camera tagged MainCamera with its
// CameraMovement, the "Plane" collider the facing search centres on (child 0, kept off) and the
// "facings", six boundary walls around the model that the search probes toward (kept off).
// Shared by the scene assembly and the tests. Does not place the orbit rig: Initial does.
#pragma once

#include <glm/glm.hpp>

#include "engine/math/Bounds.h"

namespace engine {
class Camera;
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

class CameraController;
class CameraMovement;

struct CameraRigOptions {
  // The Plane sits this far behind the camera, across its view axis, so that a ray from anything
  // the camera can draw toward the camera reaches it; and this wide and high.
  float planeBehind = 0.5f;
  float planeSize = 50;
  // The space the walls enclose: any model that fits the view at the widest zoom fits inside.
  engine::Bounds facingsBounds{glm::vec3(0.0f), glm::vec3(6.0f)};
  float orthographicSize = 2.1f;
};

struct CameraRig {
  engine::SceneObject* camera = nullptr;
  engine::Camera* view = nullptr;
  CameraMovement* movement = nullptr;
  CameraController* shake = nullptr;
  engine::SceneObject* plane = nullptr;
  engine::SceneObject* facings = nullptr;
};

// Builds the camera, its Plane and the facings at the scene root.
CameraRig BuildCameraRig(engine::Scene& scene, const CameraRigOptions& options = {});

// Places the six walls of `facings` on the faces of `bounds`: flat boxes named "Plane", tagged
// "Face", each as large as the face it covers. Missing walls are created.
void FitFacings(engine::SceneObject* facings, const engine::Bounds& bounds);

// The world box around the colliders under `model` (its own included, inactive ones too).
// False when there is none.
bool ModelColliderBounds(engine::SceneObject* model, engine::Bounds& out);

// Fits the walls around a model's colliders with `margin` of free space on every side, so that
// the cells just outside the model lie inside the walls. False (walls untouched) for a model
// without colliders.
bool FitFacingsToModel(engine::SceneObject* facings, engine::SceneObject* model, float margin);

}  // namespace tessera
