// NumberFaces: keeps the digits on the top and bottom faces of a model's number meshes upright
// for the viewer by turning their texture coordinates in quarter turns. Side faces already read
// upright. Does not decide when to turn: the
// camera does, when its view crosses a diagonal.
#pragma once

#include <glm/glm.hpp>

namespace engine {
class Mesh;
class SceneObject;
}  // namespace engine

namespace tessera {

class NumberFaces {
 public:
  // The horizontal axis (+x, -x, +z or -z) nearest the screen's up direction as it lies on a
  // horizontal face, from the camera's up vector; `previous` is kept while the view is within
  // `hysteresisDegrees` of a diagonal, or straight level (nothing to read then). Zero when there
  // is no previous and nothing to choose.
  [[nodiscard]] static glm::vec3 DigitUp(const glm::vec3& cameraUp, const glm::vec3& previous,
                                         float hysteresisDegrees = 3.0f);

  // How much taller than on the side faces to draw the digits of horizontal faces, so that a
  // low view, which flattens those faces, does not squash them: steps of 1, 1.25 and 1.6 by how
  // steeply the camera looks down or up (|forward.y|); `previous` is kept near a step's edge.
  [[nodiscard]] static float DigitStretch(float steepness, float previous);

  // Rewrites the texture coordinates of every horizontal quad of `mesh` so that its digit's top
  // points along `digitUp` (one of the four horizontal axes), drawn `stretch` times taller (the
  // picture's middle fills the face). A mesh of cell rectangles keeps its uvs and gets the turn as
  // its picture maps instead. False when nothing changed.
  static bool TurnHorizontalDigits(engine::Mesh& mesh, const glm::vec3& digitUp, float stretch = 1.0f);

  // Turns the number meshes of every colour group of `model`. The number of meshes changed.
  static int TurnModelDigits(engine::SceneObject* model, const glm::vec3& digitUp, float stretch = 1.0f);
};

}  // namespace tessera
