// Physics: the collider index (a BVH rebuilt or refitted only on change) and its queries: nearest
// hit, all hits, sphere overlap. Does not simulate; sees enabled colliders on active objects.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/math/Ray.h"
#include "engine/physics/Bvh.h"
#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider;

class Physics final : public Service {
 public:
  static constexpr float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();

  explicit Physics(Engine& engine);
  ~Physics() override;
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // The nearest hit within maxDistance that the filter accepts. Equal distances go to the
  // collider created first, so runs are reproducible. A ray starting inside a box does not hit
  // that box; a zero or non-finite ray hits nothing.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITE_DISTANCE,
               ColliderFilter filter = {});
  // One hit per collider, nearest first (ties in creation order).
  [[nodiscard]] std::vector<RaycastHit> RaycastAll(const Ray& ray,
                                                   float maxDistance = INFINITE_DISTANCE,
                                                   ColliderFilter filter = {});
  // Colliders touching or inside the sphere, in creation order.
  [[nodiscard]] std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius,
                                                     ColliderFilter filter = {});

  // The same answer as Raycast, found by testing every collider: the reference that tests and
  // benchmarks compare the index with. Not counted in RayCount.
  bool RaycastBruteForce(const Ray& ray, RaycastHit& hit, float maxDistance = INFINITE_DISTANCE,
                         ColliderFilter filter = {});

  // Brings the index up to date now; queries do it themselves when colliders changed.
  void UpdateIndex();

  // Counters for tests and benchmarks.
  [[nodiscard]] uint64_t RayCount() const { return rayCount_; }  // Raycast + RaycastAll calls
  [[nodiscard]] uint64_t BuildCount() const { return buildCount_; }
  [[nodiscard]] uint64_t RefitCount() const { return refitCount_; }
  void ResetCounters() { rayCount_ = buildCount_ = refitCount_ = 0; }
  [[nodiscard]] size_t ColliderCount() const { return liveCount_; }

 private:
  friend class Collider;

  struct Proxy {
    Collider* collider = nullptr;  // null: removed, waiting for the next rebuild
    uint64_t serial = 0;
    bool exactAabb = false;
    bool valid = false;
    bool queued = false;  // in moved_
    bool mesh = false;    // listed in meshColliders_
  };

  void Register(Collider& collider);
  void Unregister(Collider& collider);
  void MarkMoved(Collider& collider);
  void Sync();
  void Rebuild();
  void RefreshProxy(uint32_t index);
  // The proxy's own test; fills hit.collider and hit.object too.
  bool TestRay(uint32_t index, const physics_detail::RayData& ray, const Ray& unitRay,
               float maxDistance, RaycastHit& hit) const;
  bool TestSphere(uint32_t index, const glm::vec3& center, float radius) const;
  // A copy of the ray with a unit direction, or false for a ray that can hit nothing.
  static bool Prepare(const Ray& in, float maxDistance, Ray& out);

  Engine& engine_;
  // Proxies [0, treeCount_) are in the tree, in its leaf order; the rest were added since the
  // last build and are tested one by one until the next.
  std::vector<Proxy> proxies_;
  std::vector<glm::vec3> mins_;
  std::vector<glm::vec3> maxs_;
  uint32_t treeCount_ = 0;
  uint32_t deadInTree_ = 0;
  uint32_t liveCount_ = 0;
  uint64_t movedSinceBuild_ = 0;  // by leaf refits; whole-tree refits check the cost instead
  double builtCost_ = 0;
  std::vector<uint32_t> moved_;
  // Checked for mesh edits before queries. Kept as the base type so that removal works even
  // from the base destructor, where the collider is no longer a MeshCollider.
  std::vector<Collider*> meshColliders_;
  physics_detail::Bvh bvh_;
  std::vector<uint32_t> order_;  // scratch for builds
  uint64_t rayCount_ = 0;
  uint64_t buildCount_ = 0;
  uint64_t refitCount_ = 0;
};

}  // namespace engine
