// Frame tasks: C++20 coroutines that a component starts and the scene resumes between frames.
// A task waits for the next frame, a number of seconds of game time, the end of the frame, a
// condition, or another task. Does not run on other threads; never resumes a stopped task.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/Coroutine.h"

namespace engine {

class Component;
class TaskScheduler;
struct TaskRecord;

enum class WaitKind { None, NextFrame, Seconds, EndOfFrame, Condition, Task };

// co_await NextFrame{}: resume after the Updates of the next frame.
struct NextFrame {};
// co_await WaitForSeconds{s}: resume on the first frame at which s seconds of game time have
// passed; never sooner than the next frame.
struct WaitForSeconds {
  float seconds;
};
// co_await EndOfFrame{}: resume after this frame has been drawn.
struct EndOfFrame {};
namespace detail {
// The condition of a WaitUntil/WaitWhile. GCC 12 destroys the temporaries of a co_await operand
// twice, so this holder's destructor is idempotent, and a temporary callable whose own
// destructor does something (captures a string, a shared pointer, ...) is refused at compile
// time: name the lambda first (`auto ready = [...]{...}; co_await WaitUntil{ready};`).
class TaskCondition {
 public:
  template <class F>
  explicit TaskCondition(F&& fn) : fn_(new std::function<bool()>(std::forward<F>(fn))) {
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_destructible_v<std::decay_t<F>>,
                  "a temporary condition with captures that need destroying: name it before co_await");
  }
  TaskCondition(TaskCondition&& other) noexcept : fn_(std::exchange(other.fn_, nullptr)) {}
  TaskCondition(const TaskCondition&) = delete;
  TaskCondition& operator=(const TaskCondition&) = delete;
  TaskCondition& operator=(TaskCondition&&) = delete;
  ~TaskCondition() { delete std::exchange(fn_, nullptr); }
  std::function<bool()> Take() { return fn_ ? std::move(*fn_) : std::function<bool()>{}; }

 private:
  std::function<bool()>* fn_;
};
}  // namespace detail

// co_await WaitUntil{fn}: resume on the first later frame at which fn() is true.
struct WaitUntil {
  template <class F>
  explicit WaitUntil(F&& fn) : condition(std::forward<F>(fn)) {}
  detail::TaskCondition condition;
};
// co_await WaitWhile{fn}: resume on the first later frame at which fn() is false.
struct WaitWhile {
  template <class F>
  explicit WaitWhile(F&& fn) : condition(std::forward<F>(fn)) {}
  detail::TaskCondition condition;
};

// A handle to a running task; reads as not running once the task ended or was stopped.
class TaskHandle {
 public:
  TaskHandle() = default;
  TaskHandle(uint32_t id, uint32_t generation) : id_(id), generation_(generation) {}
  [[nodiscard]] bool Running() const;
  explicit operator bool() const { return Running(); }
  void Reset() { id_ = generation_ = 0; }
  [[nodiscard]] uint32_t Id() const { return id_; }
  [[nodiscard]] uint32_t Generation() const { return generation_; }

 private:
  uint32_t id_ = 0;
  uint32_t generation_ = 0;
};

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitRequest {
    WaitKind kind = WaitKind::None;
    float seconds = 0;
    std::function<bool()> condition;
    bool conditionWanted = true;  // WaitUntil waits for true, WaitWhile for false
    TaskHandle task;
  };

  // A nested task: `co_await OtherTask()` starts it on the same component and resumes the
  // caller as soon as it ends.
  struct promise_type {
    WaitRequest wait;
    Handle pendingChild{};

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    std::suspend_always Arm(WaitKind kind, float seconds = 0, std::function<bool()> condition = {},
                            bool wanted = true, TaskHandle task = {}) {
      wait.kind = kind;
      wait.seconds = seconds;
      wait.condition = std::move(condition);
      wait.conditionWanted = wanted;
      wait.task = task;
      return {};
    }
    std::suspend_always await_transform(NextFrame) { return Arm(WaitKind::NextFrame); }
    std::suspend_always await_transform(WaitForSeconds w) { return Arm(WaitKind::Seconds, w.seconds); }
    std::suspend_always await_transform(EndOfFrame) { return Arm(WaitKind::EndOfFrame); }
    std::suspend_always await_transform(WaitUntil&& w) {
      return Arm(WaitKind::Condition, 0, w.condition.Take(), true);
    }
    std::suspend_always await_transform(WaitWhile&& w) {
      return Arm(WaitKind::Condition, 0, w.condition.Take(), false);
    }
    std::suspend_always await_transform(TaskHandle h) { return Arm(WaitKind::Task, 0, {}, true, h); }
    std::suspend_always await_transform(Task&& child) {
      pendingChild = child.Release();
      return Arm(WaitKind::Task);
    }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { Reset(); }

  [[nodiscard]] bool Valid() const { return static_cast<bool>(handle_); }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

}  // namespace engine
