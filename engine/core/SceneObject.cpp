/*
 * Keeps one node of the object tree consistent: its tag, its place among siblings, its parent and
 * its activity. A child list owns its children, while parent_ is a plain pointer back, and the two
 * are changed together when a node moves. Activity flows downwards: a change of the own flag or of
 * the parent leads to RefreshActive, which updates components first and then children. Reparenting
 * records the world transform, moves ownership between lists and then lets AdoptParent set the
 * pointer and the local transform.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cassert>

#include "engine/base/Log.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

// Tags are interned: objects store a small index.
std::vector<std::string>& TagTable() {
  thread_local std::vector<std::string> table{"Untagged"};  // objects never cross threads
  return table;
}

// Entries are never removed or reordered, so an index stays valid; 0 is "Untagged" and the first
// new tag gets 1.
uint16_t InternTag(std::string_view tag) {
  auto& table = TagTable();
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == tag) return static_cast<uint16_t>(i);
  table.emplace_back(tag);
  return static_cast<uint16_t>(table.size() - 1);
}

}  // namespace

SceneObject::SceneObject(Scene* scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(this) {
  ++scene_->objectCount_;
}

SceneObject::~SceneObject() {
  // Children and components go first, while this object is still readable.
  children_.clear();
  components_.clear();
  --scene_->objectCount_;
}

const std::string& SceneObject::Tag() const { return TagTable()[tag_]; }
void SceneObject::SetTag(std::string_view tag) { tag_ = InternTag(tag); }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active || IsDestroyed()) return;
  activeSelf_ = active;
  scene_->NoteChange();
  RefreshActive();
}

void SceneObject::RefreshActive() {
  const bool shouldBe = activeSelf_ && (!parent_ || parent_->activeInHierarchy_) && !IsDestroyed();
  // The children depend on this result alone, so an unchanged one ends the walk. Switching on an
  // object under an inactive parent stays false and triggers nothing.
  if (shouldBe == activeInHierarchy_) return;
  // Stored before the refresh, because components and children read it to work out their own
  // state.
  activeInHierarchy_ = shouldBe;
  RefreshComponents();
  // Indexes, not iterators: callbacks may reorder or add children.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive();
}

void SceneObject::RefreshComponents() {
  if (!activeInHierarchy_) {
    // Tasks end with the object's activity, not with the component's enabled flag.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->StopAllCoroutines();
  }
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->Refresh();
}

void SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  assert(!IsDestroyed() && "AddComponent on a destroyed object");
  // The owner must be set before Refresh can run callbacks that use it.
  component->owner_ = this;
  scene_->NoteChange();
  Component* raw = component.get();
  components_.push_back(std::move(component));
  if (scene_->batchDepth_ > 0) {
    if (!inCreationBatch_) scene_->batchCreated_.emplace_back(this);  // walked when the batch ends
  } else {
    raw->Refresh();
  }
}

SceneObject* SceneObject::GetChild(size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

int SceneObject::SiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : scene_->roots_;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void SceneObject::SetSiblingIndex(int index) {
  auto& list = parent_ ? parent_->children_ : scene_->roots_;
  const int current = SiblingIndex();
  if (current < 0) return;
  const int last = static_cast<int>(list.size()) - 1;
  // Negative or too large means last: among 4 siblings, both -1 and 9 give 3.
  const int target = (index < 0 || index > last) ? last : index;
  if (target == current) return;
  scene_->NoteChange();
  auto owned = std::move(list[current]);
  list.erase(list.begin() + current);
  // The target counts positions after the removal: moving a to 2 in [a, b, c, d] leaves [b, c, d]
  // and then gives [b, c, a, d].
  list.insert(list.begin() + target, std::move(owned));
}

void SceneObject::SetParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_ || IsDestroyed()) return;
  if (parent && (parent == this || parent->IsChildOf(this))) {
    LogError("SetParent: '", name_, "' cannot become a child of its own descendant");
    return;
  }
  // Read before the move, while the transform still resolves through the old parent.
  const glm::mat4 world = transform_.LocalToWorld();
  const glm::quat worldRotation = transform_.Rotation();
  // DetachOwned finds the list through parent_, so parent_ must stay unchanged until AdoptParent.
  auto owned = scene_->DetachOwned(this);
  if (parent)
    parent->children_.push_back(std::move(owned));
  else
    scene_->roots_.push_back(std::move(owned));
  AdoptParent(parent, keepWorld, world, worldRotation);
}

void SceneObject::AdoptParent(SceneObject* parent, bool keepWorld, const glm::mat4& world,
                              const glm::quat& worldRotation) {
  parent_ = parent;
  if (keepWorld) {
    const glm::mat4 parentWorld = parent ? parent->transform_.LocalToWorld() : glm::mat4(1.0f);
    // For an unrotated, unscaled parent at x = 10 and a child at world x = 12, the local x becomes
    // 2.
    const glm::mat4 local = glm::inverse(parentWorld) * world;
    transform_.localPosition_ = glm::vec3(local[3]);
    const glm::quat parentRotation = parent ? parent->transform_.Rotation() : glm::quat(1, 0, 0, 0);
    transform_.localRotation_ = glm::normalize(glm::inverse(parentRotation) * worldRotation);
    const glm::vec3 parentScale = parent ? parent->transform_.LossyScale() : glm::vec3(1.0f);
    // The length of each of the first three columns is the world scale on that axis; 6 under a
    // parent scale of 3 gives a local 2.
    const glm::vec3 worldScale{glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                               glm::length(glm::vec3(world[2]))};
    transform_.localScale_ = worldScale / parentScale;
  }
  transform_.MarkDirty();
  // The new parent may be active where the old one was not, or the reverse.
  RefreshActive();
}

// Follows one name per level, inactive children included, and takes the first match without going
// back: if only the second of two children named "a" has a "b", then "a/b" gives null. An empty
// path gives null too.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty() && node) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto& child : node->children_)
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    node = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(node == this ? nullptr : node);
}

// An object does not count as its own child, so SetParent tests that case separately.
bool SceneObject::IsChildOf(const SceneObject* ancestor) const {
  for (const SceneObject* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

SceneObject* SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return o;
}

}  // namespace engine
