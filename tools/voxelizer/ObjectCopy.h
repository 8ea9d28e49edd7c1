// CopyObject: a copy of a template subtree (names, tags, active flags, local placements, mesh
// filters, mesh renderers and box colliders), as the voxelizer copies its cube and plate
// templates. Does not copy other components: the templates carry none.
#pragma once

namespace engine {
class Scene;
class SceneObject;
}  // namespace engine

namespace voxelizer {

// The copy keeps the template's local placement under `parent` (the scene root when null).
engine::SceneObject* CopyObject(engine::Scene& scene, const engine::SceneObject& source,
                                engine::SceneObject* parent = nullptr);

}  // namespace voxelizer
