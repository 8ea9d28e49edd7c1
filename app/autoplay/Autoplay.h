// Autoplay: a player made of code. Picks a model through the gallery, then paints it to the end
// with the same touches a person would make — a hold on a visible cube of the selected number and
// a drag over the others, a one-finger turn of the camera when no cube of that number shows —
// and waits for the rebuild and the completion screen. Asked for a whole pack, it then goes back
// to the gallery from the completion card and picks the next model through its cell. It only
// pushes input (and taps buttons); the game does the rest, so a run exercises the whole game.
// Works in the window and headless.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/input/Input.h"

namespace engine {
class Camera;
class Physics;
}  // namespace engine

namespace tessera {

class ColorController;
class CubeController;
class PlayerController;

struct AutoplayReport {
  bool finished = false;   // the run is over (completed or given up)
  bool completed = false;  // the model was painted and the completion screen reached
  bool alreadyCompleted = false;  // the saved progress had it finished when it opened
  bool stoppedAtLimit = false;    // paintLimit cubes painted, the rest left
  int packIndex = -1;
  int modelIndex = -1;
  std::string packName;
  std::string modelName;
  int cubesTotal = 0;
  int cubesPainted = 0;  // by this run
  int strokes = 0;
  int turns = 0;
  int64_t frames = 0;        // frames from the pick to the end
  double gameSeconds = 0;    // game time over those frames
  std::string failure;       // why the run gave up, when it did
};

class Autoplay : public engine::Component {
 public:
  // The model to play, 0-based; -1 keeps the gallery's current pick.
  int packIndex = -1;
  int modelIndex = -1;
  // Plays every model of the pack, from modelIndex (or the first) to the last, in one run.
  bool wholePack = false;
  // Seconds to stay on the completion screen before the run counts as finished.
  float completionViewSeconds = 1.5f;
  // Stops (not completed, no failure) once this many cubes are painted; -1 paints them all.
  int paintLimit = -1;
  // Gives up after this many frames without a painted cube.
  int64_t stallFrames = 20000;

  // Raised once per model played, when its run is over. The run's own, so that no listener
  // outlives it.
  engine::Event<const AutoplayReport&> finished;

  // The model being played, or the last one once the whole run is over (`finished`); a whole
  // pack's run counts as completed only when every model was.
  [[nodiscard]] const AutoplayReport& Report() const { return report_; }
  // The whole run is over (one model, or every model of the pack).
  [[nodiscard]] bool Done() const { return done_; }
  // One report per model played so far, in playing order.
  [[nodiscard]] const std::vector<AutoplayReport>& Reports() const { return reports_; }

  // Screen points where each of `cubes` shows: a point on one of its faces turned to the camera
  // that a ray from the camera meets on that cube first, within `maxDistance`, on screen and not
  // under the UI. Cubes hidden from this view are left out.
  struct VisibleCube {
    CubeController* cube;
    glm::vec2 screen;
  };
  static std::vector<VisibleCube> FindVisible(engine::Engine& engine, const engine::Camera& camera,
                                              const std::vector<CubeController*>& cubes, float maxDistance);

 protected:
  void Start() override;

 private:
  engine::Task Run();
  engine::Task PlayOne();
  engine::Task BackToGallery();
  engine::Task DismissAdvertisement();
  engine::Task Pick();
  engine::Task PaintAll();
  engine::Task Stroke(std::vector<glm::vec2> points);
  engine::Task TurnTo(double yaw, double pitch);
  engine::Task Drag(glm::vec2 from, glm::vec2 to);
  void Finish(bool completed, std::string failure);

  [[nodiscard]] engine::Input& GetInput() const;
  void Touch(engine::Input& input, glm::vec2 at, engine::TouchPhase phase);
  [[nodiscard]] std::vector<CubeController*> Remaining(const ColorController& group) const;
  // Where a one-finger turn can start: on screen, off the UI and not on a cube painting would take.
  [[nodiscard]] bool FindTurnStart(glm::vec2& start) const;
  [[nodiscard]] int RemainingCubes() const;
  // Whether the cube can be seen from far along `toCamera` (through its centre or a face's).
  static bool ShowsToward(engine::Physics& physics, const CubeController& cube, const glm::vec3& toCamera);
  // A view (yaw, pitch) not in `tried` from which the most remaining cubes show; false if none.
  bool FindViewOfRemaining(double& yaw, double& pitch, std::set<std::pair<int, int>>& tried) const;
  // The camera's yaw and pitch for a view along `view` (world space); false if it cannot look so.
  bool CameraAnglesFor(const glm::vec3& view, double& yaw, double& pitch) const;

  AutoplayReport report_;
  std::vector<AutoplayReport> reports_;
  bool done_ = false;
  int64_t startFrame_ = 0;
  double startTime_ = 0;
  bool rebuilt_ = false;
  glm::vec2 lastTouch_{0.0f};
  engine::Connection completeRebuild_;
};

}  // namespace tessera
