#include "engine/core/Component.h"

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Scene& Component::GetScene() const { return owner_->GetScene(); }
Engine& Component::GetEngine() const { return owner_->GetScene().GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) owner_->GetScene().NoteChange();
  if (owner_ && !owner_->GetScene().InCreationBatch()) Refresh();
}

void Component::Refresh() {
  if (IsDestroyed() || !owner_) return;
  Scene& scene = owner_->GetScene();
  // Awake once, when the object is first active in the hierarchy, whatever the enabled flag.
  if (!awoken_ && owner_->activeInHierarchy_ && !destroying_) {
    awoken_ = true;
    Awake();
    if (IsDestroyed() || destroying_) return;
  }
  const bool want = awoken_ && enabled_ && owner_->activeInHierarchy_ && !destroying_;
  if (want && !live_) {
    live_ = true;
    scene.AddLive(this);
    if (!started_) scene.QueueStart(this);
    OnEnable();
  } else if (!want && live_) {
    live_ = false;
    scene.RemoveLive(this);
    OnDisable();
  }
}

void Component::WantTransformChanges() {
  if (owner_) owner_->notifiesTransform_ = true;
}

TaskHandle Component::StartCoroutine(Task task) {
  if (!owner_ || IsDestroyed() || destroying_ || !owner_->activeInHierarchy_) {
    LogWarning("Task not started: '", owner_ ? owner_->Name() : std::string("?"),
               "' is inactive or destroyed");
    return {};
  }
  return owner_->GetScene().Tasks().Start(this, std::move(task));
}

void Component::StopCoroutine(TaskHandle& handle) {
  if (owner_) owner_->GetScene().Tasks().Stop(handle);
  handle.Reset();
}

void Component::StopAllCoroutines() {
  if (taskCount_ > 0 && owner_) owner_->GetScene().Tasks().StopAll(this);
}

}  // namespace engine
