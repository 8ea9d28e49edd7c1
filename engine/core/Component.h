// Component: a behaviour attached to a scene object, with the lifecycle Awake, OnEnable, Start,
// Update, LateUpdate, OnDisable, OnDestroy, OnApplicationFocus, OnApplicationQuit, and frame
// tasks it owns.
// The scene drives the calls; a component never outlives its object.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class SceneObject;
class Scene;
class Engine;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  [[nodiscard]] SceneObject* Owner() const { return owner_; }
  [[nodiscard]] Transform& GetTransform() const;
  [[nodiscard]] Scene& GetScene() const;
  [[nodiscard]] Engine& GetEngine() const;

  [[nodiscard]] bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object active in the hierarchy: it receives Update.
  [[nodiscard]] bool IsActiveAndEnabled() const { return live_; }

  // Starts a task: it runs at once up to its first wait. Refused (empty handle, warning) on an
  // object that is inactive in the hierarchy, as such a task could never resume.
  TaskHandle StartCoroutine(Task task);
  void StopCoroutine(TaskHandle& handle);
  void StopAllCoroutines();
  [[nodiscard]] uint32_t RunningTaskCount() const { return taskCount_; }

  template <typename T>
  [[nodiscard]] T* GetComponent() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  // The base versions of Start, Update and LateUpdate only note that the component has nothing
  // to do there, so the scene stops calling them, and once one component of a type has said so
  // the others of that type are not even listed: a model wakes 150 000 cubes at once.
  virtual void Start() { hasStart_ = false; }
  virtual void Update() { hasUpdate_ = false; }
  virtual void LateUpdate() { hasLateUpdate_ = false; }
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  // The application lost the player's attention (window focus lost, minimised, sent to the
  // background: it may be stopped without warning from here on) or got it back.
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  // Called when the world placement of the owner (or an ancestor) changed, for components
  // that asked for it with WantTransformChanges().
  virtual void OnTransformChanged() {}
  void WantTransformChanges();

 private:
  friend class SceneObject;
  friend class Scene;
  friend class TaskScheduler;
  friend class Transform;

  // Brings the Awake/OnEnable/OnDisable state in line with the flags.
  void Refresh();

  // What the components of one type were seen not to do (bits of IDLE_*), per thread: each
  // thread has its engine. Type 0 is unknown: nothing is skipped.
  static constexpr uint8_t IDLE_START = 1;
  static constexpr uint8_t IDLE_UPDATE = 2;
  static constexpr uint8_t IDLE_LATE_UPDATE = 4;
  [[nodiscard]] uint8_t IdleHooks() const;
  void NoteIdleHook(uint8_t hook) const;
  static uint16_t NewTypeSlot();
  template <typename T>
  static uint16_t TypeSlotOf() {
    static const uint16_t slot = NewTypeSlot();
    return slot;
  }

  SceneObject* owner_ = nullptr;
  uint32_t taskCount_ = 0;
  int32_t updateIndex_ = -1;  // place in the scene's list of components to Update
  int32_t lateIndex_ = -1;    // and in its list to LateUpdate
  // Bit-fields: a model has tens of thousands of components.
  bool enabled_ : 1 = true;
  bool awoken_ : 1 = false;
  bool started_ : 1 = false;
  bool live_ : 1 = false;
  bool destroying_ : 1 = false;
  bool startQueued_ : 1 = false;
  bool hasUpdate_ : 1 = true;
  bool hasLateUpdate_ : 1 = true;
  bool hasStart_ : 1 = true;
  uint16_t typeSlot_ = 0;  // set by SceneObject::AddComponent, see IdleHooks
};

}  // namespace engine

// Component::GetComponent needs the complete SceneObject.
#include "engine/core/SceneObject.h"
