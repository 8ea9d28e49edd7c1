#include "game/model/NumberFaces.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/model/ColorController.h"

namespace tessera {

glm::vec3 NumberFaces::DigitUp(const glm::vec3& cameraUp, const glm::vec3& previous, float hysteresisDegrees) {
  const glm::vec2 flat(cameraUp.x, cameraUp.z);
  const float length = glm::length(flat);
  // Level (or nearly): horizontal faces are seen edge-on, nothing to turn for.
  if (length < 1e-3f) return previous;
  const glm::vec2 d = flat / length;
  static constexpr std::array<glm::vec3, 4> AXES = {
      glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(-1, 0, 0)};
  glm::vec3 best = AXES[0];
  float bestDot = -2;
  for (const glm::vec3& axis : AXES) {
    const float dot = d.x * axis.x + d.y * axis.z;
    if (dot > bestDot) bestDot = dot, best = axis;
  }
  if (previous != glm::vec3(0.0f) && best != previous) {
    // Stay with the previous axis until the view is clearly past the diagonal, so a view that
    // rests on it does not flip the digits back and forth.
    const float previousDot = d.x * previous.x + d.y * previous.z;
    const float margin = std::sin(glm::radians(hysteresisDegrees));
    if (bestDot - previousDot < margin) return previous;
  }
  return best;
}

float NumberFaces::DigitStretch(float steepness, float previous) {
  struct Step {
    float below;  // used while the steepness is below this
    float stretch;
  };
  // A digit seen at steepness s shows s of its height: these steps keep it above about half.
  static constexpr Step STEPS[] = {{0.55f, 1.6f}, {0.85f, 1.25f}, {2.0f, 1.0f}};
  constexpr float MARGIN = 0.03f;
  const float s = std::fabs(steepness);
  float chosen = 1.0f;
  for (const Step& step : STEPS)
    if (s < step.below) {
      chosen = step.stretch;
      break;
    }
  if (previous > 0 && previous != chosen) {
    // Near an edge between two steps, stay with the one shown.
    for (const Step& step : STEPS)
      if (std::fabs(s - step.below) < MARGIN) return previous;
  }
  return chosen;
}

bool NumberFaces::TurnHorizontalDigits(engine::Mesh& mesh, const glm::vec3& digitUp, float stretch) {
  if (!mesh.CellRects().empty()) {
    // Faces merged into rectangles: the shader turns each cell's picture, the mesh stays.
    if (digitUp == glm::vec3(0.0f) || !(stretch >= 1.0f)) return false;
    bool changed = false;
    for (const int side : {1, 2}) {
      // The cube template's frame of the face (right, up) and the picture's wanted frame.
      const glm::vec3 normal(0, side == 1 ? 1.0f : -1.0f, 0);
      const glm::vec3 frameRight(1, 0, 0);
      const glm::vec3 frameUp(0, 0, side == 1 ? 1.0f : -1.0f);
      const glm::vec3 right = glm::cross(normal, digitUp);
      // A point (x, y) of the cell lies (x - 0.5) frameRight + (y - 0.5) frameUp from its centre.
      const float a = glm::dot(frameRight, right), b = glm::dot(frameUp, right);
      const float c = glm::dot(frameRight, digitUp) / stretch,
                  d = glm::dot(frameUp, digitUp) / stretch;
      engine::Mesh::CellPictureMap map;
      map.u = glm::vec3(a, b, 0.5f - 0.5f * (a + b));
      map.v = glm::vec3(c, d, 0.5f - 0.5f * (c + d));
      changed |= mesh.SetPictureMap(side, map);
    }
    return changed;
  }
  const std::vector<glm::vec3>& positions = mesh.Positions();
  const std::vector<glm::vec3>& normals = mesh.Normals();
  const size_t count = positions.size();
  if (normals.size() != count || mesh.Uvs().size() != count || digitUp == glm::vec3(0.0f) || !(stretch >= 1.0f))
    return false;
  std::vector<glm::vec2> uvs = mesh.Uvs();
  bool changed = false;
  // Cube faces are quads of four vertices in a row (the cube template's faces, combined).
  for (size_t q = 0; q + 4 <= count; q += 4) {
    const glm::vec3 n = normals[q];
    if (std::fabs(n.y) < 0.99f) continue;
    if (normals[q + 1] != n || normals[q + 2] != n || normals[q + 3] != n) continue;
    const glm::vec3 centre = (positions[q] + positions[q + 1] + positions[q + 2] + positions[q + 3]) * 0.25f;
    const float edge = glm::distance(positions[q], positions[q + 1]);
    if (!(edge > 0)) continue;
    const glm::vec3 normal(0, n.y > 0 ? 1.0f : -1.0f, 0);
    // Seen from outside, the picture's right is normal x up (the cube template's own frame).
    const glm::vec3 right = glm::cross(normal, digitUp);
    for (size_t i = q; i < q + 4; ++i) {
      const glm::vec3 p = positions[i] - centre;
      const float v = std::round(glm::dot(p, digitUp) / edge + 0.5f);
      const glm::vec2 uv(std::round(glm::dot(p, right) / edge + 0.5f), 0.5f + (v - 0.5f) / stretch);
      if (uv != uvs[i]) {
        uvs[i] = uv;
        changed = true;
      }
    }
  }
  if (changed) mesh.SetUvs(std::move(uvs));
  return changed;
}

int NumberFaces::TurnModelDigits(engine::SceneObject* model, const glm::vec3& digitUp, float stretch) {
  if (!model) return 0;
  int turned = 0;
  for (const auto& child : model->Children()) {
    if (!child->GetComponent<ColorController>()) continue;
    // The number and far-view objects share the group's face mesh.
    for (const auto& part : child->Children()) {
      if (part->Name() != ColorController::LOD_OBJECT_ORG) continue;
      if (auto* filter = part->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh())
        turned += TurnHorizontalDigits(*filter->SharedMesh(), digitUp, stretch) ? 1 : 0;
    }
  }
  return turned;
}

}  // namespace tessera
