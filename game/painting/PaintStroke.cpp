#include "game/painting/PaintStroke.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraController.h"
#include "game/economy/BombManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/painting/AutoSave.h"
#include "game/painting/PlayerController.h"
#include "game/tutorial/TutorialManager.h"

namespace tessera {

namespace {

bool IsLive(engine::TouchPhase phase) {
  return phase != engine::TouchPhase::Ended && phase != engine::TouchPhase::Canceled;
}

}  // namespace

void PaintStroke::Update() {
  engine::Engine& engine = player_.GetEngine();
  engine::Input& input = engine.Get<engine::Input>();
  int liveTouches = 0;
  for (int i = 0; i < input.TouchCount(); ++i)
    if (IsLive(input.GetTouch(i).phase)) ++liveTouches;
  const bool primaryHeld = input.GetMouseButton(engine::MOUSE_BUTTON_LEFT) ||
                           (input.TouchCount() > 0 && IsLive(input.GetTouch(0).phase));
  const bool touchBegan =
      input.GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT) ||
      (input.TouchCount() > 0 && input.GetTouch(0).phase == engine::TouchPhase::Began);
  // A tap on a button (the bomb's own, to disarm it) must never reach the cube behind it.
  if (touchBegan) touchIgnored_ = input.IsPointerOverUi(input.MousePosition());

  if (primaryHeld && !touchIgnored_ && PlayerController::activeBlock) {
    Clear();
    engine::Camera* camera = player_.MainCamera();
    engine::RaycastHit hit;
    if (camera &&
        engine.Get<engine::Physics>().Raycast(camera->ScreenPointToRay(input.MousePosition()), hit,
                                              PlayerController::PAINT_RAY_DISTANCE) &&
        hit.object) {
      auto* cube = hit.object->GetComponent<CubeController>();
      if (cube && !cube->hasActiveBlock && !cube->hasColored) {
        if (auto* sounds = SoundManager::Instance; sounds && sounds->bombPaint.clip)
          sounds->PlaySound(sounds->bombPaint, false, true, 1.0f);
        if (auto* bombs = BombManager::Instance) bombs->RemoveBombs(1);
        if (auto* shake = camera->Owner()->GetComponent<CameraController>()) shake->ShakeCamera();
        cube->ActiveBlock();
        player_.FinishActiveBlock();
        // The spent bomb is stored with the cubes it painted.
        if (auto* autoSave = player_.GetComponent<AutoSave>()) autoSave->SaveAfterBooster();
      }
    }
  } else if (primaryHeld && !touchIgnored_ && !PlayerController::canMove && liveTouches < 2) {
    const glm::vec2 pointer = input.MousePosition();
    CollectPath(lastPointer_.value_or(pointer), pointer);
    lastPointer_ = pointer;
  } else if (!primaryHeld || liveTouches >= 2) {
    lastPointer_.reset();
  }
  // A second finger suspends painting, the queued path included.
  if (liveTouches < 2) PaintNext();

  const bool released = input.GetMouseButtonUp(engine::MOUSE_BUTTON_LEFT) ||
                        (input.TouchCount() > 0 && !IsLive(input.GetTouch(0).phase));
  if (released) {
    touchIgnored_ = false;
    lastPointer_.reset();
    if (player_.isPainting) endPending_ = true;
    PlayerController::canMove = true;
  }
  if (endPending_ && path_.empty()) End();
}

void PaintStroke::End() {
  endPending_ = false;
  if (!player_.isPainting) return;
  if (TutorialManager::Step() == TutorialStep::Paint)
    PlayerController::CompletePaintTutorial.Raise();
  player_.isPainting = false;
}

// How wide a cube of the selected colour shows on screen now, in pixels.
float PaintStroke::CubeSizeOnScreen(const engine::Camera& camera) const {
  const CubeController* cube = nullptr;
  if (ColorController* group = player_.CurrentGroup())
    for (const auto& ref : group->listCubeRemains)
      if ((cube = ref.Get())) break;
  if (!cube) return 0;
  const engine::Transform& t = cube->GetTransform();
  const glm::vec3 right = camera.GetTransform().Right();
  const glm::vec3 a = camera.WorldToScreenPoint(t.Position());
  const glm::vec3 b = camera.WorldToScreenPoint(t.Position() + right * t.LossyScale().x);
  return glm::distance(glm::vec2(a), glm::vec2(b));
}

// One ray per frame would skip the cubes a quick drag crosses between two frames: look along the
// whole segment, at most half a cube apart, and queue what can be painted in the order met.
void PaintStroke::CollectPath(glm::vec2 from, glm::vec2 to) {
  engine::Camera* camera = player_.MainCamera();
  if (!camera) return;
  constexpr float FALLBACK_STEP_PIXELS = 8;
  const float cubePixels = CubeSizeOnScreen(*camera);
  const float step = cubePixels >= 2 ? cubePixels * 0.5f : FALLBACK_STEP_PIXELS;
  const float length = glm::distance(from, to);
  // A stroke across the whole screen is at most a few hundred rays; a runaway count is not.
  const int samples = std::clamp(static_cast<int>(std::ceil(length / step)), 1, 4096);
  auto& physics = player_.GetEngine().Get<engine::Physics>();
  for (int i = 1; i <= samples; ++i) {
    const glm::vec2 point = glm::mix(from, to, static_cast<float>(i) / static_cast<float>(samples));
    engine::RaycastHit hit;
    if (!physics.Raycast(camera->ScreenPointToRay(point), hit,
                         PlayerController::PAINT_RAY_DISTANCE) ||
        !hit.object)
      continue;
    engine::SceneObject* object = hit.object;
    if (!player_.CanPaint(object, object->GetComponent<CubeController>())) continue;
    if (std::find(path_.begin(), path_.end(), engine::Ref<engine::SceneObject>(object)) ==
        path_.end())
      path_.emplace_back(object);
  }
}

void PaintStroke::PaintNext() {
  while (!path_.empty()) {
    engine::SceneObject* object = path_.front().Get();
    path_.pop_front();
    if (!object) continue;
    auto* cube = object->GetComponent<CubeController>();
    if (!player_.CanPaint(object, cube))
      continue;  // painted meanwhile, or its colour is no longer the selected one
    player_.PaintCube(object, cube);
    return;
  }
}

void PaintStroke::Clear() {
  path_.clear();
  lastPointer_.reset();
  if (endPending_) End();
}

}  // namespace tessera
