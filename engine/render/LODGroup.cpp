/*
 * Picks the level of renderers that draws for a view by comparing the group's largest world side
 * with the view height. Link marks each listed renderer with its group and a bit mask of levels,
 * and Unlink erases the marks, so the level list is swapped between the two. Disabling ends the
 * group's claim but leaves the marks in place until the levels are replaced or the group is
 * destroyed.
 */
#include "engine/render/LODGroup.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderWorld.h"

namespace engine {

LODGroup::LODGroup() {
  lods_.emplace_back(0.5f, std::vector<Ref<MeshRenderer>>{});
  lods_.emplace_back(0.25f, std::vector<Ref<MeshRenderer>>{});
  lods_.emplace_back(0.125f, std::vector<Ref<MeshRenderer>>{});
}

LODGroup::~LODGroup() {
  // Harmless after OnDestroy: renderers already released no longer name this group and are
  // skipped.
  Unlink();
  if (world_) world_->Unregister(*this);
}

void LODGroup::SetLODs(std::vector<LOD> lods) {
  if (lods.size() > static_cast<size_t>(MAX_LEVELS)) {
    LogWarning("LODGroup '", Owner() ? Owner()->Name() : std::string("?"), "': ", lods.size(),
               " levels given, only the first ", MAX_LEVELS, " are kept");
    lods.resize(MAX_LEVELS);
  }
  // Must run while lods_ still holds the old list, or renderers missing from the new one would
  // keep pointing here.
  Unlink();
  lods_ = std::move(lods);
  Link();
}

void LODGroup::ForceLOD(int index) {
  forced_ = index < 0 ? AUTOMATIC : index;
}

int LODGroup::LevelForViewHeight(float viewHeight) const {
  if (lods_.empty()) return -1;
  if (forced_ != AUTOMATIC) return std::min(forced_, LodCount() - 1);
  const Bounds bounds = WorldBounds();
  const glm::vec3 size = bounds.Size();
  // The largest side rather than the height along the camera's up: the level must not flicker
  // while the camera orbits.
  const float objectSize = std::max(size.x, std::max(size.y, size.z));
  const float relative = viewHeight > 0 ? objectSize / viewHeight : 0.0f;
  // The first match wins, so heights must fall from level to level to be reachable. With 0.5, 0.25
  // and 0.125, a side of 3 in a view 10 high gives 0.3 and picks level 1.
  for (int i = 0; i < LodCount(); ++i)
    if (relative > lods_[static_cast<size_t>(i)].screenRelativeTransitionHeight) return i;
  return -1;
}

int LODGroup::CurrentLOD(const Camera& camera) const {
  return LevelForViewHeight(2.0f *
                            std::max(camera.OrthographicSize(), Camera::MIN_ORTHOGRAPHIC_SIZE));
}

Bounds LODGroup::WorldBounds() const {
  Bounds out;
  bool any = false;
  for (const LOD& lod : lods_)
    for (const Ref<MeshRenderer>& ref : lod.renderers) {
      const MeshRenderer* r = ref.Get();
      if (!r || !r->DrawnMesh()) continue;
      const Bounds b = r->WorldBounds();
      if (any) {
        out.Encapsulate(b);
      } else {
        out = b;
        any = true;
      }
    }
  if (!any && Owner()) out.center = GetTransform().Position();
  return out;
}

void LODGroup::OnEnable() {
  claiming_ = true;
  GetEngine().Get<RenderWorld>().Register(*this);
}

void LODGroup::OnDisable() {
  claiming_ = false;
  if (world_) world_->Unregister(*this);
}

void LODGroup::OnDestroy() {
  Unlink();
}

void LODGroup::Link() {
  for (size_t level = 0; level < lods_.size(); ++level)
    for (const Ref<MeshRenderer>& ref : lods_[level].renderers) {
      MeshRenderer* r = ref.Get();
      if (!r) continue;
      if (r->lodGroup_ != this) {
        // Taken from its previous group, which keeps listing it but no longer decides for it.
        r->lodGroup_ = this;
        r->lodMask_ = 0;
      }
      // A renderer listed in levels 0 and 2 ends with mask 5; MAX_LEVELS keeps the shift within 32
      // bits.
      r->lodMask_ |= 1u << level;
      r->Sync();
    }
}

void LODGroup::Unlink() {
  for (const LOD& lod : lods_)
    for (const Ref<MeshRenderer>& ref : lod.renderers) {
      MeshRenderer* r = ref.Get();
      if (!r || r->lodGroup_ != this) continue;
      r->lodGroup_ = nullptr;
      r->lodMask_ = 0;
      r->Sync();
    }
}

}  // namespace engine
