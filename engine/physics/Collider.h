// Collider: base of the shapes that ray casts and overlaps find, and RaycastHit; indexed while
// enabled on an active object. Does not simulate bodies, contacts or triggers.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <type_traits>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/math/Bounds.h"
#include "engine/math/Ray.h"

namespace engine {

class Collider;
class Physics;
class SceneObject;

inline constexpr uint32_t NO_TRIANGLE = 0xffffffffu;

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};        // unit, facing the ray's origin side
  float distance = 0;            // from the ray's origin, in world units
  glm::vec2 textureCoord{0.0f};  // mesh colliders only; zero on boxes
  Collider* collider = nullptr;
  SceneObject* object = nullptr;         // collider->Owner()
  uint32_t triangleIndex = NO_TRIANGLE;  // mesh colliders only
};

// A borrowed predicate over colliders ("only objects tagged Face"). It refers to the callable it
// was made from, so it is for passing to a query, not for keeping.
class ColliderFilter {
 public:
  ColliderFilter() = default;
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, ColliderFilter> &&
           std::is_invocable_r_v<bool, F&, const Collider&>)
      ColliderFilter(F&& f)  // NOLINT(google-explicit-constructor)
      : callable_(const_cast<void*>(static_cast<const void*>(&f))),
        call_([](void* c, const Collider& collider) {
          return static_cast<bool>((*static_cast<std::remove_reference_t<F>*>(c))(collider));
        }) {}

  explicit operator bool() const { return call_ != nullptr; }
  // An empty filter accepts everything.
  bool operator()(const Collider& collider) const { return !call_ || call_(callable_, collider); }

 private:
  void* callable_ = nullptr;
  bool (*call_)(void*, const Collider&) = nullptr;
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // The world-space box around the collider as placed now.
  [[nodiscard]] Bounds WorldBounds() const;
  // This collider alone, enabled or not: the nearest hit within maxDistance. A ray starting
  // inside a box does not hit it; meshes are hit from the front only.
  bool Raycast(const Ray& ray, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity()) const;
  [[nodiscard]] bool OverlapsSphere(const glm::vec3& center, float radius) const;

  // Creation order, which breaks ties between equal hits and orders overlap results.
  [[nodiscard]] uint64_t CreationOrder() const { return serial_; }
  // In the Physics index (enabled and active).
  [[nodiscard]] bool IsRegistered() const { return physics_ != nullptr; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTransformChanged() override;

  // Subclasses call this when their shape (size, centre, mesh) changed.
  void ShapeChanged();

  // The shape in world space, refreshed when the placement or shape changed.
  struct WorldShape {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    bool exactAabb = false;  // the shape is exactly its world box: queries test the box alone
    bool valid = false;      // false for a degenerate placement (zero or non-finite scale)
  };
  [[nodiscard]] virtual WorldShape ComputeWorldShape() const = 0;
  // Against the refreshed shape, with a unit-direction world ray; fills all but collider and
  // object.
  virtual bool RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const = 0;
  [[nodiscard]] virtual bool OverlapsSphereShape(const glm::vec3& center, float radius) const = 0;

  // Shapes that depend on more than the placement (a mesh that can be edited) say when the
  // cached shape is stale.
  [[nodiscard]] virtual bool ShapeOutdated() const { return false; }

  // Refreshes the cached shape if needed and returns it.
  const WorldShape& Shape() const;

 private:
  friend class Physics;

  Physics* physics_ = nullptr;
  uint32_t proxy_ = 0xffffffffu;
  uint64_t serial_;
  mutable bool shapeDirty_ = true;
  mutable uint32_t shapeWorldVersion_ = 0;  // the transform's WorldVersion the cache is for
  mutable WorldShape shape_;
};

}  // namespace engine
