// TimelapseRecorder: the finished model's timelapse — frames of the completion rebuild (which
// places the cubes in the order the player painted them) and then of one full turn of the model,
// drawn by the game's renderer through a capture camera of its own (kept off, so the screen is
// untouched), framed on the model from a three-quarter view over a clean background. Kept for the
// share screen, which saves it as an animated GIF next to the picture.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Result.h"
#include "engine/core/Task.h"
#include "engine/image/Image.h"
#include "engine/math/Bounds.h"
#include "engine/math/Color.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tessera {

class TimelapseRecorder : public engine::Component {
 public:
  static inline TimelapseRecorder* Instance = nullptr;
  static void ResetStatics() {
    Instance = nullptr;
    Recorded.Reset();
  }
  // Raised when a timelapse has all its frames.
  static inline engine::Event<> Recorded{engine::kNoOpListener};

  int frameSize = 360;     // square, in pixels
  int paintFrames = 36;    // at most, over the rebuild
  int turnFrames = 36;     // over one whole turn
  int frameDelayCentiseconds = 8;  // 72 frames: under 6 s
  float yawDegrees = 35;
  float pitchDegrees = 25;
  engine::Color background{0.96f, 0.95f, 0.92f, 1};

  [[nodiscard]] bool Ready() const { return ready_; }
  // The timelapse is of this model (the one on screen when it was recorded).
  [[nodiscard]] bool IsOf(const engine::SceneObject* model) const {
    return ready_ && model && model_.Get() == model;
  }
  [[nodiscard]] bool Recording() const { return task_.Running(); }
  [[nodiscard]] const std::vector<engine::Image>& Frames() const { return frames_; }
  [[nodiscard]] double DurationSeconds() const {
    return static_cast<double>(frames_.size()) * frameDelayCentiseconds / 100.0;
  }
  // Writes the frames as an animated GIF; an error when there are none yet.
  engine::Result<void> Save(const std::string& path) const;

  // The model on screen, framed from the three-quarter view into the picture's band from
  // `freeBottom` (a fraction of its height) to near its top, `size` pixels square.
  engine::Result<engine::Image> RenderPortrait(int size, float freeBottom);

  // Starts recording the model on screen; the rebuild calls this itself.
  void StartRecording();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Task Record();
  [[nodiscard]] engine::Camera* CaptureCamera();
  bool CaptureFrame(engine::Camera& camera);
  void Place(engine::Camera& camera, const engine::Bounds& bounds, float yaw, float freeBottom, float freeTop) const;

  std::vector<engine::Image> frames_;
  bool ready_ = false;
  bool rebuildDone_ = false;
  engine::TaskHandle task_;
  engine::Ref<engine::SceneObject> cameraObject_;
  engine::Ref<engine::SceneObject> model_;
  std::vector<engine::Connection> connections_;
};

}  // namespace tessera
