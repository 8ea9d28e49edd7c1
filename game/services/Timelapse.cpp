/*
 * Records the model as a list of images while the completion rebuild runs, then through one full
 * turn, and can write them as an animated GIF. The rebuild event starts the Record coroutine,
 * which frames the model with Place, takes pictures with CaptureFrame and sets ready_ once the
 * turn is over. The same disabled camera also serves RenderPortrait, which returns a single still.
 */
#include "game/services/Timelapse.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/image/AnimatedGif.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderWorld.h"
#include "engine/render/Texture.h"
#include "game/camera/CameraRig.h"
#include "game/camera/CompletionFraming.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void TimelapseRecorder::Awake() {
  // The first recorder stays; a later one destroys its own object and leaves Instance alone.
  if (Instance && Instance != this) {
    GetScene().Destroy(Owner());
    return;
  }
  Instance = this;
}

void TimelapseRecorder::OnEnable() {
  connections_.push_back(PlayerController::RebuildModel.Connect([this] { StartRecording(); }));
  // Record polls this flag to leave its painting loop.
  connections_.push_back(PlayerController::CompleteRebuild.Connect([this] { rebuildDone_ = true; }));
}

void TimelapseRecorder::OnDisable() {
  connections_.clear();
}

void TimelapseRecorder::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void TimelapseRecorder::StartRecording() {
  // The old task must stop first, or it would go on adding its frames to the new recording. The
  // flags are cleared before the start because Record reads rebuildDone_ and sets ready_.
  if (task_.Running()) StopCoroutine(task_);
  frames_.clear();
  ready_ = false;
  rebuildDone_ = false;
  task_ = StartCoroutine(Record());
}

engine::Camera* TimelapseRecorder::CaptureCamera() {
  // Made on first use and kept for later captures; made again if the object has since been
  // destroyed.
  if (!cameraObject_.Get()) {
    engine::SceneObject* object = GetScene().CreateObject("TimelapseCamera", Owner());
    auto* camera = object->AddComponent<engine::Camera>();
    camera->SetEnabled(false);  // drawn only when a frame is taken
    cameraObject_ = object;
  }
  return cameraObject_.Get()->GetComponent<engine::Camera>();
}

bool TimelapseRecorder::CaptureFrame(engine::Camera& camera) {
  engine::RenderTexture target(frameSize, frameSize, 24);
  auto picture = GetEngine().Get<engine::RenderWorld>().Capture(camera, target, 3);
  if (!picture) {
    engine::LogWarning("Timelapse frame not taken: ", picture.ErrorMessage());
    return false;
  }
  frames_.push_back(std::move(*picture));
  return true;
}

void TimelapseRecorder::Place(engine::Camera& camera, const engine::Bounds& bounds, float yaw, float freeBottom,
                              float freeTop) const {
  FramingRequest request;
  request.yawDegrees = yaw;
  request.pitchDegrees = pitchDegrees;
  request.aspect = 1;
  request.freeBottom = freeBottom;
  request.freeTop = freeTop;
  const FramedView view = FrameBounds(bounds, request);
  camera.GetTransform().SetPosition(view.position);
  camera.GetTransform().SetRotation(view.rotation);
  camera.SetOrthographicSize(view.orthographicSize);
  // The far plane grows with the model: extents of length 50 give 4 * 50 + 10 = 210, while small
  // models keep the minimum of 100.
  camera.SetFarClipPlane(std::max(100.0f, 4.0f * glm::length(bounds.extents) + 10.0f));
  camera.SetBackgroundColor(background);
  camera.SetClearFlags(engine::CameraClearFlags::SolidColor);
}

engine::Result<engine::Image> TimelapseRecorder::RenderPortrait(int size, float freeBottom) {
  engine::Bounds bounds;
  // The bounds come from the model's colliders; a null model or one without usable bounds ends in
  // an error here.
  if (!ModelColliderBounds(PlayerController::currentModel.Get(), bounds)) return engine::MakeError("no model on screen");
  engine::Camera* camera = CaptureCamera();
  if (!camera) return engine::MakeError("no capture camera");
  Place(*camera, bounds, yawDegrees, freeBottom, 0.97f);
  engine::RenderTexture target(size, size, 24);
  return GetEngine().Get<engine::RenderWorld>().Capture(*camera, target, 3);
}

engine::Task TimelapseRecorder::Record() {
  PlayerController* player = PlayerController::Current();
  const engine::Ref<engine::SceneObject> model = PlayerController::currentModel;
  engine::Bounds bounds;
  // Leaving here keeps ready_ false, so IsOf matches no model even though model_ may still hold
  // the previous one.
  if (!player || !model.Get() || !ModelColliderBounds(model.Get(), bounds)) co_return;
  model_ = model;
  engine::Camera* camera = CaptureCamera();
  if (!camera) co_return;
  // The bounds are measured once and reused for every view, so the framing does not jump as cubes
  // appear. The full height is used, from 0 to 1, as no caption goes on these frames.
  auto place = [&](float yaw) { Place(*camera, bounds, yaw, 0, 1); };
  place(yawDegrees);

  // The rebuild places its cubes at a steady pace: frames are spread evenly over its length.
  const double length = static_cast<double>(player->coloredObject.size()) * std::max(0.0f, player->timeCreate);
  double elapsed = 0;
  int taken = 0;
  while (!rebuildDone_) {
    co_await engine::EndOfFrame{};
    // Checked after each wait, since the model may be replaced or destroyed meanwhile; the
    // recording then ends without becoming ready.
    if (PlayerController::currentModel != model || !model.Get()) co_return;
    // With 200 cubes at 0.01 s the length is 2 s, so at 0.5 s elapsed frame 9 of 36 is due. A zero
    // length makes every frame due at once.
    const int due = length > 0 ? static_cast<int>(elapsed / length * paintFrames) : paintFrames;
    // At most one picture per game frame, so after a slow frame the count catches up over the next
    // ones. A failed capture is not counted and is tried again.
    if (taken <= due && taken < paintFrames && CaptureFrame(*camera)) ++taken;
    co_await engine::NextFrame{};
    elapsed += GetEngine().time.deltaTime;
  }
  // Then one turn, a frame a game frame, stopping a step short of the first view so it loops.
  for (int i = 0; i < turnFrames; ++i) {
    co_await engine::EndOfFrame{};
    if (PlayerController::currentModel != model || !model.Get()) co_return;
    // With 36 frames the step is 10 degrees: the yaw runs from 35 to 385, and the next step would
    // repeat the first view. A failed capture here just leaves its frame out.
    place(yawDegrees + 360.0f * static_cast<float>(i) / static_cast<float>(turnFrames));
    CaptureFrame(*camera);
    co_await engine::NextFrame{};
  }
  ready_ = !frames_.empty();
  if (ready_ && Recorded.HasListeners()) Recorded.Raise();
}

engine::Result<void> TimelapseRecorder::Save(const std::string& path) const {
  if (frames_.empty()) return engine::MakeError("no timelapse recorded");
  engine::GifOptions options;
  options.frameDelayCentiseconds = frameDelayCentiseconds;
  return engine::SaveAnimatedGif(frames_, path, options);
}

}  // namespace tessera
