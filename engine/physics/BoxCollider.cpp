#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/physics/Bvh.h"

namespace engine {

using physics_detail::RayData;

namespace {

bool Finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FiniteMatrix(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// The 3×3 part maps each axis onto itself (up to float noise): the world box is exact.
bool AxisAligned(const glm::mat3& m) {
  for (int c = 0; c < 3; ++c) {
    float off = 0;
    for (int r = 0; r < 3; ++r)
      if (r != c) off += std::fabs(m[c][r]);
    if (off > 1e-6f * std::fabs(m[c][c])) return false;
  }
  return true;
}

}  // namespace

BoxCollider::BoxCollider(const glm::vec3& center, const glm::vec3& size)
    : center_(center), size_(glm::abs(size)) {}

void BoxCollider::SetCenter(const glm::vec3& center) {
  center_ = center;
  ShapeChanged();
}

void BoxCollider::SetSize(const glm::vec3& size) {
  size_ = glm::abs(size);
  ShapeChanged();
}

Collider::WorldShape BoxCollider::ComputeWorldShape() const {
  WorldShape shape;
  const glm::mat4& localToWorld = GetTransform().LocalToWorld();
  const glm::mat3 m(localToWorld);
  const float det = glm::determinant(m);
  if (!FiniteMatrix(localToWorld) || !Finite(center_) || !Finite(size_) || det == 0.0f ||
      !std::isfinite(det))
    return shape;
  worldToLocal_ = glm::inverse(localToWorld);
  const Bounds world = Bounds{center_, size_ * 0.5f}.TransformBounds(localToWorld);
  shape.min = world.Min();
  shape.max = world.Max();
  shape.valid = FiniteMatrix(worldToLocal_) && Finite(shape.min) && Finite(shape.max);
  shape.exactAabb = AxisAligned(m);
  return shape;
}

bool BoxCollider::RaycastShape(const Ray& ray, float maxDistance, RaycastHit& hit) const {
  const WorldShape& shape = Shape();
  float t;
  int axis;
  if (shape.exactAabb) {
    const RayData r(ray);
    if (!physics_detail::RaycastSolidBox(r, shape.min, shape.max, maxDistance, t, axis))
      return false;
    hit.point = ray.origin + ray.direction * t;
    // Put the point exactly on the face it entered through.
    hit.point[axis] = ray.direction[axis] > 0.0f ? shape.min[axis] : shape.max[axis];
    hit.normal = glm::vec3(0.0f);
    hit.normal[axis] = ray.direction[axis] > 0.0f ? -1.0f : 1.0f;
  } else {
    // In local space the box is axis-aligned. The local direction keeps its length, so the ray
    // parameter is still the world distance.
    Ray local;
    local.origin = glm::vec3(worldToLocal_ * glm::vec4(ray.origin, 1.0f));
    local.direction = glm::mat3(worldToLocal_) * ray.direction;
    const glm::vec3 half = size_ * 0.5f;
    if (!physics_detail::RaycastSolidBox(RayData(local), center_ - half, center_ + half,
                                         maxDistance, t, axis))
      return false;
    glm::vec3 n(0.0f);
    n[axis] = local.direction[axis] > 0.0f ? -1.0f : 1.0f;
    hit.point = ray.origin + ray.direction * t;
    hit.normal = glm::normalize(glm::transpose(glm::mat3(worldToLocal_)) * n);
  }
  hit.distance = t;
  hit.textureCoord = glm::vec2(0.0f);
  hit.triangleIndex = NO_TRIANGLE;
  return true;
}

bool BoxCollider::OverlapsSphereShape(const glm::vec3& center, float radius) const {
  const WorldShape& shape = Shape();
  if (shape.exactAabb)
    return Bounds::FromMinMax(shape.min, shape.max).SqrDistance(center) <= radius * radius;
  // The closest point of the placed box: clamp along each of its (world) edge directions. Shape()
  // above brought the shape to the transform's current version, so this is the matrix it used
  // (not kept per collider: a model has tens of thousands of boxes).
  const glm::mat4& localToWorld = GetTransform().LocalToWorld();
  const glm::vec3 boxCenter(localToWorld * glm::vec4(center_, 1.0f));
  const glm::vec3 d = center - boxCenter;
  glm::vec3 closest = boxCenter;
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 axis(localToWorld[i]);
    const float length = glm::length(axis);
    if (length == 0.0f) continue;
    const glm::vec3 unit = axis / length;
    const float half = size_[i] * 0.5f * length;
    closest += unit * glm::clamp(glm::dot(d, unit), -half, half);
  }
  const glm::vec3 gap = center - closest;
  return glm::dot(gap, gap) <= radius * radius;
}

}  // namespace engine
