// Scene: owns the root objects, runs the lifecycle calls and frame tasks in frame order, defers
// destruction to the end of the frame and rebuilds itself on reload. Does not draw or read input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/TaskScheduler.h"

namespace engine {

class Engine;

class Scene {
 public:
  explicit Scene(Engine* engine);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  [[nodiscard]] Engine& GetEngine() const { return *engine_; }
  [[nodiscard]] const std::string& Name() const { return name_; }

  // Creates an object at the root or under parent (appended last). Inside a creation batch,
  // Awake/OnEnable wait until the batch ends.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);

  // Everything created inside runs Awake/OnEnable after the whole batch exists, in hierarchy
  // order; batches nest.
  class CreationBatch {
   public:
    explicit CreationBatch(Scene& scene);
    ~CreationBatch();
    CreationBatch(const CreationBatch&) = delete;
    CreationBatch& operator=(const CreationBatch&) = delete;

   private:
    Scene& scene_;
  };
  [[nodiscard]] bool InCreationBatch() const { return batchDepth_ > 0; }
  // Runs build inside a creation batch and returns what it built: how subtrees (assets, list
  // templates) are instantiated.
  SceneObject* Instantiate(const std::function<SceneObject*(Scene&)>& build);

  // Destroy: at the end of the current frame. DestroyImmediate: now (memory is released at the
  // end of the frame so that a caller inside the destroyed subtree can return safely).
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  void DestroyImmediate(SceneObject* object);
  void DestroyImmediate(Component* component);
  // Many objects now, as one by one in the given order, but each sibling list is compacted
  // once: removing thousands of children of one parent stays linear.
  void DestroyImmediate(const std::vector<SceneObject*>& objects);

  // Each (child, new parent) as SetParent would do them in the given order, but each old
  // sibling list is compacted once: moving thousands of children out of one parent stays linear.
  void SetParents(const std::vector<std::pair<SceneObject*, SceneObject*>>& moves,
                  bool keepWorld = true);

  // Keeps a root object (moved to the root if needed) across scene reloads.
  void DontDestroyOnLoad(SceneObject* object);

  // Reloading: the builder registered under a name builds that scene; LoadScene takes effect at
  // the end of the frame: every object not kept across loads is destroyed, then it is rebuilt.
  void RegisterBuilder(std::string name, std::function<void(Scene&)> builder);
  void LoadScene(std::string_view name);
  void ReloadActiveScene() { LoadScene(name_); }
  [[nodiscard]] bool LoadPending() const { return !pendingLoad_.empty(); }
  // Builds a scene now (start-up); name must be registered.
  void BuildNow(std::string_view name);

  // Lookups over the live tree (active objects only unless includeInactive).
  [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return roots_; }
  [[nodiscard]] SceneObject* FindWithTag(std::string_view tag) const;
  [[nodiscard]] std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
  [[nodiscard]] SceneObject* FindObject(std::string_view name) const;
  template <typename T>
  [[nodiscard]] T* FindObjectOfType(bool includeInactive = false) const {
    for (auto& root : roots_)
      if (auto* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <typename T>
  [[nodiscard]] std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto& root : roots_) {
      auto part = root->GetComponentsInChildren<T>(includeInactive);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  [[nodiscard]] TaskScheduler& Tasks() { return tasks_; }
  [[nodiscard]] size_t ObjectCount() const { return objectCount_; }
  [[nodiscard]] size_t LiveComponentCount() const { return liveCount_; }

  // Frame phases, called by the engine in order.
  void RunStartsAndUpdates();
  // Counts changes that may move or show/hide what is on screen: activity, parents and sibling
  // order, components added, enabled or destroyed, transforms. Caches (the UI hit test) compare it.
  [[nodiscard]] uint64_t Changes() const { return changes_; }
  void NoteChange() { ++changes_; }

  void RunLateUpdates();
  void EndFrame();  // deferred destruction, memory release, pending scene load
  void NotifyApplicationQuit();
  void NotifyApplicationFocus(bool hasFocus);
  // Destroys everything, kept objects included (engine shutdown).
  void Clear();

 private:
  friend class SceneObject;
  friend class Component;

  uint64_t changes_ = 0;

  void AddLive(Component* c);
  void RemoveLive(Component* c);
  void QueueStart(Component* c);
  void ReleaseLater(std::unique_ptr<SceneObject> object);
  void ReleaseLater(std::unique_ptr<Component> component);
  void TearDownSubtree(SceneObject* object);
  std::unique_ptr<SceneObject> DetachOwned(SceneObject* object);
  // Takes the marked objects out of the sibling lists they are in, one pass per list; returns
  // them owned, in no particular order.
  std::vector<std::unique_ptr<SceneObject>> DetachOwned(
      const std::unordered_set<SceneObject*>& objects);
  void FinishBatch();
  void DestroyNonPersistent();
  // Every awoken component, as references: a notified one may destroy others.
  [[nodiscard]] std::vector<Ref<Component>> AwokenComponents() const;

  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  // Live components that Update / LateUpdate, in the order they became live; holes are nullptr.
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  size_t liveCount_ = 0;
  bool liveHoles_ = false;
  int iterating_ = 0;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> destroyComponentQueue_;
  std::vector<std::unique_ptr<SceneObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> componentGraveyard_;
  int batchDepth_ = 0;
  std::vector<Ref<SceneObject>> batchCreated_;
  std::vector<std::pair<std::string, std::function<void(Scene&)>>> builders_;
  std::string pendingLoad_;
  size_t objectCount_ = 0;
  TaskScheduler tasks_;
};

}  // namespace engine
