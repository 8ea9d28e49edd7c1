// PaintStroke: the painting controller's strokes. A held touch that the camera leaves to painting
// paints the cubes it passes over, in the order met and one per frame (a quick drag queues them);
// with the bomb armed it sets the bomb off on the cube under it. A touch that began on a screen
// control, or before painting was live, never paints. The controller decides what may be painted
// and paints it.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include <glm/vec2.hpp>

#include "engine/core/Object.h"

namespace engine {
class Camera;
class SceneObject;
}  // namespace engine

namespace tessera {

class PlayerController;

class PaintStroke {
 public:
  explicit PaintStroke(PlayerController& player) : player_(player) {}

  // One frame of input while painting is live.
  void Update();
  // While painting is not live: whether a finger is down, so that it is not taken for a stroke.
  void IgnoreHeldTouch(bool held) { touchIgnored_ = held; }
  // Drops the queued cubes; a stroke whose finger has lifted ends.
  void Clear();
  // Cubes passed over and still to be painted.
  [[nodiscard]] size_t Pending() const { return path_.size(); }

 private:
  void CollectPath(glm::vec2 from, glm::vec2 to);
  void PaintNext();
  void End();
  [[nodiscard]] float CubeSizeOnScreen(const engine::Camera& camera) const;

  PlayerController& player_;
  // The current touch began on a screen control (or before painting was live): it never paints
  // nor bombs, for its whole length.
  bool touchIgnored_ = false;
  std::optional<glm::vec2> lastPointer_;
  std::deque<engine::Ref<engine::SceneObject>> path_;
  // The finger has lifted while path cubes were still queued: the stroke ends when they are
  // painted.
  bool endPending_ = false;
};

}  // namespace tessera
