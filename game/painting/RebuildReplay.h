// RebuildReplay: the completion rebuild of the model on screen. It hides the finished model, puts
// its cubes back one after another in the order they were painted, raises the rebuild's events
// and leaves the rebuild again; a replay that follows the last painted cube ends in the
// celebration. It works on the painting controller's own fields (coloredObject,
// objectCombineMeshs, hasRebuild, timeCreate), which stay where the rest of the game reads them.
// Does not move the camera nor show the completion card: their listeners do.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Task.h"

namespace tessera {

class PlayerController;

class RebuildReplay : public engine::Component {
 public:
  // Saves the model, then hides it and starts the replay (unless one is already on).
  // `celebrate`: the model has just been finished, not merely watched again.
  void StartReBuildModel(bool celebrate);
  // The same after the end of the frame and a short pause.
  engine::Task CR_StartReBuildModel();
  engine::Task CR_RebuildAllCube();
  void BuildCube(int index);
  void FinishRebuild(bool raiseEvent);
  // Stops the replay task alone (the model is going).
  void Stop();
  [[nodiscard]] bool Running() const { return task_.Running(); }
  // The replay under way (or the last one) ends in the celebration.
  [[nodiscard]] bool Celebrates() const { return celebrate_; }

 private:
  [[nodiscard]] PlayerController* Player() const;
  void SaveFinishedModel();
  // Steps shared by both starts: hide the model, start the task, tell the listeners.
  void Begin(bool celebrate);
  void SetRootRenderers(bool enabled);

  engine::TaskHandle task_;
  bool celebrate_ = false;
};

}  // namespace tessera
