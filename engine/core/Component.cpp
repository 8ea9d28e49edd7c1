/*
 * Component flags are turned into lifecycle calls here, with Refresh as the single place that
 * compares the wanted state with the current one and runs Awake, OnEnable or OnDisable. Start is
 * only queued with the scene. A per-thread table, indexed by type slot, remembers which hooks a
 * type leaves idle, so that later components of the type can skip them.
 */
#include "engine/core/Component.h"

#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

Component::~Component() = default;

namespace {
std::atomic<uint32_t> g_typeSlots{0};
thread_local std::vector<uint8_t> t_idleHooks;
}  // namespace

uint16_t Component::NewTypeSlot() {
  // Past the last slot a type stays unknown rather than share another type's bits.
  const uint32_t slot = g_typeSlots.fetch_add(1) + 1;
  // Slots start at 1 because 0 means unknown; the 65536th type no longer fits and gets 0.
  return slot <= UINT16_MAX ? static_cast<uint16_t>(slot) : 0;
}

uint8_t Component::IdleHooks() const {
  return typeSlot_ != 0 && typeSlot_ < t_idleHooks.size() ? t_idleHooks[typeSlot_] : 0;
}

void Component::NoteIdleHook(uint8_t hook) const {
  if (typeSlot_ == 0) return;
  // The table grows only as far as needed: slot 7 makes it 8 entries long, and IdleHooks reads a
  // slot beyond the end as nothing idle.
  if (t_idleHooks.size() <= typeSlot_) t_idleHooks.resize(static_cast<size_t>(typeSlot_) + 1, 0);
  t_idleHooks[typeSlot_] = static_cast<uint8_t>(t_idleHooks[typeSlot_] | hook);
}

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Scene& Component::GetScene() const { return owner_->GetScene(); }
Engine& Component::GetEngine() const { return owner_->GetScene().GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->GetScene().NoteChange();
  // Inside a creation batch only the flag changes; the lifecycle calls are not made from here.
  if (owner_ && !owner_->GetScene().InCreationBatch()) Refresh();
}

void Component::Refresh() {
  if (IsDestroyed() || !owner_) return;
  Scene& scene = owner_->GetScene();
  // Awake once, when the object is first active in the hierarchy, whatever the enabled flag.
  if (!awoken_ && owner_->activeInHierarchy_ && !destroying_) {
    // Set before the call, so that a SetEnabled inside Awake, which re-enters Refresh, does not
    // run Awake again.
    awoken_ = true;
    Awake();
    if (IsDestroyed() || destroying_) return;
  }
  // Computed after Awake, so a change of the enabled flag made there counts. With destroying_ set
  // this is false, which sends a live component to OnDisable.
  const bool want = awoken_ && enabled_ && owner_->activeInHierarchy_ && !destroying_;
  if (want && !live_) {
    live_ = true;
    const uint8_t idle = IdleHooks();
    if (idle & IDLE_UPDATE) hasUpdate_ = false;
    if (idle & IDLE_LATE_UPDATE) hasLateUpdate_ = false;
    scene.AddLive(this);
    // Nothing to run first: started as its first Start would leave it.
    if (!started_ && (idle & IDLE_START)) started_ = true;
    if (!started_) scene.QueueStart(this);
    OnEnable();
  } else if (!want && live_) {
    // Cleared before OnDisable, so a nested Refresh does not disable twice.
    live_ = false;
    scene.RemoveLive(this);
    OnDisable();
  }
}

void Component::WantTransformChanges() {
  if (owner_) owner_->notifiesTransform_ = true;
}

TaskHandle Component::StartCoroutine(Task task) {
  // The enabled flag is not tested: a disabled component on an active object may still start
  // tasks.
  if (!owner_ || IsDestroyed() || destroying_ || !owner_->activeInHierarchy_) {
    LogWarning("Task not started: '", owner_ ? owner_->Name() : std::string("?"),
               "' is inactive or destroyed");
    return {};
  }
  return owner_->GetScene().Tasks().Start(this, std::move(task));
}

void Component::StopCoroutine(TaskHandle& handle) {
  if (owner_) owner_->GetScene().Tasks().Stop(handle);
  // The caller's handle is emptied even when there is no owner to stop the task through.
  handle.Reset();
}

void Component::StopAllCoroutines() {
  if (taskCount_ > 0 && owner_) owner_->GetScene().Tasks().StopAll(this);
}

}  // namespace engine
