/*
 * Drives coroutines from the frame loop: each started task gets a heap record in slots_, found by
 * id, while order_ lists ids by start. Start runs the body at once up to its first wait, and
 * Resume then arms that wait with the current frame and time. Later the two phase methods poll
 * Ready and resume what is due. Finish destroys an ended frame and wakes the task that awaited it.
 * Its id becomes reusable only in Compact, after order_ has dropped it.
 */
#include "engine/core/TaskScheduler.h"

#include <exception>

#include "engine/base/Log.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
// Accumulated float steps drift; a wait that is due within this margin counts as due.
constexpr double kTimeEpsilon = 1e-5;
}  // namespace

// Returning normally lets the coroutine reach its final suspend point, so Finish sees a completed
// task and a waiting parent goes on as after a normal end.
void Task::promise_type::unhandled_exception() {
  try {
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    LogError("Task ended by an exception: ", e.what());
  } catch (...) {
    LogError("Task ended by an unknown exception");
  }
}

// A handle holds no scheduler pointer, so it is checked against the current engine's scene; with
// no current engine it reads as not running.
bool TaskHandle::Running() const {
  if (id_ == 0) return false;
  TaskScheduler* scheduler = TaskScheduler::Current();
  return scheduler && scheduler->Running(*this);
}

TaskScheduler* TaskScheduler::Current() {
  return Engine::HasCurrent() ? &Engine::Current().GetScene().Tasks() : nullptr;
}

TaskScheduler::~TaskScheduler() { Clear(); }

TaskRecord* TaskScheduler::FindById(uint32_t id) const {
  return id < slots_.size() ? slots_[id].get() : nullptr;
}

// The generation tells apart tasks that used the same id: a handle (3, 7) finds nothing once slot
// 3 holds generation 12.
TaskRecord* TaskScheduler::Find(uint32_t id, uint32_t generation) const {
  TaskRecord* r = FindById(id);
  return (r && r->generation == generation) ? r : nullptr;
}

bool TaskScheduler::Running(TaskHandle handle) const {
  TaskRecord* r = Find(handle.Id(), handle.Generation());
  return r && !r->stopped;
}

// Takes over the coroutine frame; an empty task gives an empty handle. The first stretch of the
// body runs before this returns, so the returned handle may already read as not running.
TaskHandle TaskScheduler::Start(Component* owner, Task task) {
  Task::Handle h = task.Release();
  if (!h) return {};
  thread_local uint32_t generationCounter = 0;
  uint32_t id;
  if (!freeIds_.empty()) {
    id = freeIds_.back();
    freeIds_.pop_back();
  } else {
    if (slots_.empty()) slots_.emplace_back();  // id 0 stays empty
    id = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  auto record = std::make_unique<TaskRecord>();
  record->handle = h;
  record->owner = owner;
  record->id = id;
  // Zero is skipped when the counter wraps: the first increment gives 0, the second gives 1.
  record->generation = ++generationCounter == 0 ? ++generationCounter : generationCounter;
  TaskRecord* r = record.get();
  slots_[id] = std::move(record);
  order_.push_back(id);
  ++owner->taskCount_;
  const TaskHandle handle(id, r->generation);
  Resume(r);
  return handle;
}

// Seconds count from the start of the current frame: at time 2.0 a wait of 0.5 is due at 2.5.
void TaskScheduler::Arm(TaskRecord* r) {
  const Time& time = engine_->time;
  r->armedFrame = time.frameCount;
  r->armedAtEndOfFrame = inEndOfFrame_;
  const auto& wait = r->handle.promise().wait;
  r->kind = wait.kind;
  if (wait.kind == WaitKind::Seconds) r->resumeAt = time.time + static_cast<double>(wait.seconds);
}

void TaskScheduler::Resume(TaskRecord* r) {
  const uint32_t id = r->id;
  const uint32_t generation = r->generation;
  r->running = true;
  ++resuming_;
  r->handle.resume();
  --resuming_;
  r = Find(id, generation);
  if (!r) return;
  r->running = false;
  // A task stopped from within its own body was only flagged; now that it is suspended its frame
  // can be destroyed.
  if (r->stopped || r->handle.done()) {
    Finish(r);
    return;
  }
  auto& promise = r->handle.promise();
  Arm(r);
  if (promise.pendingChild) {
    Task child(std::exchange(promise.pendingChild, {}));
    const TaskHandle childHandle = Start(r->owner, std::move(child));
    // The child may have ended at once: then the caller goes on now.
    TaskRecord* parent = Find(id, generation);
    if (!parent) return;
    // A child still alive is linked both ways: parentId lets Finish wake the parent, and wait.task
    // lets Ready poll the child. A child that ended inside Start had no parentId yet, so Finish
    // could not wake anyone and the parent is resumed here.
    if (TaskRecord* c = Find(childHandle.Id(), childHandle.Generation())) {
      c->parentId = id;
      parent->handle.promise().wait.task = childHandle;
    } else {
      Resume(parent);
    }
  }
}

bool TaskScheduler::Ready(TaskRecord* r, bool endOfFrame) const {
  const Time& time = engine_->time;
  switch (r->kind) {
    case WaitKind::EndOfFrame:
      // Armed earlier in frame 10, the wait ends at the end of frame 10; armed during that
      // end-of-frame phase, it lasts until frame 11.
      return endOfFrame && (time.frameCount > r->armedFrame || !r->armedAtEndOfFrame);
    case WaitKind::NextFrame:
    case WaitKind::None:
      return !endOfFrame && time.frameCount > r->armedFrame;
    case WaitKind::Seconds:
      return !endOfFrame && time.frameCount > r->armedFrame &&
             time.time + kTimeEpsilon >= r->resumeAt;
    case WaitKind::Condition: {
      if (endOfFrame || time.frameCount <= r->armedFrame) return false;
      const auto& wait = r->handle.promise().wait;
      // An empty condition is never ready, so such a task waits until it is stopped.
      return wait.condition && wait.condition() == wait.conditionWanted;
    }
    case WaitKind::Task:
      // No frame check here: an empty handle or an ended task makes the wait due in the next frame
      // phase that reaches it.
      return !endOfFrame && !Running(r->handle.promise().wait.task);
  }
  return false;
}

// Everything needed is copied first, because resetting the slot frees the record. The slot is
// emptied before the frame is destroyed, so destructors of the coroutine's locals already see the
// task as gone. Only a completed child wakes its parent here; after a stopped child, the parent
// becomes ready through Ready instead.
void TaskScheduler::Finish(TaskRecord* r) {
  const bool completed = !r->stopped && r->handle.done();
  const uint32_t parentId = r->parentId;
  if (r->owner && r->owner->taskCount_ > 0) --r->owner->taskCount_;
  Task::Handle h = r->handle;
  const uint32_t id = r->id;
  slots_[id].reset();
  retiredIds_.push_back(id);  // reused only after order_ has forgotten it
  holes_ = true;
  h.destroy();
  if (completed && parentId) {
    TaskRecord* parent = FindById(parentId);
    if (parent && !parent->running && !parent->stopped &&
        parent->handle.promise().wait.kind == WaitKind::Task)
      Resume(parent);
  }
}

// The flag is set before the children are stopped, so a repeated call for the same task returns
// early. The recursion reaches grandchildren as well.
void TaskScheduler::Stop(TaskHandle handle) {
  TaskRecord* r = Find(handle.Id(), handle.Generation());
  if (!r || r->stopped) return;
  const uint32_t id = r->id;
  r->stopped = true;
  // Nested children belong to the task that awaits them.
  for (size_t i = 1; i < slots_.size(); ++i)
    if (slots_[i] && slots_[i]->parentId == id) Stop(TaskHandle(slots_[i]->id, slots_[i]->generation));
  r = Find(handle.Id(), handle.Generation());
  if (r && !r->running) Finish(r);  // a running task is finished when it next suspends
}

// Slots are read afresh at each step, since stopping one task can also empty the slots of its
// nested children.
void TaskScheduler::StopAll(Component* owner) {
  for (size_t i = 1; i < slots_.size(); ++i) {
    TaskRecord* r = slots_[i].get();
    if (r && r->owner == owner && !r->stopped) Stop(TaskHandle(r->id, r->generation));
  }
}

void TaskScheduler::ResumeFramePhase() {
  // The count is fixed up front: with five entries, a task started during the loop becomes the
  // sixth and is not visited. Ended tasks leave ids whose slots are empty, which the null check
  // skips.
  const size_t count = order_.size();
  for (size_t i = 0; i < count; ++i) {
    TaskRecord* r = FindById(order_[i]);
    if (r && !r->running && !r->stopped && Ready(r, false)) Resume(r);
  }
  Compact();
}

void TaskScheduler::ResumeEndOfFrame() {
  inEndOfFrame_ = true;
  const size_t count = order_.size();
  for (size_t i = 0; i < count; ++i) {
    TaskRecord* r = FindById(order_[i]);
    if (r && !r->running && !r->stopped && Ready(r, true)) Resume(r);
  }
  inEndOfFrame_ = false;
  Compact();
}

// Does nothing while a task body is running, as a phase loop may be indexing order_. Ids are freed
// after the erase; otherwise a reused id could be listed twice. Until then Count() includes ended
// tasks.
void TaskScheduler::Compact() {
  if (!holes_ || resuming_ > 0) return;
  std::erase_if(order_, [this](uint32_t id) { return !slots_[id]; });
  freeIds_.insert(freeIds_.end(), retiredIds_.begin(), retiredIds_.end());
  retiredIds_.clear();
  holes_ = false;
}

// Destroys frames without waking parents. Owners must still be alive, since their task counts are
// lowered. The empty slot 0 goes too, and Start recreates it.
void TaskScheduler::Clear() {
  for (size_t i = 1; i < slots_.size(); ++i) {
    if (!slots_[i]) continue;
    if (slots_[i]->owner && slots_[i]->owner->taskCount_ > 0) --slots_[i]->owner->taskCount_;
    slots_[i]->handle.destroy();
    slots_[i].reset();
  }
  slots_.clear();
  freeIds_.clear();
  retiredIds_.clear();
  order_.clear();
  holes_ = false;
}

}  // namespace engine
