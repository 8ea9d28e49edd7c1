// A game scene cut down to what the camera needs: the game state with its tunables, a painting
// controller, a model root at the origin and the main camera built as the game builds it, plus
// helpers for cubes, plain blockers and scripted fingers.
#pragma once

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/Core.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Euler.h"
#include "engine/math/Vector.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraRig.h"
#include "game/core/GameManager.h"
#include "game/model/CubeController.h"
#include "game/model/CubeTemplate.h"
#include "game/painting/PlayerController.h"
#include "game/tutorial/TutorialManager.h"
#include "support/EngineFixture.h"

namespace camera_test {

inline testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected,
                                     float tolerance = 1e-3f) {
  if (glm::length(actual - expected) <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                     << ") is not (" << expected.x << ", " << expected.y << ", "
                                     << expected.z << ")";
}

class CameraFixture : public testing_support::EngineFixture {
 protected:
  static constexpr float CUBE_SIZE = 0.25f;

  CameraFixture() {
    tessera::PlayerController::isPlay = true;
    tessera::PlayerController::canMove = true;
    tessera::PlayerController::activeBlock = false;

    gm = scene().CreateObject("GameManager")->AddComponent<tessera::GameManager>();
    player = scene().CreateObject("PlayerController")->AddComponent<tessera::PlayerController>();
    gm->playerController = player;
    // The gestures obey the real tutorial; the tests put it on the step they need.
    tutorial = scene().CreateObject("TutorialManager")->AddComponent<tessera::TutorialManager>();
    tutorial->SetCurrentTutorialStep(tessera::TutorialStep::Done);
    model = scene().CreateObject("Model");
    group = scene().CreateObject("group0", model);
    tessera::PlayerController::currentModel = model;
    rig = tessera::BuildCameraRig(scene());
    Step();  // starts: frame-rate target (30 fps from here on), hold time
    cam().Initial();
  }
  ~CameraFixture() override {
    tessera::PlayerController::isPlay = false;
    tessera::PlayerController::canMove = true;
    tessera::PlayerController::activeBlock = false;
    tessera::PlayerController::currentModel.Reset();
  }

  tessera::CameraMovement& cam() { return *rig.movement; }
  engine::Camera& view() { return *rig.view; }
  engine::Transform& camTransform() { return rig.camera->GetTransform(); }
  engine::Transform& rigTransform() { return *cam().Rig(); }
  float Size() { return view().OrthographicSize(); }
  float Dt() const { return 1.0f / 30.0f; }

  // A model cube at a world position, in the layout the model loader makes: body renderer off
  // while unpainted, a unit box collider scaled to the cube.
  engine::SceneObject* AddCube(const glm::vec3& position, int colorIndex = 0,
                               const glm::vec3& visibleFace = glm::vec3(0.0f), bool painted = false,
                               bool rendererOn = false) {
    auto* o = scene().CreateObject("cube", group);
    o->GetTransform().SetLocalPosition(position);
    o->GetTransform().SetLocalScale(glm::vec3(CUBE_SIZE));
    auto* cube = o->AddComponent<tessera::CubeController>();
    cube->colorIndex = colorIndex;
    cube->visibleFace = visibleFace;
    cube->hasColored = painted;
    o->AddComponent<engine::MeshFilter>(tessera::CubeTemplate::BodyMesh());
    o->AddComponent<engine::MeshRenderer>()->SetEnabled(rendererOn);
    o->AddComponent<engine::BoxCollider>();
    return o;
  }

  // Something that is not a cube and stops rays.
  engine::SceneObject* AddBlocker(const glm::vec3& center, const glm::vec3& size) {
    auto* o = scene().CreateObject("blocker");
    o->AddComponent<engine::BoxCollider>(center, size);
    return o;
  }

  glm::vec2 ScreenOf(const glm::vec3& world) { return glm::vec2(view().WorldToScreenPoint(world)); }
  glm::vec2 ScreenCentre() { return {360.0f, 640.0f}; }

  tessera::GameManager* gm = nullptr;
  tessera::PlayerController* player = nullptr;
  tessera::TutorialManager* tutorial = nullptr;
  engine::SceneObject* model = nullptr;
  engine::SceneObject* group = nullptr;
  tessera::CameraRig rig;
  engine::ScriptedInput input{*engine};
};

}  // namespace camera_test
