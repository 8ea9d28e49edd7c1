/*
 * Runs a template's builder through the scene's Instantiate, and answers null for an empty
 * std::function, which must not be called.
 */
#include "game/ui/ObjectTemplate.h"

#include "engine/core/Scene.h"

namespace tessera {

engine::SceneObject* InstantiateTemplate(const ObjectTemplate& tmpl, engine::Scene& scene,
                                         engine::SceneObject* parent) {
  if (!tmpl) return nullptr;
  return scene.Instantiate([&](engine::Scene& s) { return tmpl(s, parent); });
}

}  // namespace tessera
