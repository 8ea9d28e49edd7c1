/*
 * Drives a tree of objects from creation through the per-frame callbacks to delayed release.
 * Within a frame, starts and updates run first, then late updates, then EndFrame, which destroys
 * what was queued, performs a pending load and frees memory. The queues hold Refs, so an entry
 * whose target died meanwhile is skipped. The update lists hold raw pointers, so removal leaves a
 * null that EndFrame squeezes out later. Destruction has two steps: teardown runs the callbacks
 * and empties the references, then ownership moves to a graveyard so that code still running
 * inside the object can return.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"

namespace engine {

Scene::Scene(Engine* engine) : engine_(engine), tasks_(engine) {}

// Clearing here runs the teardown callbacks while all members still exist; left to member
// destruction, tasks_ would go before roots_.
Scene::~Scene() { Clear(); }

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(this, std::move(name));
  SceneObject* raw = owned.get();
  // A destroyed parent can still be in memory until the frame ends; the new object then goes to
  // the root instead of into a dying subtree.
  if (parent && parent->IsDestroyed()) parent = nullptr;
  raw->parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(owned));
    // Copied directly, without RefreshActive: the object has no components or children yet that
    // would need to hear of it.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(std::move(owned));
  }
  if (batchDepth_ > 0) {
    raw->inCreationBatch_ = true;
    batchCreated_.emplace_back(raw);
  }
  return raw;
}

Scene::CreationBatch::CreationBatch(Scene& scene) : scene_(scene) { ++scene_.batchDepth_; }

Scene::CreationBatch::~CreationBatch() {
  // Only the outermost batch finishes. The depth is already 0 by then, so components added by the
  // callbacks are refreshed at once instead of joining a batch.
  if (--scene_.batchDepth_ == 0) scene_.FinishBatch();
}

void Scene::FinishBatch() {
  // Taken into a local list first, because a callback run below may open a batch of its own and
  // fill batchCreated_ again.
  auto created = std::move(batchCreated_);
  batchCreated_.clear();
  // Hierarchy order: walk each topmost created object depth first.
  std::vector<SceneObject*> tops;
  // With A, its child B, and C under an older object all created in the batch, the tops are A and
  // C; B is reached through A. An older object that only gained components is a top too, once per
  // component added, so Refresh can run more than once on the same component.
  for (auto& ref : created) {
    SceneObject* o = ref.Get();
    if (o && (!o->parent_ || !o->parent_->inCreationBatch_)) tops.push_back(o);
  }
  // Needs its own loop, since the search for tops reads the flags of parents. It comes before the
  // callbacks so that a later batch sees these objects as ordinary ones.
  for (auto& ref : created)
    if (SceneObject* o = ref.Get()) o->inCreationBatch_ = false;
  // The order is fixed as references before the first Refresh: a callback may destroy or move
  // objects, which would upset a walk over the live lists.
  std::vector<Ref<Component>> order;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    for (auto& c : o->components_) order.emplace_back(c.get());
    for (auto& child : o->children_) collect(child.get());
  };
  for (SceneObject* top : tops) collect(top);
  for (auto& ref : order)
    if (Component* c = ref.Get()) c->Refresh();
}

SceneObject* Scene::Instantiate(const std::function<SceneObject*(Scene&)>& build) {
  Ref<SceneObject> result;
  {
    // The inner scope ends the batch before the result is read. If a callback at that point
    // destroys the built object, the Ref yields null instead of a dead pointer.
    CreationBatch batch(*this);
    result = build(*this);
  }
  return result.Get();
}

std::unique_ptr<SceneObject> Scene::DetachOwned(SceneObject* object) {
  auto& list = object->parent_ ? object->parent_->children_ : roots_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == object) {
      auto owned = std::move(*it);
      list.erase(it);
      return owned;
    }
  }
  return nullptr;
}

// Each object is looked up through its current parent_, so this has to run before any parent_ is
// changed.
std::vector<std::unique_ptr<SceneObject>> Scene::DetachOwned(
    const std::unordered_set<SceneObject*>& objects) {
  std::vector<std::vector<std::unique_ptr<SceneObject>>*> lists;
  for (SceneObject* object : objects) {
    auto* list = object->parent_ ? &object->parent_->children_ : &roots_;
    if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  }
  std::vector<std::unique_ptr<SceneObject>> owned;
  owned.reserve(objects.size());
  for (auto* list : lists) {
    // Compacts in place and keeps the order: taking b out of [a, b, c, d] leaves kept at 1, then c
    // moves to 1 and d to 2, and the unused last entry is erased.
    auto kept = list->begin();
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (objects.contains(it->get())) {
        owned.push_back(std::move(*it));
      } else {
        if (kept != it) *kept = std::move(*it);
        ++kept;
      }
    }
    list->erase(kept, list->end());
  }
  return owned;
}

void Scene::SetParents(const std::vector<std::pair<SceneObject*, SceneObject*>>& moves,
                       bool keepWorld) {
  // Judged on the tree as it is now. A child named more than once goes where its last move
  // takes it, and joins that list at the last move that changed its parent, as one by one.
  struct Move {
    SceneObject* child;
    SceneObject* parent;
    glm::mat4 world;
    glm::quat worldRotation;
  };
  // Tracks where each child would be after the moves read so far. For c under R with moves to A
  // and then back to R, the entry ends as (R, 1): the parent is unchanged, but c still goes to the
  // end of R's list, as two single moves would leave it.
  std::unordered_map<SceneObject*, std::pair<SceneObject*, size_t>>
      at;  // current parent, move index
  std::vector<size_t> changing;
  for (size_t i = 0; i < moves.size(); ++i) {
    auto [child, parent] = moves[i];
    if (!child || child->IsDestroyed()) continue;
    if (parent && (parent == child || parent->IsChildOf(child))) {
      LogError("SetParent: '", child->Name(), "' cannot become a child of its own descendant");
      continue;
    }
    auto it = at.try_emplace(child, child->parent_, moves.size()).first;
    if (it->second.first == parent) continue;
    it->second = {parent, i};
    changing.push_back(i);
  }
  // With moves (a to b) and (b to the root), the walk up from a's new parent meets b, which moves
  // as well, so the whole batch takes the slow path.
  std::unordered_set<SceneObject*> moving;
  for (size_t i : changing) moving.insert(moves[i].first);
  // A child going under another that moves too (or under its subtree) is judged differently
  // before and after that move: such batches go one by one.
  for (size_t i : changing)
    for (SceneObject* p = moves[i].second; p; p = p->parent_)
      if (moving.contains(p)) {
        for (auto [child, parent] : moves)
          if (child) child->SetParent(parent, keepWorld);
        return;
      }
  std::vector<Move> todo;
  for (size_t i : changing) {
    auto [child, parent] = moves[i];
    if (at[child].second != i) continue;
    // World transforms are read while every parent_ is still the old one; AdoptParent needs them
    // to keep objects in place.
    todo.push_back(
        {child, parent, child->GetTransform().LocalToWorld(), child->GetTransform().Rotation()});
  }
  if (todo.empty()) return;
  moving.clear();
  for (const Move& m : todo) moving.insert(m.child);
  // Detaching yields no particular order, so the owners are keyed by pointer and then appended in
  // the order of the moves.
  std::unordered_map<SceneObject*, std::unique_ptr<SceneObject>> owned;
  owned.reserve(todo.size());
  for (auto& o : DetachOwned(moving)) {
    SceneObject* raw = o.get();
    owned.emplace(raw, std::move(o));
  }
  for (const Move& m : todo) {
    auto& list = m.parent ? m.parent->children_ : roots_;
    list.push_back(std::move(owned[m.child]));
  }
  // Runs after every list is complete, because adopting may change activity and so call into
  // components, which should find each moved child in its new list.
  for (const Move& m : todo) m.child->AdoptParent(m.parent, keepWorld, m.world, m.worldRotation);
}

void Scene::Destroy(SceneObject* object) {
  if (!object || object->IsDestroyed() || object->pendingDestroy_) return;
  // Keeps the object from being queued twice. Components have no such flag: a second entry simply
  // resolves to null after the first has been carried out.
  object->pendingDestroy_ = true;
  destroyQueue_.emplace_back(object);
}

void Scene::Destroy(Component* component) {
  if (!component || component->IsDestroyed()) return;
  destroyComponentQueue_.emplace_back(component);
}

void Scene::TearDownSubtree(SceneObject* object) {
  // Every component goes through OnDisable (if live) and OnDestroy (if awoken), parents first;
  // then every reference to the subtree reads as empty.
  NoteChange();
  // The node list is taken before any callback, so all passes below cover the same objects,
  // parents before children.
  std::vector<SceneObject*> nodes;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    nodes.push_back(o);
    for (auto& child : o->children_) collect(child.get());
  };
  collect(object);
  for (SceneObject* o : nodes)
    for (auto& c : o->components_) {
      // Marked across the whole subtree before the first Refresh, so no callback meets a sibling
      // or child that does not yet count as being destroyed.
      c->destroying_ = true;
      c->StopAllCoroutines();
    }
  for (SceneObject* o : nodes)
    for (auto& c : o->components_) c->Refresh();
  for (SceneObject* o : nodes)
    for (auto& c : o->components_)
      if (c->awoken_ && !c->IsDestroyed()) {
        c->OnDestroy();
        c->StopAllCoroutines();  // OnDestroy must not leave tasks behind
      }
  // References are emptied last, so during OnDisable and OnDestroy the members of the subtree can
  // still reach each other through Refs.
  for (SceneObject* o : nodes) {
    for (auto& c : o->components_) c->InvalidateRefs();
    o->InvalidateRefs();
  }
}

void Scene::DestroyImmediate(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  TearDownSubtree(object);
  // The tree may have changed during the callbacks; detach wherever it is now.
  if (auto owned = DetachOwned(object)) ReleaseLater(std::move(owned));
}

void Scene::DestroyImmediate(const std::vector<SceneObject*>& objects) {
  std::unordered_set<SceneObject*> doomed;
  for (SceneObject* object : objects) {
    if (!object || object->IsDestroyed()) continue;  // gone already, with an earlier one's subtree too
    TearDownSubtree(object);
    doomed.insert(object);
  }
  // The tree may have changed during the callbacks; detach from wherever each is now.
  std::vector<std::vector<std::unique_ptr<SceneObject>>*> lists;
  // A list inside a doomed parent stays usable during the pass: moving the parent's owner to the
  // graveyard neither moves nor frees the parent itself.
  for (SceneObject* object : doomed) {
    auto* list = object->parent_ ? &object->parent_->children_ : &roots_;
    if (std::find(lists.begin(), lists.end(), list) == lists.end()) lists.push_back(list);
  }
  for (auto* list : lists) {
    auto kept = list->begin();
    for (auto it = list->begin(); it != list->end(); ++it) {
      if (doomed.contains(it->get())) {
        ReleaseLater(std::move(*it));
      } else {
        if (kept != it) *kept = std::move(*it);
        ++kept;
      }
    }
    list->erase(kept, list->end());
  }
}

void Scene::DestroyImmediate(Component* component) {
  if (!component || component->IsDestroyed()) return;
  NoteChange();
  // Set before Refresh, which acts on this flag and the active state; OnDestroy follows only for a
  // component that was awoken.
  component->destroying_ = true;
  component->StopAllCoroutines();
  component->Refresh();
  if (component->awoken_) component->OnDestroy();
  component->StopAllCoroutines();
  component->InvalidateRefs();
  if (SceneObject* owner = component->owner_) {
    auto& list = owner->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == component) {
        // Ownership leaves the list before the erase, so the erase drops an empty pointer and the
        // component's memory outlives this call.
        auto owned = std::move(*it);
        list.erase(it);
        ReleaseLater(std::move(owned));
        break;
      }
  }
}

void Scene::ReleaseLater(std::unique_ptr<SceneObject> object) { graveyard_.push_back(std::move(object)); }
void Scene::ReleaseLater(std::unique_ptr<Component> component) {
  componentGraveyard_.push_back(std::move(component));
}

void Scene::DontDestroyOnLoad(SceneObject* object) {
  if (!object || object->IsDestroyed()) return;
  // DestroyNonPersistent looks at the flag of roots only, so a flagged child would still go down
  // with its root.
  if (object->parent_) object->SetParent(nullptr, true);
  object->persistent_ = true;
}

void Scene::AddLive(Component* c) {
  if (c->hasUpdate_) {
    // The position is remembered so that removal needs no search; with three entries listed, the
    // new one gets index 3.
    c->updateIndex_ = static_cast<int32_t>(updaters_.size());
    updaters_.push_back(c);
  }
  if (c->hasLateUpdate_) {
    c->lateIndex_ = static_cast<int32_t>(lateUpdaters_.size());
    lateUpdaters_.push_back(c);
  }
  ++liveCount_;
}

namespace {
// Leaves a hole instead of erasing, because an update loop may be walking the list by index and a
// shift would make it skip an entry. The comparison with c guards against an index that no longer
// points at it, and -1 means not listed.
void Unlist(std::vector<Component*>& list, int32_t& index, Component* c, bool& holes) {
  if (index >= 0 && static_cast<size_t>(index) < list.size() && list[index] == c) {
    list[index] = nullptr;
    holes = true;
  }
  index = -1;
}
}  // namespace

void Scene::RemoveLive(Component* c) {
  Unlist(updaters_, c->updateIndex_, c, liveHoles_);
  Unlist(lateUpdaters_, c->lateIndex_, c, liveHoles_);
  --liveCount_;
}

void Scene::QueueStart(Component* c) {
  if (c->startQueued_) return;
  c->startQueued_ = true;
  startQueue_.emplace_back(c);
}

void Scene::RunStartsAndUpdates() {
  // Start runs before a component's first Update; components that start others' lives during
  // Start are started in the same pass.
  while (!startQueue_.empty()) {
    // Components queued by a Start land in the emptied member queue and are picked up by the next
    // round of the outer loop.
    auto queue = std::move(startQueue_);
    startQueue_.clear();
    for (auto& ref : queue) {
      Component* c = ref.Get();
      if (!c) continue;
      // Cleared before the checks, so a component skipped here for being disabled can be queued
      // again later.
      c->startQueued_ = false;
      if (c->started_) continue;
      if (!c->live_) continue;  // disabled again before its first frame: starts when re-enabled
      // Set before the call: if Start causes the component to be queued again, the next round sees
      // it as started and skips it.
      c->started_ = true;
      c->Start();
      if (!c->hasStart_) c->NoteIdleHook(Component::IDLE_START);
    }
  }
  ++iterating_;
  // The count is fixed up front, so with 10 entries a component added during the pass gets index
  // 10 and waits for the next frame. Indexes also survive the list reallocating as it grows.
  const size_t count = updaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = updaters_[i];
    if (!c || !c->started_) continue;
    c->Update();
    // The base Update clears the flag: such a component is dropped from the list for good.
    if (!c->hasUpdate_ && updaters_[i] == c) {
      c->NoteIdleHook(Component::IDLE_UPDATE);
      Unlist(updaters_, c->updateIndex_, c, liveHoles_);
    }
  }
  --iterating_;
}

void Scene::RunLateUpdates() {
  ++iterating_;
  const size_t count = lateUpdaters_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = lateUpdaters_[i];
    // A component that went live during the update phase may be listed here already without having
    // started; it is passed over until a start pass has reached it.
    if (!c || !c->started_) continue;
    c->LateUpdate();
    if (!c->hasLateUpdate_ && lateUpdaters_[i] == c) {
      c->NoteIdleHook(Component::IDLE_LATE_UPDATE);
      Unlist(lateUpdaters_, c->lateIndex_, c, liveHoles_);
    }
  }
  --iterating_;
}

void Scene::EndFrame() {
  // Deferred destruction; destroying may queue more, so loop until quiet.
  while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
    // Objects go before components, so a queued component on a destroyed object resolves to null
    // and is not torn down twice.
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : objects)
      if (SceneObject* o = ref.Get()) DestroyImmediate(o);
    auto components = std::move(destroyComponentQueue_);
    destroyComponentQueue_.clear();
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyImmediate(c);
  }
  if (!pendingLoad_.empty()) {
    // Emptied before building, so a LoadScene call made by the builder is kept for the next
    // EndFrame.
    std::string name = std::move(pendingLoad_);
    pendingLoad_.clear();
    DestroyNonPersistent();
    BuildNow(name);
  }
  // The callbacks started above have returned by now, so the memory of this frame's destroyed
  // objects can go, including those removed by the load.
  graveyard_.clear();
  componentGraveyard_.clear();
  // Indexes must not shift under a running update loop, so holes stay while iterating_ is above
  // zero.
  if (liveHoles_ && iterating_ == 0) {
    auto compact = [](std::vector<Component*>& list, int32_t Component::*index) {
      size_t out = 0;
      for (Component* c : list)
        if (c) {
          // [A, null, B] becomes [A, B], with B's stored index changed from 2 to 1; a stale index
          // would make Unlist miss it later. Writing never overtakes reading.
          c->*index = static_cast<int32_t>(out);
          list[out++] = c;
        }
      list.resize(out);
    };
    compact(updaters_, &Component::updateIndex_);
    compact(lateUpdaters_, &Component::lateIndex_);
    liveHoles_ = false;
  }
}

void Scene::RegisterBuilder(std::string name, std::function<void(Scene&)> builder) {
  for (auto& [n, b] : builders_)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  builders_.emplace_back(std::move(name), std::move(builder));
}

// The last call in a frame wins. An empty name means no load is pending, so passing one cancels an
// earlier request.
void Scene::LoadScene(std::string_view name) { pendingLoad_ = std::string(name); }

void Scene::BuildNow(std::string_view name) {
  for (auto& [n, builder] : builders_) {
    if (n == name) {
      name_ = n;
      // Lives until the return below, so the awakening callbacks run only once the builder has
      // finished.
      CreationBatch batch(*this);
      builder(*this);
      return;
    }
  }
  LogError("Scene '", name, "' is not registered");
}

void Scene::DestroyNonPersistent() {
  // Collected first because destroying erases from roots_. If one teardown destroys another listed
  // root, its memory remains until the frame ends and the second call returns early.
  std::vector<SceneObject*> doomed;
  for (auto& root : roots_)
    if (!root->persistent_) doomed.push_back(root.get());
  for (SceneObject* o : doomed) DestroyImmediate(o);
}

// Tests only awoken_, so components on inactive objects are included. Those awoken while a
// notification runs are not in the list and miss it.
std::vector<Ref<Component>> Scene::AwokenComponents() const {
  std::vector<Ref<Component>> all;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    for (auto& c : o->components_)
      if (c->awoken_) all.emplace_back(c.get());
    for (auto& child : o->children_) collect(child.get());
  };
  for (auto& root : roots_) collect(root.get());
  return all;
}

void Scene::NotifyApplicationQuit() {
  for (auto& ref : AwokenComponents())
    if (Component* c = ref.Get()) c->OnApplicationQuit();
}

void Scene::NotifyApplicationFocus(bool hasFocus) {
  for (auto& ref : AwokenComponents())
    if (Component* c = ref.Get()) c->OnApplicationFocus(hasFocus);
}

// Takes the last root afresh on each round, since teardown callbacks may add or remove roots.
// Queues and graveyards are emptied only after all callbacks have had their chance to fill them.
void Scene::Clear() {
  while (!roots_.empty()) DestroyImmediate(roots_.back().get());
  destroyQueue_.clear();
  destroyComponentQueue_.clear();
  startQueue_.clear();
  graveyard_.clear();
  componentGraveyard_.clear();
  tasks_.Clear();
  updaters_.clear();
  lateUpdaters_.clear();
  liveCount_ = 0;
}

// Builds the full list and takes its first entry, which is the first match in depth-first order.
SceneObject* Scene::FindWithTag(std::string_view tag) const {
  auto all = FindObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  std::function<void(SceneObject*)> walk = [&](SceneObject* o) {
    // An inactive object ends the walk for its whole subtree, as nothing below it can be active in
    // the hierarchy.
    if (!o->activeInHierarchy_) return;
    if (o->CompareTag(tag)) out.push_back(o);
    for (auto& child : o->children_) walk(child.get());
  };
  for (auto& root : roots_) walk(root.get());
  return out;
}

SceneObject* Scene::FindObject(std::string_view name) const {
  SceneObject* found = nullptr;
  // Returning true unwinds the recursion at once, so the first match in depth-first order ends the
  // search.
  std::function<bool(SceneObject*)> walk = [&](SceneObject* o) {
    if (!o->activeInHierarchy_) return false;
    if (o->Name() == name) {
      found = o;
      return true;
    }
    for (auto& child : o->children_)
      if (walk(child.get())) return true;
    return false;
  };
  for (auto& root : roots_)
    if (walk(root.get())) break;
  return found;
}

}  // namespace engine
