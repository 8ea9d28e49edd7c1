/*
 * Keeps local position, rotation and scale as the source of truth and derives world values from
 * the parent chain on demand. Setters for world values convert into the parent's space, store the
 * local result and call MarkDirty, which invalidates the subtree. Positions and points go through
 * the cached matrix, while rotations and directions multiply quaternions and so ignore scale.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Euler.h"

namespace engine {

// The flag is set before the callbacks, so a component reading its own LocalToWorld in
// OnTransformChanged gets the new matrix; children are marked afterwards. Callbacks run inside a
// loop over components_ and must not change that list.
void Transform::MarkDirty() {
  // The whole subtree is marked: versions and change notifications must reach every node.
  ++worldVersion_;
  dirty_ = true;
  owner_->scene_->NoteChange();
  if (owner_->notifiesTransform_)
    for (auto& c : owner_->components_)
      if (!c->IsDestroyed()) c->OnTransformChanged();
  for (auto& child : owner_->children_) child->transform_.MarkDirty();
}

glm::mat4 Transform::ParentWorld() const {
  return owner_->parent_ ? owner_->parent_->transform_.LocalToWorld() : glm::mat4(1.0f);
}

glm::quat Transform::ParentRotation() const {
  return owner_->parent_ ? owner_->parent_->transform_.Rotation() : glm::quat(1, 0, 0, 0);
}

void Transform::SetLocalPosition(const glm::vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const glm::quat& q) {
  // Normalized because mat4_cast yields a pure rotation only for a unit quaternion.
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const glm::vec3& s) {
  localScale_ = s;
  MarkDirty();
}
void Transform::SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
  localPosition_ = p;
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
glm::vec3 Transform::LocalEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(QuatFromEuler(degrees));
}

// Scale applies first, then rotation, then translation: with scale 2, 90 degrees about z and
// position (5,0,0), the point (1,0,0) lands on (5,2,0).
glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_);
  m *= glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

// Recursion refreshes dirty ancestors first. The returned reference points at the cache, so its
// contents change at a later recomputation.
const glm::mat4& Transform::LocalToWorld() const {
  if (dirty_) {
    world_ = owner_->parent_ ? owner_->parent_->transform_.LocalToWorld() * LocalMatrix()
                             : LocalMatrix();
    dirty_ = false;
  }
  return world_;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorld()[3]); }

// Walks up to the root on each call, without a cache.
glm::quat Transform::Rotation() const {
  glm::quat q = localRotation_;
  for (SceneObject* p = owner_->parent_; p; p = p->parent_) q = p->transform_.localRotation_ * q;
  return q;
}

// Column lengths are never negative, so a scale of -2 reads back as 2.
glm::vec3 Transform::LossyScale() const {
  const glm::mat4& m = LocalToWorld();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

// The parent's world matrix must be invertible, so no ancestor may have a zero scale axis. Under a
// parent at (10,0,0) with scale 2, world (14,0,0) becomes local (2,0,0).
void Transform::SetPosition(const glm::vec3& p) {
  if (owner_->parent_)
    localPosition_ = glm::vec3(glm::inverse(ParentWorld()) * glm::vec4(p, 1.0f));
  else
    localPosition_ = p;
  MarkDirty();
}

void Transform::SetRotation(const glm::quat& q) {
  // Removing the parent's rotation on the left makes Rotation() give q back.
  localRotation_ = glm::normalize(glm::inverse(ParentRotation()) * q);
  MarkDirty();
}

glm::vec3 Transform::EulerAngles() const { return EulerFromQuat(Rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const {
  return glm::vec3(LocalToWorld() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const {
  return glm::vec3(WorldToLocal() * glm::vec4(p, 1.0f));
}
glm::vec3 Transform::TransformDirection(const glm::vec3& d) const { return Rotation() * d; }
glm::vec3 Transform::InverseTransformDirection(const glm::vec3& d) const {
  return glm::inverse(Rotation()) * d;
}

// In Self space the delta is turned but not scaled, so (0,0,1) moves one world unit even under a
// scaled parent.
void Transform::Translate(const glm::vec3& delta, Space space) {
  SetPosition(Position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

// Multiplying on the right turns about the object's own axes, on the left about the world axes.
void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
  glm::quat r = QuatFromEuler(eulerDegrees);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * Rotation());
}

// The axis must not be zero, as it is normalized. Position and rotation are set separately, so
// change callbacks run twice.
void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  glm::quat r = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  SetPosition(point + r * (Position() - point));
  SetRotation(r * Rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  glm::vec3 forward = target - Position();
  // A target within about 1e-6 units gives no direction, so the rotation stays as it is.
  if (glm::dot(forward, forward) < 1e-12f) return;
  forward = glm::normalize(forward);
  glm::vec3 right = glm::cross(worldUp, forward);
  // An up hint parallel to the view direction gives a zero cross product. Looking straight up with
  // the default hint, z stands in: right becomes (-1,0,0) and up (0,0,1).
  if (glm::dot(right, right) < 1e-12f) right = glm::cross(glm::vec3(0, 0, 1), forward);
  right = glm::normalize(right);
  // Both inputs are perpendicular unit vectors, so the result needs no normalizing.
  glm::vec3 up = glm::cross(forward, right);
  glm::mat3 basis(right, up, forward);  // columns: local x, y, z in world space
  SetRotation(glm::quat_cast(basis));
}

}  // namespace engine
