// CameraMovement: the orbit camera on the main camera. It turns a rig ("temp") around the model,
// zooms by orthographic size and reports when numbers become readable, turns every touch into a
// turn, pan, pinch or double tap or hands it to painting after a short hold, plays the automatic
// rotation of the completion rebuild, and turns toward a cube that other cubes hide.
// Does not paint (PlayerController does while canMove is false) and does not own the tutorial.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Task.h"
#include "engine/math/Bounds.h"
#include "game/core/GameTypes.h"

namespace engine {
class Camera;
class Input;
class SceneObject;
class Transform;
struct RaycastHit;
}  // namespace engine

namespace tessera {

class CameraMovement : public engine::Component {
 public:
  // The camera of the scene; set at creation.
  static inline CameraMovement* Instance = nullptr;

  // Raised when the view becomes close enough to read the cube numbers, and when it leaves that.
  static inline engine::Event<> ZoomIn;
  static inline engine::Event<> ZoomOut;
  // A pinch, pan or drag rotation ended while the tutorial teaches it.
  static inline engine::Event<> CompleteZoomTutorial{engine::kNoOpListener};
  static inline engine::Event<> CompleteMoveCamTutorial{engine::kNoOpListener};
  static inline engine::Event<> CompleteRotateTutorial{engine::kNoOpListener};
  // Camera-to-model distance noted by the model set-up and by FirstSetMovement; nothing here
  // reads it.
  static inline float distance = 2.17f;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    Instance = nullptr;
    ZoomIn.Reset();
    ZoomOut.Reset();
    CompleteZoomTutorial.Reset();
    CompleteMoveCamTutorial.Reset();
    CompleteRotateTutorial.Reset();
    distance = 2.17f;
  }

  static constexpr const char* RIG_NAME = "temp";
  static constexpr const char* PLANE_NAME = "Plane";
  static constexpr const char* FACE_TAG = "Face";
  // A held touch that wandered further than this (pixels) stays with the camera.
  static constexpr float HOLD_SLOP_PIXELS = 20;
  // Per-frame finger travel (pixels) below which a one-finger drag does not turn the camera.
  static constexpr float ROTATE_MIN_STEP_PIXELS = 5;
  static constexpr float CHECK_TOUCH_DISTANCE = 100;
  static constexpr float TOUCH_DEPTH = 10;  // depth of the viewport and world points of touches

  // --- Orbit -------------------------------------------------------------------------------
  engine::Ref<engine::SceneObject> target;          // the rig; its transform is what turns
  engine::Ref<engine::SceneObject> originalTarget;  // the pivot: the model root
  engine::Ref<engine::SceneObject> tempObject;      // the rig, kept across model changes
  float xSpeed = 100;
  float ySpeed = 100;
  float autoRotateHeighAngle = 0;
  float autoRotateSpeed = 0;
  glm::vec3 originalPosCam{0.0f, 0.5f, -2.2f};
  glm::vec3 originalRotateCam{20.0f, 45.0f, 0.0f};  // x: start pitch, y: start yaw
  double x = 0;                                      // yaw, degrees, never wrapped
  double y = 0;                                      // pitch, degrees, in [-90, 90]
  float minZoom = 0;
  float maxZoom = 0;
  bool hasZoomIn = false;
  bool hasZoomOut = true;
  float xsign = 1;
  float speedZoom = 10;
  bool autoRotate = false;

  // --- Gestures ----------------------------------------------------------------------------
  glm::vec2 touchBegin{0.0f};
  int64_t vibrateDuration = 100;  // milliseconds, for platforms whose vibration takes a length
  bool isZoom = false;
  bool isZooming = false;
  bool isRotating = false;
  bool isPaning = false;
  bool isDoubleTouch = false;
  bool canTouch = true;
  float originalDistance = 0;
  float deltaTouchDistance = 0.005f;
  float deltaMultiTouchDistance = 0.015f;
  float currentDifferent = 0;
  bool firstDoubleTouch = true;
  bool canCheckZoom = true;
  bool checkTouchPhase = false;
  glm::vec2 previousPos{0.0f};
  glm::vec3 dragCameraFirstTouch{0.0f};
  glm::vec2 previousFirstTouch{0.0f};
  glm::vec2 previousSecondTouch{0.0f};
  int32_t firstFingerID = 0;
  int32_t tapCount = 0;
  float MaxDubbleTapTime = 0.25f;
  float NewTime = 0;
  int32_t currentFingerId = 0;
  float mouseHoldTime = 0;

  // --- Facing ------------------------------------------------------------------------------
  engine::Ref<engine::SceneObject> facings;  // boundary colliders, active only during a search
  float viewAfterFindCube = 0.5f;
  float angleRotate = 5;

  // --- Reading and following the hand --------------------------------------------------------
  // A digit is at least this tall (pixels) at the reading zoom of the double tap and the hints.
  float readableDigitPixels = 16;
  // However far it is panned, the model keeps at least this share of the screen's width and
  // height (or all of itself, when smaller).
  float keepInViewShare = 0.25f;
  // Seconds the camera takes to glide to a hinted cube.
  float hintGlideTime = 0.5f;
  // The hint marker goes when the view has turned this far (degrees) from the hint's view.
  float hintTurnAwayAngle = 30;

  // --- The finished model --------------------------------------------------------------------
  // The view a finished model is shown from (a three-quarter view), the ease into it and the
  // slow turn that follows until the player touches the screen.
  float finishedYaw = 35;
  float finishedPitch = 25;
  float framingGlideTime = 0.8f;  // seconds
  float turntableSpeed = 12;      // degrees per second

  // --- Orbit operations --------------------------------------------------------------------
  void Initial();
  void FirstSetMovement();
  void ResetTransform();
  // Adds yaw (times xsign) and pitch in degrees and places the rig around `destination`.
  void Rotate(engine::Transform* objectRotate, engine::Transform* destination, float xRotate,
              float yRotate);
  // One drag step from the pointer's motion since previousPos.
  void Rotate(engine::Transform* objectRotate, engine::Transform* destination);
  void ZoomCamera(float increment);
  // The same, keeping the world point under `around` (screen pixels) where it is.
  void ZoomCamera(float increment, glm::vec2 around);
  void ZoomInCamera();
  void ZoomOutCamera();
  void ScreenShotZoomOut();
  void CheckCameraZoomSize();
  void StoreRotateSetting();
  void AutoRotate();

  // --- Gesture operations ------------------------------------------------------------------
  void CheckTouchObject();
  engine::Task WaitTouch();
  void GetTouch();
  void HandleTouch();
  void HandleMultiTouch(int touchZero, int touchOne);  // indexes of the two touches
  bool CheckZoom();
  void PanCamera();
  void PanCameraWithMouse();
  void HandleDoubleTap();
  void CheckDoubleTap();
  bool isPointerOverUIObject();
  bool CheckResetTouch();
  void ResetTouch();

  // --- Facing operations -------------------------------------------------------------------
  void MoveCamera(glm::vec3 face, engine::SceneObject* cube);
  bool ScanDefaultFacing(glm::vec3 position);
  float FindAngle(glm::vec3 visibleFace, glm::vec3 cubePosition, glm::vec3& rotateDirection,
                  glm::vec3& hitFace, glm::vec3& direction);
  void RotateFollowVisibleFace(glm::vec3 face);
  void SetCameraToFacing(int32_t yaw, int32_t pitch);
  void RotateToVisiblePosition(float angle, glm::vec3 rotateDirection);

  // --- Reading and following the hand --------------------------------------------------------
  // The orthographic size at which the current model's digits are readableDigitPixels tall on
  // this screen (never above the size at which numbers show).
  [[nodiscard]] float ReadingSize();
  // The smallest size a pinch may reach: minZoom, or closer when reading needs it.
  [[nodiscard]] float ClosestZoom();
  // Moves the camera across its view, the least needed to keep keepInViewShare of the model on
  // screen.
  void KeepModelInView();
  // The cube can be seen: on screen, in front of the camera, and the first thing a ray from the
  // camera through it meets.
  [[nodiscard]] bool IsCubeInSight(engine::SceneObject* cube);
  [[nodiscard]] bool Gliding() const { return glide_.active; }
  // Ends a glide where it is (the player takes over) or at its end.
  void StopGlide(bool finish = false);

  // --- The finished model --------------------------------------------------------------------
  // Frames the model on screen whole inside the band of the screen from `freeBottom` to `freeTop`
  // (fractions of its height from the bottom), easing there from the current view when `ease`,
  // then turns it on the turntable. False when there is no model to frame.
  bool ShowFinishedModel(float freeBottom, float freeTop, bool ease);
  // The turntable (and the ease into it) stop where they are; the camera is the player's again.
  void StopTurntable();
  // Easing into the finished model's framing, or turning it.
  [[nodiscard]] bool ShowingFinishedModel() const { return turntable_.pending || turntable_.on; }
  [[nodiscard]] bool TurntableTurning() const { return turntable_.on; }

  // --- Reading -----------------------------------------------------------------------------
  [[nodiscard]] engine::Camera* GetCamera() const;
  [[nodiscard]] engine::Transform* Rig() const;
  [[nodiscard]] engine::Transform* Pivot() const;
  // The step the gestures obey: the tutorial's, or Done when there is none.
  [[nodiscard]] static TutorialStep CurrentStep();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Input& GetInput() const;
  [[nodiscard]] float FrameTime() const;
  // Rig rotation Euler(pitch y, yaw x, 0), rig position that rotation of originalPosCam plus
  // the pivot's position.
  void PlaceRig(engine::Transform* destination);
  // Moves the camera inside the rig so that `point` lies on its view axis.
  void CenterCameraOn(const glm::vec3& point);
  // Turns the rig so that the camera looks back along `direction`.
  void LookAlong(const glm::vec3& direction);
  void SetPlaneActive(bool active);
  void SetFacingsActive(bool active);
  // The pointer is over a cube that painting would take: unpainted, of the selected colour.
  [[nodiscard]] bool IsPaintableCube(const engine::RaycastHit& hit) const;

  // A pose of the view: yaw, pitch, the world point at the screen's centre, the size.
  struct View {
    double yaw = 0;
    double pitch = 0;
    glm::vec3 focus{0.0f};
    float size = 1;
    float depth = 0;  // the camera's offset along its view inside the rig
  };
  struct Glide {
    bool active = false;
    double start = 0;
    View from;
    View to;
    glm::vec3 toLocal{0.0f};  // the camera's own offset in the rig at the end
    double duration = 0;      // seconds
  };
  // The finished model on its turntable: one size for the whole turn, so it never pumps.
  struct Turntable {
    bool pending = false;  // easing into the first view
    bool on = false;
    engine::Bounds bounds;
    float bottom = 0;
    float top = 1;
    float size = 1;
    double yaw = 0;
  };
  // What the camera needs to know of the model on screen, found again when it changes.
  struct ModelInfo {
    engine::Ref<engine::SceneObject> model;
    size_t children = 0;
    bool hasBounds = false;
    engine::Bounds bounds;
    float cubeSize = 0;
    int colorCount = 0;
    float plateY = 0;
    bool hasPlate = false;
  };

  [[nodiscard]] View CurrentView(const glm::vec3& near) const;
  // The turntable's view at `yaw`: the model's box in the free band, at the turntable's size.
  [[nodiscard]] View TurntableView(double yaw) const;
  // A touch, click or wheel step that is not on a screen control.
  [[nodiscard]] bool PlayerTouchesTheView();
  void ApplyView(const View& view);
  // Back to the rig's plane after a view from inside a hollow of the model.
  void LeaveCutaway();
  const ModelInfo& Info();
  // Views of the cube from `direction` (toward the camera): placed, centred and checked.
  bool TryView(const glm::vec3& direction, engine::SceneObject* cube, bool abovePlateOnly);
  bool FindClearView(const glm::vec3& face, engine::SceneObject* cube);
  // Keeps the world point under `screen` there while the size changes to `size`.
  void SetSizeAround(float size, glm::vec2 screen);
  void TurnDigits();
  void WatchHintMarker();

  engine::Ref<engine::Camera> camera_;
  engine::Connection rebuildModel_;
  engine::TaskHandle waitTouch_;
  Glide glide_;
  Turntable turntable_;
  ModelInfo info_;
  glm::vec3 digitUp_{0.0f};
  float digitStretch_ = 0;
  engine::Ref<engine::SceneObject> digitModel_;
  glm::vec3 hintForward_{0.0f};
};

}  // namespace tessera
