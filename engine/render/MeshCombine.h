// Merges many meshes into one, each placed by its own transform, so that a group of voxels draws
// as a single mesh. Does not merge materials or weld vertices.
#pragma once

#include <memory>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/Mesh.h"

namespace engine {

struct CombineInstance {
  const Mesh* mesh = nullptr;  // skipped when null
  glm::mat4 transform{1.0f};   // mesh space to the combined mesh's space
};

// Positions are transformed, normals by the inverse-transpose and renormalised, uvs and colours
// copied, indices offset (32-bit, so any vertex count works). An attribute that only some
// instances carry is filled for the others (zero normals and uvs, white colours). A mirroring
// transform (negative determinant) has its triangles' winding reversed so their front faces still
// face outward. No instances give an empty mesh.
[[nodiscard]] std::shared_ptr<Mesh> CombineMeshes(std::span<const CombineInstance> instances);

}  // namespace engine
