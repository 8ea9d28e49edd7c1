/*
 * Ties a collider to the Physics index and keeps its world-space shape in a cache. Enabling
 * registers it, disabling or destroying it unregisters it, and a transform or shape change just
 * marks the cache dirty and queues the proxy. Shape() recomputes when next asked, so the
 * single-collider tests call it before the subclass tests, which read the refreshed state.
 */
#include "engine/physics/Collider.h"

#include <atomic>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"

namespace engine {
namespace {
// One counter for the process: creation order holds across every engine and scene.
std::atomic<uint64_t> g_nextSerial{1};
}  // namespace

Collider::Collider() : serial_(g_nextSerial++) {}

Collider::~Collider() {
  if (physics_) physics_->Unregister(*this);
}

void Collider::Awake() {
  WantTransformChanges();
}

void Collider::OnEnable() {
  GetEngine().Get<Physics>().Register(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->Unregister(*this);
}

void Collider::OnTransformChanged() {
  shapeDirty_ = true;
  if (physics_) physics_->MarkMoved(*this);
}

void Collider::ShapeChanged() {
  OnTransformChanged();
}

const Collider::WorldShape& Collider::Shape() const {
  // The version check also catches moves made while the collider was not listening (before
  // its first Awake, or on an inactive object).
  const uint32_t version = GetTransform().WorldVersion();
  if (shapeDirty_ || version != shapeWorldVersion_ || ShapeOutdated()) {
    shape_ = ComputeWorldShape();
    shapeWorldVersion_ = version;
    shapeDirty_ = false;
  }
  return shape_;
}

Bounds Collider::WorldBounds() const {
  const WorldShape& s = Shape();
  return s.valid ? Bounds::FromMinMax(s.min, s.max) : Bounds{};
}

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!Owner()) return false;
  const float len2 = glm::dot(ray.direction, ray.direction);
  // Written as negated comparisons so that NaN fails too; an infinite maxDistance passes.
  if (!(len2 > 0.0f) || !std::isfinite(len2) || !(maxDistance >= 0.0f)) return false;
  Ray unit = ray;
  // A unit direction makes the hit distance a world length: (0, 0, 4) becomes (0, 0, 1).
  unit.direction = ray.direction / std::sqrt(len2);
  if (!Shape().valid) return false;
  RaycastHit h;
  if (!RaycastShape(unit, maxDistance, h)) return false;
  h.collider = const_cast<Collider*>(this);
  h.object = Owner();
  // Copied on success alone, so a miss leaves the caller's hit as it was.
  hit = h;
  return true;
}

bool Collider::OverlapsSphere(const glm::vec3& center, float radius) const {
  if (!Owner() || !(radius >= 0.0f)) return false;
  return Shape().valid && OverlapsSphereShape(center, radius);
}

}  // namespace engine
