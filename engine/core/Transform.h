// Transform: local position, rotation and scale of a scene object, with the world matrix derived
// lazily (dirty flags). Does not own the hierarchy: parent and children live in SceneObject.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

enum class Space { Self, World };

class Transform {
 public:
  explicit Transform(SceneObject* owner) : owner_(owner) {}

  [[nodiscard]] SceneObject* Owner() const { return owner_; }

  [[nodiscard]] const glm::vec3& LocalPosition() const { return localPosition_; }
  [[nodiscard]] const glm::quat& LocalRotation() const { return localRotation_; }
  [[nodiscard]] const glm::vec3& LocalScale() const { return localScale_; }
  void SetLocalPosition(const glm::vec3& p);
  void SetLocalRotation(const glm::quat& q);
  void SetLocalScale(const glm::vec3& s);
  // Euler angles in degrees (x pitch, y yaw, z roll), read back in [0, 360).
  [[nodiscard]] glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);
  void SetLocalPositionAndRotation(const glm::vec3& p, const glm::quat& q);

  [[nodiscard]] glm::vec3 Position() const;
  [[nodiscard]] glm::quat Rotation() const;
  [[nodiscard]] glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& p);
  void SetRotation(const glm::quat& q);
  [[nodiscard]] glm::vec3 EulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);

  [[nodiscard]] const glm::mat4& LocalToWorld() const;
  [[nodiscard]] glm::mat4 WorldToLocal() const;
  [[nodiscard]] glm::mat4 LocalMatrix() const;

  [[nodiscard]] glm::vec3 Forward() const;  // local +z in world space
  [[nodiscard]] glm::vec3 Right() const;    // local +x
  [[nodiscard]] glm::vec3 Up() const;       // local +y

  [[nodiscard]] glm::vec3 TransformPoint(const glm::vec3& p) const;
  [[nodiscard]] glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
  [[nodiscard]] glm::vec3 TransformDirection(const glm::vec3& d) const;  // rotation only
  [[nodiscard]] glm::vec3 InverseTransformDirection(const glm::vec3& d) const;

  void Translate(const glm::vec3& delta, Space space = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
  void RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);
  // Turns +z toward target with the given up hint.
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Bumped whenever this transform's world placement may have changed.
  [[nodiscard]] uint32_t WorldVersion() const { return worldVersion_; }

 private:
  friend class SceneObject;
  void MarkDirty();
  [[nodiscard]] glm::mat4 ParentWorld() const;
  [[nodiscard]] glm::quat ParentRotation() const;

  SceneObject* owner_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
  mutable glm::mat4 world_{1.0f};
  mutable bool dirty_ = true;
  uint32_t worldVersion_ = 0;
};

}  // namespace engine
