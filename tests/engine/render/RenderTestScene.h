// Small scene builders shared by the rendering-data tests: renderers with a mesh and a
// material, an orthographic camera looking along +z, and the names a draw list shows.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace render_test {

inline std::shared_ptr<engine::Mesh> UnitCube() {
  static std::shared_ptr<engine::Mesh> cube = engine::MakeCubeMesh();
  return cube;
}

// An object with a mesh filter (unit cube unless told) and a renderer drawing it with `material`.
inline engine::MeshRenderer* AddRenderer(engine::Scene& scene, const std::string& name,
                                         engine::MaterialPtr material,
                                         engine::SceneObject* parent = nullptr,
                                         glm::vec3 position = glm::vec3(0.0f),
                                         std::shared_ptr<engine::Mesh> mesh = UnitCube()) {
  engine::SceneObject* o = scene.CreateObject(name, parent);
  o->GetTransform().SetLocalPosition(position);
  o->AddComponent<engine::MeshFilter>(std::move(mesh));
  return o->AddComponent<engine::MeshRenderer>(std::move(material));
}

// Orthographic, 10 units in front of the origin looking along +z, tagged as the main camera.
inline engine::Camera* AddCamera(engine::Scene& scene, const std::string& name = "camera",
                                 float size = 2.0f) {
  engine::SceneObject* o = scene.CreateObject(name);
  o->SetTag(engine::MAIN_CAMERA_TAG);
  o->GetTransform().SetLocalPosition({0, 0, -10});
  auto* camera = o->AddComponent<engine::Camera>();
  camera->SetOrthographicSize(size);
  return camera;
}

// Names of the objects whose renderers are in the list, in draw order.
inline std::vector<std::string> DrawnNames(const engine::DrawList& list) {
  std::vector<std::string> names;
  for (const engine::DrawItem& item : list.items) names.push_back(item.renderer->Owner()->Name());
  return names;
}

inline std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace render_test
