/*
 * Answers ray and sphere queries over registered colliders, using a tree for the bulk of them and
 * a linear scan for the rest. proxies_, mins_ and maxs_ run in parallel: slots below treeCount_
 * are in the tree's leaf order, later slots are newcomers not yet in it. Registration and moves
 * edit slots and queue indices; a query checks its input, then runs Sync, which refreshes queued
 * boxes and refits or rebuilds the tree, and then tests candidates. A registered collider's proxy_
 * must match its slot throughout.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/MeshCollider.h"

namespace engine {

using physics_detail::RayData;

namespace {

constexpr uint32_t NO_PROXY = 0xffffffffu;

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

Physics::Physics(Engine& engine) : engine_(engine) {}

Physics::~Physics() {
  // Colliders that outlive the service must not call back into it.
  for (auto& p : proxies_)
    if (p.collider) {
      p.collider->physics_ = nullptr;
      p.collider->proxy_ = NO_PROXY;
    }
}

// --- Registration ---------------------------------------------------------------------------

void Physics::Register(Collider& collider) {
  if (collider.physics_ == this) return;
  if (collider.physics_) collider.physics_->Unregister(collider);
  const auto index = static_cast<uint32_t>(proxies_.size());
  Proxy p;
  p.collider = &collider;
  p.serial = collider.serial_;
  proxies_.push_back(p);
  mins_.emplace_back(0.0f);
  maxs_.emplace_back(0.0f);
  collider.physics_ = this;
  collider.proxy_ = index;
  ++liveCount_;
  // Needs proxy_ set above, since that is the index it queues.
  MarkMoved(collider);  // its box is computed at the next query
  if (dynamic_cast<MeshCollider*>(&collider)) {
    proxies_[index].mesh = true;
    meshColliders_.push_back(&collider);
  }
}

void Physics::Unregister(Collider& collider) {
  if (collider.physics_ != this) return;
  const uint32_t index = collider.proxy_;
  Proxy& p = proxies_[index];
  if (p.mesh) std::erase(meshColliders_, &collider);
  // A slot inside the tree stays as a dead entry, because leaves refer to ranges of slots and
  // removing one would shift the others. The tests skip it until a rebuild drops it.
  p.collider = nullptr;
  p.valid = false;
  p.mesh = false;
  if (index < treeCount_) ++deadInTree_;
  --liveCount_;
  collider.physics_ = nullptr;
  collider.proxy_ = NO_PROXY;
  // Colliders switched on and off again (a rig's helper planes) come and go at the end of the
  // list: drop them there at once instead of waiting for a rebuild. A queued move left behind
  // is skipped (index past the end) or merely refreshes whoever reuses the index.
  while (proxies_.size() > treeCount_ && !proxies_.back().collider) {
    proxies_.pop_back();
    mins_.pop_back();
    maxs_.pop_back();
  }
}

void Physics::MarkMoved(Collider& collider) {
  Proxy& p = proxies_[collider.proxy_];
  // A collider that moves many times between two queries is queued once.
  if (p.queued) return;
  p.queued = true;
  moved_.push_back(collider.proxy_);
}

// --- Index upkeep ---------------------------------------------------------------------------

void Physics::RefreshProxy(uint32_t index) {
  Proxy& p = proxies_[index];
  const Collider::WorldShape& s = p.collider->Shape();
  p.valid = s.valid;
  p.exactAabb = s.exactAabb;
  // An unusable shape keeps a point box so that the tree's bounds stay finite.
  mins_[index] = s.valid ? s.min : glm::vec3(0.0f);
  maxs_[index] = s.valid ? s.max : glm::vec3(0.0f);
}

void Physics::Sync() {
  // A mesh edit sends no notice to its colliders, so their versions are polled here. ShapeChanged
  // queues the outdated ones, which is why this runs before the early return.
  for (Collider* c : meshColliders_) {
    auto* mesh = static_cast<MeshCollider*>(c);
    if (mesh->TreeOutdated()) mesh->ShapeChanged();
  }
  if (moved_.empty() && proxies_.size() == treeCount_ && deadInTree_ == 0) return;

  uint32_t movedInTree = 0;
  for (uint32_t index : moved_) {
    if (index >= proxies_.size()) continue;  // dropped since
    Proxy& p = proxies_[index];
    p.queued = false;
    if (!p.collider) continue;
    RefreshProxy(index);
    if (index < treeCount_) ++movedInTree;
  }
  // With 100 slots in the tree, 25 moved ones are refitted leaf by leaf and 26 refit the whole
  // tree.
  const bool refitAll = movedInTree > treeCount_ / 4;
  if (movedInTree > 0 && !refitAll) movedSinceBuild_ += movedInTree;

  // New colliders are tested one by one until there are enough of them to pay for a build;
  // the square root balances build cost against per-ray cost when adds and rays interleave.
  // Leaf refits keep a stale tree shape, so many of them call for a build too.
  const auto pending = static_cast<uint32_t>(proxies_.size()) - treeCount_;
  const double tree = static_cast<double>(treeCount_);
  // For a tree of 100, a rebuild takes more than 52 newcomers, more than 44 dead slots or more
  // than 114 leaf-refit moves since the last build. With no tree yet, the 33rd newcomer triggers
  // the first build.
  const bool rebuild = pending > 32 + 2 * std::sqrt(tree) || deadInTree_ > 32 + treeCount_ / 8 ||
                       static_cast<double>(movedSinceBuild_) > 64 + tree / 2;
  if (!rebuild && movedInTree > 0) {
    if (refitAll) {
      // A whole model moved: a rigid move keeps the tree as good as built, a scattering does
      // not, and the surface cost tells the two apart.
      bvh_.RefitAll(mins_, maxs_);
      // Past 1.5 times the built cost the refit is not kept: control falls through to the Rebuild
      // below.
      if (bvh_.SurfaceCost() <= 1.5 * builtCost_) {
        ++refitCount_;
        moved_.clear();
        return;
      }
    } else {
      for (uint32_t index : moved_)
        if (index < treeCount_ && proxies_[index].collider)
          bvh_.RefitLeaf(bvh_.LeafOf(index), mins_, maxs_);
      ++refitCount_;
      moved_.clear();
      return;
    }
  }
  moved_.clear();
  // Moves among the newcomers alone need no tree work, as their boxes were refreshed above and
  // they are scanned linearly.
  if (rebuild || movedInTree > 0) Rebuild();
}

// Drops dead slots, takes the newcomers into the tree and renumbers everything. Sync empties
// moved_ first, because queued indices would point at the wrong slots afterwards.
void Physics::Rebuild() {
  std::vector<Proxy> live;
  std::vector<glm::vec3> mins, maxs;
  live.reserve(liveCount_);
  mins.reserve(liveCount_);
  maxs.reserve(liveCount_);
  for (size_t i = 0; i < proxies_.size(); ++i) {
    if (!proxies_[i].collider) continue;
    live.push_back(proxies_[i]);
    live.back().queued = false;
    mins.push_back(mins_[i]);
    maxs.push_back(maxs_[i]);
  }
  bvh_.Build(mins, maxs, order_);
  // Store the proxies in leaf order: a leaf's colliders sit side by side in memory.
  const size_t n = live.size();
  proxies_.resize(n);
  mins_.resize(n);
  maxs_.resize(n);
  for (size_t k = 0; k < n; ++k) {
    // If order_ is {2, 0, 1}, live proxy 2 lands in slot 0 and its collider's proxy_ becomes 0.
    const uint32_t from = order_[k];
    proxies_[k] = live[from];
    mins_[k] = mins[from];
    maxs_[k] = maxs[from];
    proxies_[k].collider->proxy_ = static_cast<uint32_t>(k);
  }
  treeCount_ = static_cast<uint32_t>(n);
  deadInTree_ = 0;
  movedSinceBuild_ = 0;
  builtCost_ = bvh_.SurfaceCost();
  ++buildCount_;
}

// Lets a caller do the upkeep ahead of time; queries still sync by themselves.
void Physics::UpdateIndex() {
  Sync();
}

// --- Queries ----------------------------------------------------------------------------------

bool Physics::Prepare(const Ray& in, float maxDistance, Ray& out) {
  const float len2 = glm::dot(in.direction, in.direction);
  // The negated forms reject NaN as well as zero length or a negative distance, while an infinite
  // maxDistance is allowed.
  if (!(len2 > 0.0f) || !std::isfinite(len2) || !Finite(in.origin) || !(maxDistance >= 0.0f))
    return false;
  out.origin = in.origin;
  out.direction = in.direction / std::sqrt(len2);
  return true;
}

// Tests one slot, dead or invalid ones included, so callers can pass any index in range. An exact
// box is decided from the stored bounds without a virtual call; for other shapes the box is a
// cheap rejection before RaycastShape.
bool Physics::TestRay(uint32_t index, const RayData& ray, const Ray& unitRay, float maxDistance,
                      RaycastHit& hit) const {
  const Proxy& p = proxies_[index];
  if (!p.collider || !p.valid) return false;
  if (p.exactAabb) {
    float t;
    int axis;
    if (!physics_detail::RaycastSolidBox(ray, mins_[index], maxs_[index], maxDistance, t, axis))
      return false;
    hit.distance = t;
    hit.point = unitRay.origin + unitRay.direction * t;
    // Puts the point exactly on the entered face, free of rounding. A ray along +x into a box
    // spanning x 2 to 5 gets x = 2 and normal (-1, 0, 0).
    hit.point[axis] = unitRay.direction[axis] > 0.0f ? mins_[index][axis] : maxs_[index][axis];
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = unitRay.direction[axis] > 0.0f ? -1.0f : 1.0f;
    hit.textureCoord = glm::vec2(0.0f);
    hit.triangleIndex = NO_TRIANGLE;
  } else {
    float tEnter;
    // Unlike the solid box test, this accepts an origin inside the box, where the shape itself may
    // still lie ahead.
    if (!physics_detail::NodeHit(ray, mins_[index], maxs_[index], maxDistance, tEnter))
      return false;
    if (!p.collider->RaycastShape(unitRay, maxDistance, hit)) return false;
  }
  hit.collider = p.collider;
  hit.object = p.collider->Owner();
  return true;
}

bool Physics::TestSphere(uint32_t index, const glm::vec3& center, float radius) const {
  const Proxy& p = proxies_[index];
  if (!p.collider || !p.valid) return false;
  // The clamp gives the box point nearest the centre. For a unit box at the origin corner and
  // centre (3, 0.5, 0.5) the gap is (2, 0, 0), so radius 2 touches and 1.9 misses.
  const glm::vec3 gap = center - glm::clamp(center, mins_[index], maxs_[index]);
  if (glm::dot(gap, gap) > radius * radius) return false;
  return p.exactAabb || p.collider->OverlapsSphereShape(center, radius);
}

namespace {

// Nearest-hit bookkeeping shared by the indexed and brute-force searches.
struct Nearest {
  RaycastHit best;
  uint64_t bestSerial = 0;
  bool found = false;
  float limit;

  explicit Nearest(float maxDistance) : limit(maxDistance) {}
  // Equal distances go to the lower serial, so the result does not depend on visiting order.
  // Holding distance 5 from serial 7, an offer of 5 from serial 3 wins and one from serial 9 is
  // ignored.
  void Offer(const RaycastHit& h, uint64_t serial) {
    if (found &&
        (h.distance > best.distance || (h.distance == best.distance && serial > bestSerial)))
      return;
    best = h;
    bestSerial = serial;
    found = true;
    // The tests accept a distance equal to the limit, which keeps ties reaching the serial
    // comparison.
    limit = h.distance;
  }
};

}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, ColliderFilter filter) {
  ++rayCount_;
  Ray unit;
  if (!Prepare(ray, maxDistance, unit)) return false;
  Sync();
  const RayData r(unit);
  Nearest nearest(maxDistance);
  auto consider = [&](uint32_t index) {
    RaycastHit h;
    if (!TestRay(index, r, unit, nearest.limit, h)) return;
    // Runs before Offer, so a rejected collider does not shorten the limit and hide an accepted
    // one behind it.
    if (filter && !filter(*h.collider)) return;
    nearest.Offer(h, proxies_[index].serial);
  };
  bvh_.Traverse(r, maxDistance, [&](uint32_t first, uint32_t count, float& tLimit) {
    for (uint32_t k = first; k < first + count; ++k) consider(k);
    // Hands the shortened limit back to the traversal, which then skips boxes entered beyond it.
    tLimit = nearest.limit;
  });
  // Newcomers are not in the tree; they are scanned with the limit the tree search left.
  for (auto k = treeCount_; k < proxies_.size(); ++k) consider(k);
  if (nearest.found) hit = nearest.best;
  return nearest.found;
}

// Applies the same tests and tie rule as Raycast to each slot in turn, without the tree. It still
// syncs, since the boxes must be current, but leaves rayCount_ alone.
bool Physics::RaycastBruteForce(const Ray& ray, RaycastHit& hit, float maxDistance,
                                ColliderFilter filter) {
  Ray unit;
  if (!Prepare(ray, maxDistance, unit)) return false;
  Sync();
  const RayData r(unit);
  Nearest nearest(maxDistance);
  for (uint32_t k = 0; k < proxies_.size(); ++k) {
    RaycastHit h;
    if (!TestRay(k, r, unit, nearest.limit, h)) continue;
    if (filter && !filter(*h.collider)) continue;
    nearest.Offer(h, proxies_[k].serial);
  }
  if (nearest.found) hit = nearest.best;
  return nearest.found;
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance,
                                            ColliderFilter filter) {
  ++rayCount_;
  std::vector<RaycastHit> hits;
  Ray unit;
  if (!Prepare(ray, maxDistance, unit)) return hits;
  Sync();
  const RayData r(unit);
  auto consider = [&](uint32_t index) {
    RaycastHit h;
    // The limit stays at maxDistance, so nearer hits prune nothing. Each collider adds at most one
    // hit.
    if (!TestRay(index, r, unit, maxDistance, h)) return;
    if (filter && !filter(*h.collider)) return;
    hits.push_back(h);
  };
  bvh_.Traverse(r, maxDistance, [&](uint32_t first, uint32_t count, float&) {
    for (uint32_t k = first; k < first + count; ++k) consider(k);
  });
  for (auto k = treeCount_; k < proxies_.size(); ++k) consider(k);
  // Leaf order changes with rebuilds, so sorting by distance and then serial keeps the result
  // stable.
  std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->serial_ < b.collider->serial_;
  });
  return hits;
}

std::vector<Collider*> Physics::OverlapSphere(const glm::vec3& center, float radius,
                                              ColliderFilter filter) {
  std::vector<Collider*> found;
  // An infinite radius is refused, unlike an infinite ray distance, as the query box below must be
  // finite.
  if (!Finite(center) || !(radius >= 0.0f) || !std::isfinite(radius)) return found;
  Sync();
  auto consider = [&](uint32_t index) {
    if (!TestSphere(index, center, radius)) return;
    Collider* c = proxies_[index].collider;
    if (filter && !filter(*c)) return;
    found.push_back(c);
  };
  const glm::vec3 reach(radius);
  // The cube around the sphere finds too much at its corners: with radius 1, a box whose nearest
  // point is (0.9, 0.9, 0.9) away is visited, but TestSphere rejects it as 2.43 exceeds 1.
  bvh_.Query(center - reach, center + reach, [&](uint32_t first, uint32_t count) {
    for (uint32_t k = first; k < first + count; ++k) consider(k);
  });
  for (auto k = treeCount_; k < proxies_.size(); ++k) consider(k);
  std::sort(found.begin(), found.end(),
            [](const Collider* a, const Collider* b) { return a->serial_ < b->serial_; });
  return found;
}

}  // namespace engine
