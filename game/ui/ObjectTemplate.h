// ObjectTemplate: a stored scene sub-tree that a component stamps out under a parent (list cells,
// palette buttons, whole lists). Builders run inside a creation batch, so Awake sees the full tree.
#pragma once

#include <functional>

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace tessera {

using ObjectTemplate = std::function<engine::SceneObject*(engine::Scene&, engine::SceneObject* parent)>;

// Builds one copy of `tmpl` under `parent` in a creation batch; null when the template is empty.
engine::SceneObject* InstantiateTemplate(const ObjectTemplate& tmpl, engine::Scene& scene,
                                         engine::SceneObject* parent);

}  // namespace tessera
