// TaskScheduler: keeps the frame tasks of one scene and resumes them in the frame phases.
// Tasks resume in the order they were started; a task started or re-armed during a phase does
// not resume again in that phase.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Task.h"

namespace engine {

class Component;
class Engine;

struct TaskRecord {
  Task::Handle handle;
  Component* owner = nullptr;
  uint32_t id = 0;
  uint32_t generation = 0;
  WaitKind kind = WaitKind::None;  // copy of the promise's wait, read without touching the frame
  int64_t armedFrame = 0;  // frame during which the current wait began
  bool armedAtEndOfFrame = false;
  double resumeAt = 0;
  uint32_t parentId = 0;  // a task waiting for this one to end
  bool running = false;
  bool stopped = false;
};

class TaskScheduler {
 public:
  explicit TaskScheduler(Engine* engine) : engine_(engine) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  TaskHandle Start(Component* owner, Task task);
  void Stop(TaskHandle handle);
  void StopAll(Component* owner);
  [[nodiscard]] bool Running(TaskHandle handle) const;
  [[nodiscard]] size_t Count() const { return order_.size(); }

  void ResumeFramePhase();     // next frame, seconds, conditions
  void ResumeEndOfFrame();     // end of frame
  void Clear();

  // The scheduler of the current engine (TaskHandle::Running asks it).
  static TaskScheduler* Current();

 private:
  TaskRecord* Find(uint32_t id, uint32_t generation) const;
  TaskRecord* FindById(uint32_t id) const;
  // Runs a record until it waits or ends; handles nested starts and wakes waiting parents.
  void Resume(TaskRecord* record);
  void Arm(TaskRecord* record);
  [[nodiscard]] bool Ready(TaskRecord* record, bool endOfFrame) const;
  void Finish(TaskRecord* record);
  void Compact();

  Engine* engine_;
  std::vector<std::unique_ptr<TaskRecord>> slots_;  // index = id
  std::vector<uint32_t> freeIds_;
  std::vector<uint32_t> retiredIds_;
  std::vector<uint32_t> order_;  // ids in start order
  bool holes_ = false;
  bool inEndOfFrame_ = false;
  int resuming_ = 0;
};

}  // namespace engine
