#include "game/camera/CameraMovement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceServices.h"
#include "engine/input/Input.h"
#include "engine/math/Euler.h"
#include "engine/math/Vector.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraRig.h"
#include "game/camera/CompletionFraming.h"
#include "game/core/GameManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/NumberFaces.h"
#include "game/model/NumberMaterials.h"
#include "game/painting/PlayerController.h"
#include "game/tutorial/TutorialManager.h"

namespace tessera {

namespace {

constexpr glm::vec3 UP{0, 1, 0};
constexpr glm::vec3 DOWN{0, -1, 0};
constexpr glm::vec3 LEFT{-1, 0, 0};
constexpr glm::vec3 RIGHT{1, 0, 0};
constexpr glm::vec3 FORWARD{0, 0, 1};
constexpr glm::vec3 BACK{0, 0, -1};


bool IsBoundary(const engine::SceneObject* object) {
  return object->Name() == CameraMovement::PLANE_NAME || object->CompareTag(CameraMovement::FACE_TAG);
}

// The point of the first hit named "Plane", in the order given.
std::optional<glm::vec3> FirstPlane(const std::vector<engine::RaycastHit>& hits) {
  for (const auto& hit : hits)
    if (hit.object && hit.object->Name() == CameraMovement::PLANE_NAME) return hit.point;
  return std::nullopt;
}

// Half the height of a cube in world units: its mesh's half height times its world scale.
float CubeHalfHeight(engine::SceneObject* cube) {
  float half = 0.5f;  // the cube template's body is a unit cube
  if (auto* filter = cube->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh())
    half = filter->SharedMesh()->GetBounds().extents.y;
  return half * cube->GetTransform().LossyScale().y;
}

}  // namespace

// --- Lifecycle ---------------------------------------------------------------------------------

void CameraMovement::Awake() {
  Instance = this;
  camera_ = GetComponent<engine::Camera>();
}

void CameraMovement::OnEnable() {
  // The thumbnail capture switches this object off and on around each picture: the connection
  // is replaced, never doubled.
  rebuildModel_ = PlayerController::RebuildModel.Connect([this] { AutoRotate(); });
}

void CameraMovement::OnDisable() { rebuildModel_.Disconnect(); }

void CameraMovement::Start() {
  if (GameManager* gm = GameManager::Instance)
    mouseHoldTime = gm->mouseHoldTime;
  else
    engine::LogWarning("CameraMovement: no GameManager at start; the hold time stays ", mouseHoldTime);
}

void CameraMovement::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// --- Reading -----------------------------------------------------------------------------------

engine::Camera* CameraMovement::GetCamera() const {
  if (engine::Camera* c = camera_.Get()) return c;
  return GetComponent<engine::Camera>();
}

engine::Transform* CameraMovement::Rig() const {
  engine::SceneObject* rig = target.Get();
  return rig ? &rig->GetTransform() : nullptr;
}

engine::Transform* CameraMovement::Pivot() const {
  engine::SceneObject* pivot = originalTarget.Get();
  return pivot ? &pivot->GetTransform() : nullptr;
}

TutorialStep CameraMovement::CurrentStep() {
  return TutorialManager::Step();
}

engine::Input& CameraMovement::GetInput() const { return GetEngine().Get<engine::Input>(); }

float CameraMovement::FrameTime() const { return GetEngine().time.deltaTime; }

// --- Orbit ---------------------------------------------------------------------------------------

void CameraMovement::PlaceRig(engine::Transform* destination) {
  engine::Transform* rig = Rig();
  if (!rig) return;
  const glm::quat r = engine::QuatFromEuler(glm::vec3(static_cast<float>(y), static_cast<float>(x), 0.0f));
  const glm::vec3 pivot = destination ? destination->Position() : glm::vec3(0.0f);
  rig->SetRotation(r);
  rig->SetPosition(r * originalPosCam + pivot);
}

void CameraMovement::Initial() {
  if (GameManager* gm = GameManager::Instance) {
    xSpeed = gm->rotateXSpeed;
    ySpeed = gm->rotateYSpeed;
    minZoom = gm->minZoom;
    maxZoom = gm->maxZoom;
    speedZoom = gm->zoomSpeed;
  } else {
    engine::LogWarning("CameraMovement: no GameManager; the camera keeps its own speeds and zoom range");
  }
  FirstSetMovement();
}

void CameraMovement::FirstSetMovement() {
  StopGlide();
  // A new model starts still: the rebuild's turn of the last one would take its first touch.
  autoRotate = false;
  originalTarget = PlayerController::currentModel;
  engine::SceneObject* self = Owner();
  engine::SceneObject* rig = tempObject.Get();
  if (!rig) {
    rig = GetScene().CreateObject(RIG_NAME);
    tempObject = rig;
  } else {
    self->SetParent(nullptr, true);
  }
  rig->GetTransform().SetPosition(glm::vec3(0.0f));
  rig->GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
  target = rig;

  engine::Transform* pivot = Pivot();
  distance = glm::distance(originalPosCam, pivot ? pivot->Position() : glm::vec3(0.0f));

  x = originalRotateCam.y;
  y = originalRotateCam.x;
  PlaceRig(pivot);

  self->SetParent(rig, false);
  self->GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  if (engine::Camera* camera = GetCamera(); camera && GameManager::Instance)
    camera->SetOrthographicSize(GameManager::Instance->orignalOrthographicSize);
}

void CameraMovement::ResetTransform() {
  // The numbers are hidden here, so the latches must say so too: otherwise a later zoom into
  // reading distance would find hasZoomIn still set and never show them again.
  ZoomOutCamera();
  StopGlide();
  autoRotate = false;  // the start view is a still one; AutoRotate starts its turn after this
  x = originalRotateCam.y;
  y = originalRotateCam.x;
  PlaceRig(Pivot());
  if (engine::Camera* camera = GetCamera(); camera && GameManager::Instance)
    camera->SetOrthographicSize(GameManager::Instance->orignalOrthographicSize);
  GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
}

void CameraMovement::Rotate(engine::Transform* objectRotate, engine::Transform* destination,
                            float xRotate, float yRotate) {
  if (!objectRotate) return;
  const glm::vec3 pivotUp = destination ? destination->Up() : UP;
  xsign = glm::dot(objectRotate->Up(), pivotUp) < 0 ? -1.0f : 1.0f;
  x += static_cast<double>(xsign) * xRotate;
  y = std::clamp(y + static_cast<double>(yRotate), -90.0, 90.0);
  PlaceRig(destination);
}

void CameraMovement::Rotate(engine::Transform* objectRotate, engine::Transform* destination) {
  const TutorialStep step = CurrentStep();
  if (step != TutorialStep::Done && step != TutorialStep::Rotate) return;
  if (!objectRotate) return;
  const glm::vec3 pivotUp = destination ? destination->Up() : UP;
  xsign = glm::dot(objectRotate->Up(), pivotUp) < 0 ? -1.0f : 1.0f;
  const engine::Input& input = GetInput();
  const glm::vec2 pointer = input.MousePosition();
  if (input.GetMouseButton(engine::MOUSE_BUTTON_LEFT)) {
    const double dt = FrameTime();
    x += static_cast<double>(xsign) * (pointer.x - previousPos.x) * xSpeed * dt;
    y -= static_cast<double>(pointer.y - previousPos.y) * ySpeed * dt;
    previousPos = pointer;
    y = std::clamp(y, -90.0, 90.0);
    PlaceRig(destination);
    LeaveCutaway();
    KeepModelInView();
    isRotating = true;
  }
  previousPos = pointer;
}

void CameraMovement::ZoomCamera(float increment) {
  engine::Camera* camera = GetCamera();
  if (!camera) return;
  const engine::PixelRect r = camera->GetPixelRect();
  ZoomCamera(increment, glm::vec2(static_cast<float>(r.x) + 0.5f * static_cast<float>(r.width),
                                  static_cast<float>(r.y) + 0.5f * static_cast<float>(r.height)));
}

void CameraMovement::ZoomCamera(float increment, glm::vec2 around) {
  const TutorialStep step = CurrentStep();
  if (step != TutorialStep::Done && step != TutorialStep::Zoom) return;
  if (!tempObject) return;
  engine::Camera* camera = GetCamera();
  if (!camera) return;
  SetSizeAround(engine::Clamp(camera->OrthographicSize() - speedZoom * increment, ClosestZoom(), maxZoom), around);
  LeaveCutaway();
  KeepModelInView();
  isZooming = true;
}

void CameraMovement::SetSizeAround(float size, glm::vec2 screen) {
  engine::Camera* camera = GetCamera();
  if (!camera) return;
  const glm::vec3 before = camera->ScreenToWorldPoint(glm::vec3(screen, TOUCH_DEPTH));
  camera->SetOrthographicSize(size);
  const glm::vec3 after = camera->ScreenToWorldPoint(glm::vec3(screen, TOUCH_DEPTH));
  engine::Transform& self = GetTransform();
  self.SetPosition(self.Position() + (before - after));
}

void CameraMovement::ZoomInCamera() {
  if (ZoomIn.HasListeners()) ZoomIn.Raise();
  hasZoomIn = true;
  hasZoomOut = false;
}

void CameraMovement::ZoomOutCamera() {
  if (ZoomOut.HasListeners()) ZoomOut.Raise();
  hasZoomIn = false;
  hasZoomOut = true;
}

void CameraMovement::ScreenShotZoomOut() { ZoomOutCamera(); }

void CameraMovement::CheckCameraZoomSize() {
  engine::Camera* camera = GetCamera();
  GameManager* gm = GameManager::Instance;
  if (!camera || !gm) return;
  if (!hasZoomIn && camera->OrthographicSize() <= gm->sizeShowNumberFace) ZoomInCamera();
  if (!hasZoomOut && camera->OrthographicSize() > gm->sizeShowNumberFace) ZoomOutCamera();
}

void CameraMovement::StoreRotateSetting() {
  engine::Transform* rig = Rig();
  if (!rig) return;
  const glm::vec3 e = engine::EulerFromQuat(rig->LocalRotation());
  // Angles come back in [0, 360): a view from below (negative pitch) would read 270 or more, and
  // the next clamp to [-90, 90] would throw the camera over to the top.
  double pitch = e.x;
  if (pitch >= 270.0) pitch -= 360.0;
  y = pitch;
  if (e.y == 0.0f) {
    // Looking straight up or down the turn is reported as roll. Seen from above, roll and yaw
    // turn opposite ways (Rx(90)·Rz(a) = Ry(-a)·Rx(90)); seen from below they agree.
    x = pitch > 0 ? engine::NormalizeAngle360(-e.z) : e.z;
  } else {
    x = e.y;
  }
}

void CameraMovement::AutoRotate() {
  hasZoomIn = false;
  hasZoomOut = true;
  if (GameManager* gm = GameManager::Instance) {
    autoRotateHeighAngle = gm->autoRotateHeightAngle;
    autoRotateSpeed = gm->autoRotateSpeed;
    // Immediately replaced by the start size below; kept so that the rebuild view can be
    // switched to it by dropping the reset of the size alone.
    if (engine::Camera* camera = GetCamera()) camera->SetOrthographicSize(gm->autoRotateView);
  }
  ResetTransform();
  StoreRotateSetting();
  Rotate(Rig(), Pivot(), 0, autoRotateHeighAngle);
  autoRotate = true;
}

// --- The finished model -------------------------------------------------------------------------

bool CameraMovement::ShowFinishedModel(float freeBottom, float freeTop, bool ease) {
  StopGlide();
  engine::Camera* camera = GetCamera();
  engine::SceneObject* model = originalTarget.Get();
  if (!camera || !model || !Rig()) return false;
  Turntable table;
  if (!ModelColliderBounds(model, table.bounds)) return false;
  table.bottom = std::clamp(freeBottom, 0.0f, 1.0f);
  table.top = std::clamp(freeTop, 0.0f, 1.0f);
  if (table.top <= table.bottom) table.bottom = 0, table.top = 1;
  // The largest size any side of the turn needs.
  FramingRequest request;
  request.pitchDegrees = finishedPitch;
  request.aspect = camera->Aspect();
  request.freeBottom = table.bottom;
  request.freeTop = table.top;
  table.size = 0;
  for (int step = 0; step < 36; ++step) {
    request.yawDegrees = finishedYaw + 10.0f * static_cast<float>(step);
    table.size = std::max(table.size, FrameBounds(table.bounds, request).orthographicSize);
  }
  autoRotate = false;
  turntable_ = table;
  // The three-quarter side nearest to where the camera is, so the ease never swings round.
  const double yaw = finishedYaw + 360.0 * std::round((x - finishedYaw) / 360.0);
  const View to = TurntableView(yaw);
  if (!ease || !(framingGlideTime > 0)) {
    ApplyView(to);
    turntable_.on = true;
    turntable_.yaw = yaw;
    return true;
  }
  glide_.from = CurrentView(table.bounds.center);
  glide_.to = to;
  ApplyView(to);
  glide_.toLocal = GetTransform().LocalPosition();
  ApplyView(glide_.from);
  glide_.start = GetEngine().time.time;
  glide_.duration = framingGlideTime;
  glide_.active = true;
  turntable_.pending = true;
  return true;
}

void CameraMovement::StopTurntable() {
  if (turntable_.pending) glide_.active = false;  // that glide is the ease into the framing
  turntable_.pending = false;
  turntable_.on = false;
}

CameraMovement::View CameraMovement::TurntableView(double yaw) const {
  const Turntable& t = turntable_;
  View v;
  v.yaw = yaw;
  v.pitch = finishedPitch;
  v.size = t.size;
  const glm::quat r =
      engine::QuatFromEuler(glm::vec3(finishedPitch, static_cast<float>(yaw), 0.0f));
  const glm::vec3 up = r * glm::vec3(0, 1, 0);
  const glm::vec3 forward = r * glm::vec3(0, 0, 1);
  // The box's centre at the middle of the band: the view's centre sits that far above it.
  const float middle = 0.5f * (t.bottom + t.top);
  v.focus = t.bounds.center - up * ((middle - 0.5f) * 2.0f * t.size);
  // Far enough back that no part of a large model is behind the near plane.
  const engine::Transform* pivot = Pivot();
  const glm::vec3 at = pivot ? pivot->Position() : glm::vec3(0.0f);
  const float near = GetCamera() ? GetCamera()->NearClipPlane() : 0.01f;
  const float ahead = glm::dot(t.bounds.center - at, forward) - originalPosCam.z;
  const float needed = glm::length(t.bounds.extents) + near + 0.1f;
  v.depth = std::min(0.0f, ahead - needed);
  return v;
}

bool CameraMovement::PlayerTouchesTheView() {
  const engine::Input& input = GetInput();
  bool began = input.ScrollDelta() != 0;
  for (int button :
       {engine::MOUSE_BUTTON_LEFT, engine::MOUSE_BUTTON_MIDDLE, engine::MOUSE_BUTTON_RIGHT})
    began = began || input.GetMouseButtonDown(button);
  for (int i = 0; i < input.TouchCount(); ++i)
    began = began || input.GetTouch(i).phase == engine::TouchPhase::Began;
  return began && !isPointerOverUIObject();
}

// --- Gestures ------------------------------------------------------------------------------------

void CameraMovement::Update() {
  if (!PlayerController::isPlay) return;
  CheckCameraZoomSize();
  engine::Input& input = GetInput();
  if (input.TouchCount() > 2) return;

  // The player's first touch on the view takes the camera from the turntable, and goes on to
  // turn, pan or zoom as any other.
  if (ShowingFinishedModel() && PlayerTouchesTheView()) StopTurntable();

  if (autoRotate) {
    Rotate(Rig(), Pivot(), autoRotateSpeed * FrameTime(), 0);
    if (input.GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT)) autoRotate = false;
    return;
  }

  HandleDoubleTap();

  const bool touchStarts =
      input.GetMouseButtonDown(engine::MOUSE_BUTTON_LEFT) ||
      (input.TouchCount() == 1 && input.GetTouch(0).phase == engine::TouchPhase::Began);
  if (touchStarts && !PlayerController::activeBlock && !isPointerOverUIObject()) {
    StopGlide();  // the player takes the camera over
    checkTouchPhase = true;
    touchBegin = input.MousePosition();
    CheckTouchObject();
    previousPos = input.MousePosition();
  }

  if ((input.GetMouseButton(engine::MOUSE_BUTTON_LEFT) || input.TouchCount() >= 1) &&
      PlayerController::isPlay && checkTouchPhase && !PlayerController::activeBlock) {
    GetTouch();
  } else if (CheckResetTouch()) {
    ResetTouch();
  }

  // The desktop platform reports the right button as the middle one too.
  if (input.GetMouseButton(engine::MOUSE_BUTTON_MIDDLE)) PanCameraWithMouse();
}

bool CameraMovement::isPointerOverUIObject() {
  // The UI system installs its hit test on the input state; without any UI nothing is hit.
  const engine::Input& input = GetInput();
  return input.IsPointerOverUi(input.MousePosition());
}

bool CameraMovement::IsPaintableCube(const engine::RaycastHit& hit) const {
  if (!hit.object) return false;
  const auto* cube = hit.object->GetComponent<CubeController>();
  if (!cube || cube->hasColored) return false;
  // Unpainted cubes are drawn through their group's merged mesh, so their own renderer is off.
  const auto* renderer = hit.object->GetComponent<engine::MeshRenderer>();
  if (!renderer || renderer->Enabled()) return false;
  const PlayerController* player = PlayerController::Current();
  return player && cube->colorIndex == player->currentColorIndex;
}

void CameraMovement::CheckTouchObject() {
  // A hold timer left from an earlier touch must not decide for this one.
  if (waitTouch_.Running()) StopCoroutine(waitTouch_);
  engine::Camera* camera = GetCamera();
  engine::RaycastHit hit;
  if (camera &&
      GetEngine().Get<engine::Physics>().Raycast(camera->ScreenPointToRay(GetInput().MousePosition()),
                                                 hit, CHECK_TOUCH_DISTANCE) &&
      IsPaintableCube(hit)) {
    waitTouch_ = StartCoroutine(WaitTouch());
    return;
  }
  canTouch = true;
  PlayerController::canMove = true;
}

engine::Task CameraMovement::WaitTouch() {
  co_await engine::WaitForSeconds{mouseHoldTime};
  const engine::Input& input = GetInput();
  if (!input.GetMouseButton(engine::MOUSE_BUTTON_LEFT)) co_return;
  const PlayerController* player = PlayerController::Current();
  if (glm::distance(input.MousePosition(), touchBegin) > HOLD_SLOP_PIXELS || (player && player->hasRebuild)) {
    canTouch = true;
    PlayerController::canMove = true;
  } else {
    canTouch = false;
    PlayerController::canMove = false;
    GetEngine().Get<engine::DeviceServices>().Vibrate();
  }
}

void CameraMovement::GetTouch() {
  const engine::Input& input = GetInput();
  engine::Camera* camera = GetCamera();
  if (input.TouchCount() == 2 && firstDoubleTouch && camera) {
    const engine::Touch t0 = input.GetTouch(0);
    const engine::Touch t1 = input.GetTouch(1);
    firstFingerID = t0.fingerId;
    previousFirstTouch = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(t0.position, TOUCH_DEPTH)));
    previousSecondTouch = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(t1.position, TOUCH_DEPTH)));
    firstDoubleTouch = false;
    currentFingerId = t1.fingerId;
    dragCameraFirstTouch = camera->ScreenToWorldPoint(glm::vec3(t1.position, TOUCH_DEPTH));
    originalDistance = glm::distance(previousFirstTouch, previousSecondTouch);
  }
  if (canTouch) HandleTouch();
}

void CameraMovement::HandleTouch() {
  const engine::Input& input = GetInput();
  const TutorialStep step = CurrentStep();

  if (input.TouchCount() == 2) {
    if (step == TutorialStep::Rotate) return;
    engine::Camera* camera = GetCamera();
    if (!camera) return;
    isDoubleTouch = true;
    const engine::Touch t0 = input.GetTouch(0);
    const engine::Touch t1 = input.GetTouch(1);
    const glm::vec2 q0 = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(t0.position, TOUCH_DEPTH)));
    const glm::vec2 q1 = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(t1.position, TOUCH_DEPTH)));
    float d0 = 0;
    float d1 = 0;
    if (t0.fingerId == firstFingerID) {
      d0 = glm::distance(q0, previousFirstTouch);
      d1 = glm::distance(q1, previousSecondTouch);
      previousFirstTouch = q0;
      previousSecondTouch = q1;
    } else {
      // The input lists the fingers the other way round now.
      d0 = glm::distance(q0, previousSecondTouch);
      d1 = glm::distance(q1, previousFirstTouch);
      previousFirstTouch = q1;
      previousSecondTouch = q0;
    }
    if (canCheckZoom && step != TutorialStep::MoveCam) {
      isZoom = CheckZoom();
      if (isZoom) canCheckZoom = false;
    }
    const float t = deltaTouchDistance;
    const bool moved0 = d0 > t;
    const bool moved1 = d1 > t;
    if (moved0 && moved1) {
      HandleMultiTouch(0, 1);
    } else if (moved0 != moved1) {
      if (step != TutorialStep::MoveCam) isZoom = true;
      HandleMultiTouch(0, 1);
    } else if (isZoom) {
      HandleMultiTouch(0, 1);
    }
    originalDistance = glm::distance(q0, q1);
    return;
  }

  if (!input.GetMouseButton(engine::MOUSE_BUTTON_LEFT) || input.TouchCount() > 1 || isDoubleTouch) return;
  if (glm::distance(input.MousePosition(), previousPos) > 1.0f) {
    firstDoubleTouch = true;
    canCheckZoom = true;
    if (input.TouchCount() >= 1 && glm::length(input.GetTouch(0).deltaPosition) > ROTATE_MIN_STEP_PIXELS)
      Rotate(Rig(), Pivot());
  }
}

bool CameraMovement::CheckZoom() {
  const engine::Input& input = GetInput();
  engine::Camera* camera = GetCamera();
  if (!camera) return false;
  const glm::vec2 q0 = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(input.GetTouch(0).position, TOUCH_DEPTH)));
  const glm::vec2 q1 = glm::vec2(camera->ScreenToViewportPoint(glm::vec3(input.GetTouch(1).position, TOUCH_DEPTH)));
  const float s = glm::distance(q0, q1);
  currentDifferent = std::fabs(s - originalDistance);
  if (currentDifferent > deltaMultiTouchDistance) return true;
  originalDistance = s;
  return false;
}

void CameraMovement::HandleMultiTouch(int touchZero, int touchOne) {
  if (!isZoom) {
    PanCamera();
    return;
  }
  const engine::Input& input = GetInput();
  const engine::Touch a = input.GetTouch(touchZero);
  const engine::Touch b = input.GetTouch(touchOne);
  const glm::vec2 previousA = a.position - a.deltaPosition;
  const glm::vec2 previousB = b.position - b.deltaPosition;
  // Around the point between the fingers, so what is under them stays there.
  ZoomCamera((glm::length(a.position - b.position) - glm::length(previousA - previousB)) * 0.01f,
             0.5f * (a.position + b.position));
}

void CameraMovement::PanCamera() {
  const TutorialStep step = CurrentStep();
  if (step != TutorialStep::Done && step != TutorialStep::MoveCam) return;
  engine::Camera* camera = GetCamera();
  if (!camera) return;
  // The pan follows the finger that came down second. Without it this frame there is nothing to
  // follow: the screen corner at depth 0 would fling the camera across and through the model.
  const engine::Touch* followed = GetInput().FindTouch(currentFingerId);
  if (!followed) return;
  const glm::vec3 w = camera->ScreenToWorldPoint(glm::vec3(followed->position, TOUCH_DEPTH));
  engine::Transform& self = GetTransform();
  self.SetPosition(self.Position() + (dragCameraFirstTouch - w));
  LeaveCutaway();
  KeepModelInView();
  isPaning = true;
}

void CameraMovement::PanCameraWithMouse() {
  const TutorialStep step = CurrentStep();
  if (step != TutorialStep::Done && step != TutorialStep::MoveCam) return;
  const engine::Input& input = GetInput();
  engine::Camera* camera = GetCamera();
  if (!camera) return;
  // The point under the pointer stays under it, at every zoom and frame rate, as with fingers.
  const glm::vec2 pointer = input.MousePosition();
  const glm::vec3 was = camera->ScreenToWorldPoint(glm::vec3(pointer - input.MouseDelta(), TOUCH_DEPTH));
  const glm::vec3 now = camera->ScreenToWorldPoint(glm::vec3(pointer, TOUCH_DEPTH));
  engine::Transform& self = GetTransform();
  self.SetPosition(self.Position() + (was - now));
  LeaveCutaway();
  KeepModelInView();
  isPaning = true;
}

void CameraMovement::HandleDoubleTap() {
  if (CurrentStep() != TutorialStep::Done) return;
  const double now = GetEngine().time.time;
  if (now > NewTime) tapCount = 0;
  const engine::Input& input = GetInput();
  if (input.TouchCount() > 1) return;
  const bool released = input.GetMouseButtonUp(engine::MOUSE_BUTTON_LEFT) ||
                        (input.TouchCount() >= 1 && input.GetTouch(0).phase == engine::TouchPhase::Ended);
  // The UI hit test walks the whole UI, so it is asked only for a release.
  if (!released || isPointerOverUIObject()) return;
  ++tapCount;
  CheckDoubleTap();
}

void CameraMovement::CheckDoubleTap() {
  const double now = GetEngine().time.time;
  if (tapCount == 1) {
    NewTime = static_cast<float>(now) + MaxDubbleTapTime;
    return;
  }
  if (tapCount != 2 || now > NewTime) return;
  engine::Camera* camera = GetCamera();
  GameManager* gm = GameManager::Instance;
  if (camera && gm) {
    StopGlide();
    LeaveCutaway();
    const glm::vec2 at = GetInput().MousePosition();
    if (!hasZoomIn) {
      // Close enough to read, with the tapped part of the model brought to the middle; a tap
      // beside the model zooms around the finger instead, so the model does not leave the screen.
      engine::RaycastHit hit;
      if (GetEngine().Get<engine::Physics>().Raycast(camera->ScreenPointToRay(at), hit, camera->FarClipPlane())) {
        camera->SetOrthographicSize(ReadingSize());
        CenterCameraOn(hit.point);
      } else {
        SetSizeAround(ReadingSize(), at);
      }
      KeepModelInView();
      ZoomInCamera();
    } else if (!hasZoomOut) {
      SetSizeAround(gm->orignalOrthographicSize, at);
      KeepModelInView();
      ZoomOutCamera();
    }
  }
  tapCount = 0;
}

bool CameraMovement::CheckResetTouch() {
  const int touches = GetInput().TouchCount();
  return (isRotating && touches == 0) || (isPaning && touches < 2) || (isZooming && touches < 2);
}

void CameraMovement::ResetTouch() {
  firstDoubleTouch = true;
  canCheckZoom = true;
  checkTouchPhase = false;
  isZoom = false;
  isDoubleTouch = false;
  canTouch = true;
  const TutorialStep step = CurrentStep();
  if (isZooming) {
    if (step == TutorialStep::Zoom) CompleteZoomTutorial.Raise();
    isZooming = false;
  }
  if (isRotating) {
    if (step == TutorialStep::Rotate) CompleteRotateTutorial.Raise();
    isRotating = false;
  }
  if (isPaning) {
    if (step == TutorialStep::MoveCam) CompleteMoveCamTutorial.Raise();
    isPaning = false;
  }
}

// --- Facing --------------------------------------------------------------------------------------

void CameraMovement::SetPlaneActive(bool active) {
  if (engine::SceneObject* plane = Owner()->GetChild(0)) plane->SetActive(active);
}

void CameraMovement::SetFacingsActive(bool active) {
  if (engine::SceneObject* f = facings.Get()) f->SetActive(active);
}

void CameraMovement::CenterCameraOn(const glm::vec3& point) {
  engine::Transform& self = GetTransform();
  engine::SceneObject* parent = Owner()->Parent();
  const glm::vec3 local = parent ? parent->GetTransform().InverseTransformPoint(point) : point;
  self.SetLocalPosition(glm::vec3(local.x, local.y, self.LocalPosition().z));
}

void CameraMovement::LookAlong(const glm::vec3& direction) {
  const glm::vec3 d = glm::normalize(direction);
  // The camera looks along -d: forward = (cos p sin yaw, -sin p, cos p cos yaw).
  y = glm::degrees(std::asin(std::clamp(static_cast<double>(d.y), -1.0, 1.0)));
  x = glm::degrees(std::atan2(static_cast<double>(-d.x), static_cast<double>(-d.z)));
  xsign = 1;
  PlaceRig(Pivot());
}

void CameraMovement::SetCameraToFacing(int32_t yaw, int32_t pitch) {
  xsign = 1;
  x = yaw;
  y = pitch;
  PlaceRig(Pivot());
  GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
}

void CameraMovement::RotateFollowVisibleFace(glm::vec3 face) {
  struct Facing {
    glm::vec3 face;
    int32_t yaw;
    int32_t pitch;
  };
  static constexpr std::array<Facing, 6> FACINGS = {{
      {UP, 0, 90},
      {DOWN, 0, -90},
      {FORWARD, -180, 0},
      {BACK, 0, 0},
      {RIGHT, -90, 0},
      {LEFT, 90, 0},
  }};
  for (const Facing& f : FACINGS) {
    if (engine::ApproxEqual(face, f.face)) {
      SetCameraToFacing(f.yaw, f.pitch);
      return;
    }
  }
}

void CameraMovement::RotateToVisiblePosition(float angle, glm::vec3 rotateDirection) {
  if (rotateDirection.x != 0) Rotate(Rig(), Pivot(), angle, 0);
  if (rotateDirection.y != 0) Rotate(Rig(), Pivot(), 0, angle);
  if (rotateDirection.z != 0) Rotate(Rig(), Pivot(), angle, 0);
}

bool CameraMovement::ScanDefaultFacing(glm::vec3 position) {
  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  static constexpr std::array<glm::vec3, 6> ORDER = {UP, DOWN, LEFT, RIGHT, FORWARD, BACK};
  const glm::vec3* free = nullptr;
  engine::RaycastHit hit;
  for (const glm::vec3& d : ORDER) {
    if (!physics.Raycast(engine::Ray(position, d), hit)) {
      free = &d;
      break;
    }
  }
  if (!free) return false;

  SetPlaneActive(true);
  RotateFollowVisibleFace(*free);
  if (const std::optional<glm::vec3> plane = FirstPlane(physics.RaycastAll(engine::Ray(position, *free))))
    CenterCameraOn(*plane);
  SetFacingsActive(false);
  SetPlaneActive(false);

  if (engine::Camera* camera = GetCamera()) camera->SetOrthographicSize(viewAfterFindCube);
  CheckCameraZoomSize();
  return true;
}

float CameraMovement::FindAngle(glm::vec3 visibleFace, glm::vec3 cubePosition, glm::vec3& rotateDirection,
                                glm::vec3& hitFace, glm::vec3& direction) {
  rotateDirection = glm::vec3(0.0f);
  hitFace = glm::vec3(0.0f);
  direction = visibleFace;
  // A step of zero or less (or not a number) would never finish a sweep: no sweeps at all then.
  const int n = angleRotate > 0 && std::isfinite(angleRotate)
                    ? static_cast<int>(180.0f / (2.0f * angleRotate))
                    : 0;
  if (n < 1) return 0;

  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  struct Sweep {
    bool runs;
    int axis;  // Euler component turned: 0 pitch, 1 yaw, 2 roll
    glm::vec3 flag;
  };
  const std::array<Sweep, 3> sweeps = {{
      {visibleFace.z == 0, 2, glm::vec3(0, 1, 0)},
      {visibleFace.y == 0, 1, glm::vec3(1, 0, 0)},
      {visibleFace.x == 0, 0, glm::vec3(0, 1, 0)},
  }};
  engine::RaycastHit hit;
  for (const Sweep& sweep : sweeps) {
    if (!sweep.runs) continue;
    for (const float sign : {1.0f, -1.0f}) {
      for (int i = 0; i < n; ++i) {
        const float angle = sign * static_cast<float>(i) * angleRotate;
        glm::vec3 euler(0.0f);
        euler[sweep.axis] = angle;
        direction = engine::QuatFromEuler(euler) * visibleFace;
        const engine::Ray ray(cubePosition, direction);
        if (physics.Raycast(ray, hit) && !IsBoundary(hit.object)) continue;
        rotateDirection = sweep.flag;
        if (physics.Raycast(ray, hit)) {
          hitFace = hit.normal;
          return 0;
        }
        return angle;
      }
    }
  }
  return 0;
}

void CameraMovement::MoveCamera(glm::vec3 face, engine::SceneObject* cube) {
  if (!cube) return;
  // A glide under way starts the next one from where it has got to.
  StopGlide();
  const glm::vec3 cubePosition = cube->GetTransform().Position();
  const View from = CurrentView(cubePosition);

  if (!FindClearView(face, cube)) {
    // Nothing shows the cube: its visible face straight on, centred.
    RotateFollowVisibleFace(face);
    CenterCameraOn(cubePosition);
  }
  SetPlaneActive(false);
  SetFacingsActive(false);
  if (engine::Camera* camera = GetCamera()) camera->SetOrthographicSize(std::min(viewAfterFindCube, ReadingSize()));
  CheckCameraZoomSize();
  hintForward_ = GetTransform().Forward();

  // The camera is in its final place now (the marker is placed from it); from the end of this
  // frame on it travels there from where it was.
  if (hintGlideTime > 0) {
    glide_.to = CurrentView(cubePosition);
    glide_.to.focus = cubePosition;
    glide_.toLocal = GetTransform().LocalPosition();
    glide_.from = from;
    glide_.start = GetEngine().time.time;
    glide_.duration = hintGlideTime;
    glide_.active = true;
  }
}

bool CameraMovement::FindClearView(const glm::vec3& face, engine::SceneObject* cube) {
  SetFacingsActive(false);
  SetPlaneActive(false);
  // The directions tried, toward the camera: the axes (from below last), then tilts away from
  // the visible face in the order of FindAngle's sweeps, then a ring of views around the model.
  std::vector<glm::vec3> directions = {UP, LEFT, RIGHT, FORWARD, BACK};
  const int n = angleRotate > 0 && std::isfinite(angleRotate) ? static_cast<int>(180.0f / (2.0f * angleRotate)) : 0;
  const std::array<std::pair<bool, int>, 3> sweeps = {{{face.z == 0, 2}, {face.y == 0, 1}, {face.x == 0, 0}}};
  for (const auto& [runs, axis] : sweeps) {
    if (!runs) continue;
    for (const float sign : {1.0f, -1.0f})
      for (int i = 1; i < n; ++i) {
        glm::vec3 euler(0.0f);
        euler[axis] = sign * static_cast<float>(i) * angleRotate;
        directions.push_back(engine::QuatFromEuler(euler) * face);
      }
  }
  for (int band = 0; band < 36; ++band) {
    // 35, 30, 40, 25, 45, ... : moderate heights first.
    const float pitch = 35.0f + 5.0f * static_cast<float>((band + 1) / 2) * (band % 2 == 0 ? 1.0f : -1.0f);
    if (pitch >= 90.0f || pitch <= -90.0f) continue;
    for (int yaw = 0; yaw < 360; yaw += 5)
      directions.push_back(engine::QuatFromEuler(glm::vec3(pitch, static_cast<float>(yaw), 0.0f)) * BACK);
  }
  directions.push_back(DOWN);

  // Views from above the ground plate first; from below only when nothing else shows the cube.
  for (const bool abovePlate : {true, false})
    for (const glm::vec3& d : directions)
      if (TryView(d, cube, abovePlate)) return true;

  // A cube seen only from a hollow inside the model (under a roof, behind a door): look from the
  // hollow, with the camera's near plane inside it, so what lies between is cut away. The widest
  // hollow first.
  engine::Physics& physics = GetEngine().Get<engine::Physics>();
  engine::Camera* camera = GetCamera();
  if (!camera) return false;
  const glm::vec3 cubePosition = cube->GetTransform().Position();
  const float cubeSize = 2.0f * CubeHalfHeight(cube);
  std::vector<std::pair<float, glm::vec3>> hollows;
  engine::RaycastHit hit;
  for (const glm::vec3& direction : directions) {
    const glm::vec3 d = glm::normalize(direction);
    // Even a gap one cube wide leaves room for the near plane between the face and what faces it.
    if (physics.Raycast(engine::Ray(cubePosition, d), hit) && hit.distance >= 0.9f * cubeSize)
      hollows.emplace_back(hit.distance, d);
  }
  std::stable_sort(hollows.begin(), hollows.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  engine::Transform& self = GetTransform();
  for (size_t i = 0; i < hollows.size() && i < 64; ++i) {
    const auto& [widest, d] = hollows[i];
    LookAlong(d);
    self.SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    CenterCameraOn(cubePosition);
    // The near plane halfway between the cube's face and what lies across the hollow.
    const float depth = glm::dot(cubePosition - self.Position(), self.Forward());
    const float wanted = camera->NearClipPlane() + 0.5f * (0.5f * cubeSize + widest);
    self.SetLocalPosition(self.LocalPosition() + glm::vec3(0, 0, depth - wanted));
    if (IsCubeInSight(cube)) return true;
  }
  return false;
}

void CameraMovement::LeaveCutaway() {
  engine::Transform& self = GetTransform();
  const glm::vec3 local = self.LocalPosition();
  if (local.z != 0) self.SetLocalPosition(glm::vec3(local.x, local.y, 0.0f));
}

bool CameraMovement::TryView(const glm::vec3& direction, engine::SceneObject* cube, bool abovePlateOnly) {
  const glm::vec3 d = glm::normalize(direction);
  const glm::vec3 cubePosition = cube->GetTransform().Position();
  engine::RaycastHit hit;
  // The cheap test first: anything on the line from the cube toward the camera hides it.
  if (GetEngine().Get<engine::Physics>().Raycast(engine::Ray(cubePosition, d), hit)) return false;
  LookAlong(d);
  GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
  CenterCameraOn(cubePosition);
  if (abovePlateOnly) {
    const ModelInfo& info = Info();
    if (info.hasPlate && GetTransform().Position().y <= info.plateY) return false;
  }
  return IsCubeInSight(cube);
}

bool CameraMovement::IsCubeInSight(engine::SceneObject* cube) {
  engine::Camera* camera = GetCamera();
  if (!camera || !cube) return false;
  const glm::vec3 screen = camera->WorldToScreenPoint(cube->GetTransform().Position());
  const engine::PixelRect r = camera->GetPixelRect();
  if (screen.x < static_cast<float>(r.x) || screen.y < static_cast<float>(r.y) ||
      screen.x >= static_cast<float>(r.x + r.width) || screen.y >= static_cast<float>(r.y + r.height))
    return false;
  if (screen.z <= camera->NearClipPlane() + CubeHalfHeight(cube)) return false;
  if (GetInput().IsPointerOverUi(glm::vec2(screen))) return false;
  engine::RaycastHit hit;
  return GetEngine().Get<engine::Physics>().Raycast(camera->ScreenPointToRay(glm::vec2(screen)), hit,
                                                   camera->FarClipPlane()) &&
         hit.object == cube;
}

// --- Reading and following the hand ---------------------------------------------------------------

const CameraMovement::ModelInfo& CameraMovement::Info() {
  engine::SceneObject* model = originalTarget.Get();
  if (!model) {
    info_ = {};
    return info_;
  }
  size_t children = model->ChildCount();
  for (const auto& child : model->Children()) children += child->ChildCount();
  if (info_.model.Get() == model && info_.children == children) return info_;

  info_ = {};
  info_.model = model;
  info_.children = children;
  info_.hasBounds = ModelColliderBounds(model, info_.bounds);
  for (const auto& child : model->Children()) {
    if (child->GetComponent<ColorController>()) ++info_.colorCount;
    if (info_.cubeSize > 0) continue;
    for (const auto& grandchild : child->Children())
      if (grandchild->GetComponent<CubeController>()) {
        info_.cubeSize = 2.0f * CubeHalfHeight(grandchild.get());
        break;
      }
  }
  // The ground plate is the last child, after the colour groups.
  if (model->ChildCount() > 0) {
    engine::SceneObject* last = model->GetChild(model->ChildCount() - 1);
    if (!last->GetComponent<ColorController>() && last->GetComponent<engine::MeshRenderer>()) {
      info_.hasPlate = true;
      info_.plateY = last->GetTransform().Position().y;
    }
  }
  return info_;
}

float CameraMovement::ReadingSize() {
  GameManager* gm = GameManager::Instance;
  // Numbers show at or below sizeShowNumberFace: never stop short of that.
  const float widest = gm ? gm->sizeShowNumberFace - 0.5f : 1.1f;
  engine::Camera* camera = GetCamera();
  const ModelInfo& info = Info();
  if (!camera || info.cubeSize <= 0 || readableDigitPixels <= 0) return widest;
  const float height = static_cast<float>(camera->PixelHeight());
  if (height <= 0) return widest;
  const float digit = info.cubeSize * NumberMaterials::SmallestDigitHeight(std::max(1, info.colorCount));
  // A tenth to spare for faces seen at an angle.
  const float size = digit * height / (2.0f * readableDigitPixels * 1.1f);
  return std::min(size, widest);
}

float CameraMovement::ClosestZoom() { return std::min(minZoom, 0.8f * ReadingSize()); }

void CameraMovement::KeepModelInView() {
  const ModelInfo& info = Info();
  engine::Camera* camera = GetCamera();
  if (!info.hasBounds || !camera) return;
  const engine::PixelRect r = camera->GetPixelRect();
  if (r.width <= 0 || r.height <= 0) return;
  glm::vec2 lo(1e30f);
  glm::vec2 hi(-1e30f);
  const glm::vec3 c = info.bounds.center;
  const glm::vec3 e = info.bounds.extents;
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner = c + glm::vec3(i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z);
    const glm::vec2 p(camera->WorldToScreenPoint(corner));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const glm::vec2 origin(static_cast<float>(r.x), static_cast<float>(r.y));
  const glm::vec2 screen(static_cast<float>(r.width), static_cast<float>(r.height));
  glm::vec2 shift(0.0f);  // how far the model must move on screen, pixels
  for (int a = 0; a < 2; ++a) {
    const float need = std::min(hi[a] - lo[a], screen[a] * keepInViewShare);
    if (hi[a] < origin[a] + need)
      shift[a] = origin[a] + need - hi[a];
    else if (lo[a] > origin[a] + screen[a] - need)
      shift[a] = origin[a] + screen[a] - need - lo[a];
  }
  if (shift == glm::vec2(0.0f)) return;
  const float worldPerPixel = 2.0f * camera->OrthographicSize() / screen.y;
  engine::Transform& self = GetTransform();
  self.SetPosition(self.Position() - (self.Right() * shift.x + self.Up() * shift.y) * worldPerPixel);
}

CameraMovement::View CameraMovement::CurrentView(const glm::vec3& near) const {
  View v;
  v.yaw = x;
  v.pitch = y >= 180.0 ? y - 360.0 : y;
  const engine::Transform& self = GetTransform();
  const glm::vec3 forward = self.Forward();
  v.focus = self.Position() + forward * glm::dot(near - self.Position(), forward);
  if (engine::Camera* camera = GetCamera()) v.size = camera->OrthographicSize();
  v.depth = self.LocalPosition().z;
  return v;
}

void CameraMovement::ApplyView(const View& view) {
  x = view.yaw;
  y = view.pitch;
  PlaceRig(Pivot());
  GetTransform().SetLocalPositionAndRotation(glm::vec3(0.0f, 0.0f, view.depth), glm::quat(1, 0, 0, 0));
  CenterCameraOn(view.focus);
  if (engine::Camera* camera = GetCamera()) camera->SetOrthographicSize(view.size);
}

void CameraMovement::StopGlide(bool finish) {
  // Taken over before the end: no turntable after it either.
  if (!finish) StopTurntable();
  if (!glide_.active) return;
  glide_.active = false;
  if (!finish) return;
  ApplyView(glide_.to);
  GetTransform().SetLocalPosition(glide_.toLocal);
}

void CameraMovement::LateUpdate() {
  if (glide_.active) {
    const double t = (GetEngine().time.time - glide_.start) / glide_.duration;
    if (t >= 1.0 || !(glide_.duration > 0)) {
      StopGlide(true);
      if (turntable_.pending) {
        turntable_.pending = false;
        turntable_.on = true;
        turntable_.yaw = x;
      }
    } else {
      const double e = t * t * (3.0 - 2.0 * t);  // eased in and out
      View v;
      // The short way round.
      const double toYaw = glide_.to.yaw + 360.0 * std::round((glide_.from.yaw - glide_.to.yaw) / 360.0);
      v.yaw = glide_.from.yaw + (toYaw - glide_.from.yaw) * e;
      v.pitch = glide_.from.pitch + (glide_.to.pitch - glide_.from.pitch) * e;
      v.focus = glm::mix(glide_.from.focus, glide_.to.focus, static_cast<float>(e));
      v.size = glide_.from.size + (glide_.to.size - glide_.from.size) * static_cast<float>(e);
      v.depth = glide_.from.depth + (glide_.to.depth - glide_.from.depth) * static_cast<float>(e);
      ApplyView(v);
    }
  } else if (turntable_.on) {
    if (Pivot()) {
      turntable_.yaw += static_cast<double>(turntableSpeed) * FrameTime();
      ApplyView(TurntableView(turntable_.yaw));
    } else {
      StopTurntable();
    }
  }
  TurnDigits();
  WatchHintMarker();
}

void CameraMovement::TurnDigits() {
  engine::SceneObject* model = originalTarget.Get();
  if (!model) return;
  const glm::vec3 up = NumberFaces::DigitUp(GetTransform().Up(), digitUp_);
  if (up == glm::vec3(0.0f)) return;
  const float stretch = NumberFaces::DigitStretch(GetTransform().Forward().y, digitStretch_);
  if (up == digitUp_ && stretch == digitStretch_ && digitModel_.Get() == model) return;
  NumberFaces::TurnModelDigits(model, up, stretch);
  digitUp_ = up;
  digitStretch_ = stretch;
  digitModel_ = model;
}

void CameraMovement::WatchHintMarker() {
  if (glide_.active || hintForward_ == glm::vec3(0.0f)) return;
  PlayerController* player = PlayerController::Current();
  if (!player || !player->hasEffect) return;
  // Turned well away, or moved so that the cube no longer shows where the marker points.
  if (glm::dot(GetTransform().Forward(), hintForward_) < std::cos(glm::radians(hintTurnAwayAngle)) ||
      !IsCubeInSight(player->cubeFound.Get())) {
    player->HideEffect();
    hintForward_ = glm::vec3(0.0f);
  }
}

}  // namespace tessera
