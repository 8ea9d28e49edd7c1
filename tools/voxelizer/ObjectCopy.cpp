/*
 * Duplicates an object subtree depth first. CopyObject creates the root copy under the given
 * parent and CopyInto fills it, then creates and fills a copy for each child in turn. Meshes and
 * materials are handed over through the shared accessors.
 */
#include "voxelizer/ObjectCopy.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace voxelizer {
namespace {

void CopyInto(engine::Scene& scene, const engine::SceneObject& source, engine::SceneObject& copy) {
  copy.SetTag(source.Tag());
  const engine::Transform& from = source.GetTransform();
  engine::Transform& to = copy.GetTransform();
  to.SetLocalPositionAndRotation(from.LocalPosition(), from.LocalRotation());
  to.SetLocalScale(from.LocalScale());
  if (const auto* filter = source.GetComponent<engine::MeshFilter>())
    copy.AddComponent<engine::MeshFilter>(filter->SharedMesh());
  if (const auto* renderer = source.GetComponent<engine::MeshRenderer>()) {
    auto* r = copy.AddComponent<engine::MeshRenderer>(renderer->SharedMaterial());
    r->SetCastShadows(renderer->CastShadows());
    r->SetReceiveShadows(renderer->ReceiveShadows());
    // Set only when the source has an override, so the copy of a plain renderer gets no override
    // of its own.
    if (renderer->HasColorOverride()) r->SetPropertyBlockColor(engine::COLOR_PROPERTY, renderer->ColorOverride());
    r->SetEnabled(renderer->Enabled());
  }
  if (const auto* box = source.GetComponent<engine::BoxCollider>()) {
    auto* b = copy.AddComponent<engine::BoxCollider>(box->Center(), box->Size());
    b->SetEnabled(box->Enabled());
  }
  for (const auto& child : source.Children()) {
    engine::SceneObject* c = scene.CreateObject(child->Name(), &copy);
    CopyInto(scene, *child, *c);
  }
  // Copies the object's own flag, not a state inherited from its parents, and sets it after the
  // components and children are in place.
  copy.SetActive(source.ActiveSelf());
}

}  // namespace

engine::SceneObject* CopyObject(engine::Scene& scene, const engine::SceneObject& source, engine::SceneObject* parent) {
  engine::SceneObject* copy = scene.CreateObject(source.Name(), parent);
  CopyInto(scene, source, *copy);
  return copy;
}

}  // namespace voxelizer
