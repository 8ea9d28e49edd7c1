/*
 * Converts between face indices, names and directions by searching the six entries in order, and
 * hands out the meshes that cubes share. Each mesh is built once, on the first call that asks for
 * it, and callers get a reference to the same shared pointer.
 */
#include "game/model/CubeTemplate.h"

namespace tessera {

glm::vec3 CubeTemplate::FaceDirection(int face) {
  return engine::CubeFaceNormal(static_cast<engine::CubeFace>(face));
}

int CubeTemplate::FaceFromName(std::string_view name) {
  for (int f = 0; f < FACE_COUNT; ++f)
    if (FACE_NAMES[static_cast<size_t>(f)] == name) return f;
  return -1;
}

// Compares floats exactly, so (0, 0.999, 0) gives -1 although it is nearly "top".
int CubeTemplate::FaceFromDirection(const glm::vec3& direction) {
  for (int f = 0; f < FACE_COUNT; ++f)
    if (FaceDirection(f) == direction) return f;
  return -1;
}

const std::shared_ptr<engine::Mesh>& CubeTemplate::BodyMesh() {
  static const std::shared_ptr<engine::Mesh> mesh = engine::MakeCubeMesh();
  return mesh;
}

const std::shared_ptr<engine::Mesh>& CubeTemplate::FaceMesh(int face) {
  static const std::array<std::shared_ptr<engine::Mesh>, FACE_COUNT> meshes = [] {
    std::array<std::shared_ptr<engine::Mesh>, FACE_COUNT> out;
    for (int f = 0; f < FACE_COUNT; ++f)
      out[static_cast<size_t>(f)] = engine::MakeCubeFaceMesh(static_cast<engine::CubeFace>(f));
    return out;
  }();
  // An index outside 0 to 5 gets the top face's mesh.
  return meshes[static_cast<size_t>(face < 0 || face >= FACE_COUNT ? 0 : face)];
}

const std::shared_ptr<engine::Mesh>& CubeTemplate::PlateMesh() {
  static const std::shared_ptr<engine::Mesh> mesh = [] {
    auto m = std::make_shared<engine::Mesh>("GroundPlate");
    // Lowers the cube's top face from y = 0.5 to y = 0.
    m->AppendCubeFace(engine::CubeFace::Top, glm::vec3(0, -0.5f, 0));
    return m;
  }();
  return mesh;
}

}  // namespace tessera
