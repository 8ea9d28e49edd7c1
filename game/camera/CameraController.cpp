/*
 * Displaces the object around a saved position in a coroutine; ShakeCamera and Shake share
 * originalPos, and Start measures the offset that FixPosition applies.
 */
#include "game/camera/CameraController.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Random.h"

namespace tessera {

void CameraController::Start() {
  if (engine::SceneObject* followed = playerTransform.Get())
    originalDistance = GetTransform().Position() - followed->GetTransform().Position();
}

void CameraController::FixPosition() {
  if (engine::SceneObject* followed = playerTransform.Get())
    GetTransform().SetPosition(followed->GetTransform().Position() + originalDistance);
}

void CameraController::ShakeCamera() {
  if (shake_.Running()) {
    StopCoroutine(shake_);
    // The stopped coroutine never reaches its own restore, and the new one would take the
    // displaced position as its origin.
    GetTransform().SetPosition(originalPos);
  }
  shake_ = StartCoroutine(Shake());
}

engine::Task CameraController::Shake() {
  originalPos = GetTransform().Position();
  currentShakeDuration = shakeDuration;
  while (currentShakeDuration > 0) {
    GetTransform().SetPosition(originalPos + engine::Random::InsideUnitSphere() * shakeAmount);
    // With the defaults, 0.1 drained at 0.3 per second lasts about 0.33 s.
    currentShakeDuration -= GetEngine().time.deltaTime * decreaseFactor;
    co_await engine::NextFrame{};
  }
  GetTransform().SetPosition(originalPos);
}

}  // namespace tessera
