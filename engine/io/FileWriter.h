// FileWriter: whole-file writes through the atomic path (engine/io/Files), either on the
// caller's thread or on one worker thread of its own, so that a large save does not stall a
// frame. Per path the latest queued write wins; a write of a path never overlaps another write
// of the same path; Wait drains everything. Does not retry failed writes or report them to the
// player: callers take the outcomes with TakeFinished on their own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Result.h"
#include "engine/base/Service.h"

namespace engine {

class Engine;

class FileWriter : public Service {
 public:
  // Makes the text to write; runs on the worker (it must only read what it captured).
  using Render = std::function<std::string()>;

  struct Finished {
    std::string path;
    uint64_t ticket = 0;
    Result<void> result;
  };

  FileWriter() = default;
  explicit FileWriter(Engine& /*engine*/) {}
  ~FileWriter() override;  // waits for queued writes
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  // Queues a write of `path` for the worker and returns its ticket. A queued write of the same
  // path that has not started yet is dropped (never reported): the newer one carries its content.
  uint64_t Queue(const std::string& path, Render render);
  // Writes `text` now on this thread. A queued write of the same path is dropped (this one is
  // newer), and one that the worker has already started is waited for, so the file ends up with
  // this text.
  Result<void> WriteNow(const std::string& path, const std::string& text);
  // Forgets a queued write of `path` and waits for one the worker has started, so that a file
  // about to be deleted is not written again behind the caller's back.
  void Discard(const std::string& path);
  // Until nothing is queued or being written.
  void Wait();
  [[nodiscard]] bool Idle() const;
  // Outcomes of queued writes since the last call, in the order they finished.
  [[nodiscard]] std::vector<Finished> TakeFinished();

 private:
  struct Job {
    std::string path;
    uint64_t ticket;
    Render render;
  };
  void Work();
  void DropQueuedLocked(const std::string& path);
  [[nodiscard]] bool HeldLocked(const std::string& path) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::string writing_;            // the path the worker writes now, empty when none
  std::vector<std::string> held_;  // paths being written by WriteNow
  bool busy_ = false;
  bool stopping_ = false;
  uint64_t nextTicket_ = 1;
  std::vector<Finished> finished_;
  std::thread worker_;  // started with the first queued write
};

}  // namespace engine
