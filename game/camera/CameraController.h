// CameraController: shakes its object (a camera) for a moment, and can snap it back to a fixed
// offset from a followed object. Independent of the orbit camera; meant to be called from scene
// controls or animation events. Does not follow on its own.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {
class SceneObject;
}

namespace tessera {

class CameraController : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> playerTransform;  // scene-set: the object FixPosition follows
  glm::vec3 originalDistance{0.0f};                   // offset from it, measured before the first frame
  float shakeDuration = 0.1f;                         // budget of a shake, seconds
  float shakeAmount = 0.2f;                           // largest displacement of a shake frame
  float decreaseFactor = 0.3f;                        // budget used per second of frame time
  glm::vec3 originalPos{0.0f};                        // where the current shake started
  float currentShakeDuration = 0;

  // World position = the followed object's + originalDistance.
  void FixPosition();
  // Starts a shake. One already running is ended first, back where it started, so that
  // overlapping shakes never leave the object displaced.
  void ShakeCamera();

  [[nodiscard]] bool Shaking() const { return shake_.Running(); }

 protected:
  void Start() override;

 private:
  engine::Task Shake();

  engine::TaskHandle shake_;
};

}  // namespace tessera
