// The cube template every model is built from: one body mesh, six face meshes and the ground plate
// quad, shared by all cubes of all models, plus the names and directions of the six faces.
// Does not create scene objects: the model loader and the voxelizer place these meshes.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace tessera {

class CubeTemplate {
 public:
  static constexpr int FACE_COUNT = 6;
  // In the order of the faces inside a cube's faces container; index = engine::CubeFace.
  static constexpr std::array<std::string_view, FACE_COUNT> FACE_NAMES = {
      "top", "bottom", "left", "right", "forward", "back"};
  static constexpr std::string_view CUBE_NAME = "cube";
  static constexpr std::string_view FACES_NAME = "faces";

  // (0, 1, 0) for "top", … (0, 0, -1) for "back".
  [[nodiscard]] static glm::vec3 FaceDirection(int face);
  // -1 for a name that is none of the six.
  [[nodiscard]] static int FaceFromName(std::string_view name);
  // -1 unless the direction is exactly one of the six.
  [[nodiscard]] static int FaceFromDirection(const glm::vec3& direction);

  // Edge 1, centred on the cube object's origin; cube objects scale it to the cube size.
  [[nodiscard]] static const std::shared_ptr<engine::Mesh>& BodyMesh();
  [[nodiscard]] static const std::shared_ptr<engine::Mesh>& FaceMesh(int face);
  // A unit square in the xz plane through the origin, facing up.
  [[nodiscard]] static const std::shared_ptr<engine::Mesh>& PlateMesh();
};

}  // namespace tessera
