/*
 * Builds one mesh from many in two passes: the first adds up sizes and finds which attributes
 * occur at all, the second appends each instance's transformed vertices and shifted indices. After
 * each instance, every attribute array in use is again as long as the positions, which keeps later
 * instances aligned. The input meshes are only read, and the result goes into a new Mesh through
 * its setters.
 */
#include "engine/render/MeshCombine.h"

#include <cmath>
#include <vector>

namespace engine {
namespace {

// Cofactor matrix of the upper 3x3: det * inverse-transpose, so it exists even for a transform
// that flattens an axis, and points normals the same way as the inverse-transpose when det > 0.
glm::mat3 Cofactor(const glm::mat3& m) {
  // Scaling x by 2 gives diag(1, 2, 2), which is det 2 times the inverse-transpose diag(0.5, 1,
  // 1). The extra length doesn't matter because the caller renormalises.
  return glm::mat3(glm::cross(m[1], m[2]), glm::cross(m[2], m[0]), glm::cross(m[0], m[1]));
}

}  // namespace

std::shared_ptr<Mesh> CombineMeshes(std::span<const CombineInstance> instances) {
  size_t vertexCount = 0;
  size_t indexCount = 0;
  bool anyNormals = false;
  bool anyUvs = false;
  bool anyColors = false;
  for (const CombineInstance& inst : instances) {
    if (inst.mesh == nullptr) continue;
    vertexCount += inst.mesh->VertexCount();
    indexCount += inst.mesh->IndexCount();
    anyNormals |= !inst.mesh->Normals().empty();
    anyUvs |= !inst.mesh->Uvs().empty();
    anyColors |= !inst.mesh->Colors().empty();
  }

  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<Color> colors;
  std::vector<uint32_t> indices;
  positions.reserve(vertexCount);
  if (anyNormals) normals.reserve(vertexCount);
  if (anyUvs) uvs.reserve(vertexCount);
  if (anyColors) colors.reserve(vertexCount);
  indices.reserve(indexCount);

  for (const CombineInstance& inst : instances) {
    if (inst.mesh == nullptr) continue;
    const Mesh& mesh = *inst.mesh;
    const size_t n = mesh.VertexCount();
    // Must be read before the resize below: it is the number of vertices already written. After a
    // 24-vertex cube, the next mesh's index 0 becomes 24.
    const auto base = static_cast<uint32_t>(positions.size());
    const glm::mat4& m = inst.transform;
    positions.resize(base + n);
    glm::vec3* outPositions = positions.data() + base;
    const glm::mat3 linear(m);
    const glm::vec3 offset(m[3]);
    for (size_t i = 0; i < n; ++i) outPositions[i] = linear * mesh.Positions()[i] + offset;

    const float det = glm::determinant(linear);
    if (anyNormals) {
      const std::vector<glm::vec3>& src = mesh.Normals();
      if (src.size() == n) {
        // For a negative determinant the cofactor matrix points normals backwards, so the sign is
        // flipped. Mirroring x gives diag(1, -1, -1), negated to diag(-1, 1, 1): a +x normal turns
        // to -x and +y stays.
        const glm::mat3 normalMatrix = Cofactor(linear) * (det < 0.0f ? -1.0f : 1.0f);
        normals.resize(base + n);
        glm::vec3* outNormals = normals.data() + base;
        for (size_t i = 0; i < n; ++i) {
          const glm::vec3 t = normalMatrix * src[i];
          const float len2 = glm::dot(t, t);
          // A normal that a flattening transform reduces to nothing stays zero instead of being
          // divided by zero.
          outNormals[i] = len2 > 0.0f ? t / std::sqrt(len2) : glm::vec3(0.0f);
        }
      } else {
        // Also taken when the normal count doesn't match the vertex count; such normals are
        // dropped, not partly copied.
        normals.resize(positions.size(), glm::vec3(0.0f));
      }
    }
    if (anyUvs) {
      const std::vector<glm::vec2>& src = mesh.Uvs();
      if (src.size() == n) {
        uvs.insert(uvs.end(), src.begin(), src.end());
      } else {
        uvs.resize(positions.size(), glm::vec2(0.0f));
      }
    }
    if (anyColors) {
      const std::vector<Color>& src = mesh.Colors();
      if (src.size() == n) {
        colors.insert(colors.end(), src.begin(), src.end());
      } else {
        colors.resize(positions.size(), Color::White());
      }
    }

    const std::vector<uint32_t>& src = mesh.Indices();
    if (det < 0.0f) {
      // A mirror turns clockwise into counter-clockwise: swap two corners of each triangle.
      size_t i = 0;
      for (; i + 2 < src.size(); i += 3) {
        indices.push_back(base + src[i]);
        indices.push_back(base + src[i + 2]);
        indices.push_back(base + src[i + 1]);
      }
      // One or two leftover indices that form no triangle are copied in order, so both branches
      // add the same number of indices.
      for (; i < src.size(); ++i) indices.push_back(base + src[i]);
    } else {
      const size_t at = indices.size();
      indices.resize(at + src.size());
      uint32_t* out = indices.data() + at;
      for (size_t i = 0; i < src.size(); ++i) out[i] = base + src[i];
    }
  }

  auto combined = std::make_shared<Mesh>();
  combined->SetPositions(std::move(positions));
  combined->SetNormals(std::move(normals));
  combined->SetUvs(std::move(uvs));
  combined->SetColors(std::move(colors));
  combined->SetIndices(std::move(indices));
  return combined;
}

}  // namespace engine
