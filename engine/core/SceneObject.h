// SceneObject: a named, tagged node of the scene with an active flag, ordered children, a
// transform and components. Created and destroyed through its Scene, which owns root objects;
// each object owns its children and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

class SceneObject final : public Object {
 public:
  SceneObject(Scene* scene, std::string name);
  ~SceneObject() override;

  [[nodiscard]] Scene& GetScene() const { return *scene_; }
  [[nodiscard]] const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& Tag() const;
  void SetTag(std::string_view tag);
  [[nodiscard]] bool CompareTag(std::string_view tag) const { return Tag() == tag; }

  [[nodiscard]] bool ActiveSelf() const { return activeSelf_; }
  [[nodiscard]] bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  [[nodiscard]] Transform& GetTransform() { return transform_; }
  [[nodiscard]] const Transform& GetTransform() const { return transform_; }

  // Hierarchy. Appending puts the child last; keepWorld keeps the world placement.
  [[nodiscard]] SceneObject* Parent() const { return parent_; }
  void SetParent(SceneObject* parent, bool keepWorld = true);
  [[nodiscard]] size_t ChildCount() const { return children_.size(); }
  [[nodiscard]] SceneObject* GetChild(size_t index) const;
  [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& Children() const { return children_; }
  [[nodiscard]] int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  // A direct child by name, or a path of names separated by '/'.
  [[nodiscard]] SceneObject* Find(std::string_view path) const;
  [[nodiscard]] bool IsChildOf(const SceneObject* ancestor) const;
  [[nodiscard]] SceneObject* Root();

  // Components. AddComponent runs Awake/OnEnable at once unless the scene is in a creation batch.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    raw->typeSlot_ = Component::TypeSlotOf<T>();
    AttachComponent(std::move(owned));
    return raw;
  }
  template <typename T>
  [[nodiscard]] T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
  }
  template <typename T>
  [[nodiscard]] std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
  }
  // Depth first, this object first; inactive objects only when includeInactive.
  template <typename T>
  [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  [[nodiscard]] std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <typename T>
  [[nodiscard]] T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  [[nodiscard]] bool PendingDestroy() const { return pendingDestroy_; }
  [[nodiscard]] bool Persistent() const { return persistent_; }

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;

  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
  }

  void AttachComponent(std::unique_ptr<Component> component);
  // Recomputes activeInHierarchy below here and runs the enable/disable transitions.
  void RefreshActive();
  // The second half of SetParent, once this object hangs under its new parent.
  void AdoptParent(SceneObject* parent, bool keepWorld, const glm::mat4& world,
                   const glm::quat& worldRotation);
  void RefreshComponents();

  Scene* scene_;
  std::string name_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_;
  uint16_t tag_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool pendingDestroy_ = false;
  bool persistent_ = false;
  bool inCreationBatch_ = false;
  bool notifiesTransform_ = false;  // some component wants OnTransformChanged
};

// Defined here because it needs the complete SceneObject.
template <typename T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace engine
