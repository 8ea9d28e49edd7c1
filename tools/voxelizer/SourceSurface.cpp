/*
 * Turns a ray hit's triangle number and texture coordinate into a colour: ColorAt asks MaterialOf
 * for the material, reads its texture when that holds pixels, and otherwise uses the material's
 * plain colour.
 */
#include "voxelizer/SourceSurface.h"

#include "voxelizer/TextureSampler.h"

namespace voxelizer {

const SourceMaterial* SourceSurface::MaterialOf(uint32_t triangle) const {
  if (materials.empty()) return nullptr;
  if (triangle < triangleMaterial.size()) {
    const uint32_t m = triangleMaterial[triangle];
    if (m < materials.size()) return &materials[m];
  }
  return &materials.front();
}

engine::Color SourceSurface::ColorAt(uint32_t triangle, const glm::vec2& uv) const {
  const SourceMaterial* m = MaterialOf(triangle);
  if (!m) return engine::Color::White();
  if (m->texture && !m->texture->GetImage().Empty()) return SampleTexel(m->texture->GetImage(), uv);
  return m->color;
}

}  // namespace voxelizer
