// SourceSurface: what the voxelizer samples where a ray meets the source mesh — per triangle, the
// material (its texture, else its colour) — and SourceMesh, an imported mesh with those materials.
// Does not cast rays: the source object's MeshCollider does, and reports the triangle and uv.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

namespace voxelizer {

struct SourceMaterial {
  std::string name;
  engine::Color color = engine::Color::White();  // used where there is no texture
  engine::TexturePtr texture;                     // wins over the colour when present
};

// A triangle mesh in our world convention (left-handed, y up), one material per triangle.
struct SourceMesh {
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<SourceMaterial> materials;
  std::vector<uint32_t> triangleMaterial;  // one entry per triangle, an index into materials
};

class SourceSurface : public engine::Component {
 public:
  SourceSurface() = default;
  SourceSurface(std::vector<SourceMaterial> materials, std::vector<uint32_t> triangleMaterial)
      : materials(std::move(materials)), triangleMaterial(std::move(triangleMaterial)) {}

  std::vector<SourceMaterial> materials;
  std::vector<uint32_t> triangleMaterial;

  // The material of a triangle; the first material for a triangle the table does not cover, and
  // nullptr when there are no materials.
  [[nodiscard]] const SourceMaterial* MaterialOf(uint32_t triangle) const;
  // The colour at a hit: the texel under uv (wrapping) of a textured material, else its colour.
  [[nodiscard]] engine::Color ColorAt(uint32_t triangle, const glm::vec2& uv) const;
};

}  // namespace voxelizer
