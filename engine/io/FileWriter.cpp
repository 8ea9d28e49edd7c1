/*
 * Runs queued writes on a worker thread and keeps them apart from writes made on the caller's
 * thread. One mutex guards the shared state and one condition variable serves all the waits.
 * Rendering and writing happen with the mutex released; meanwhile writing_ names the worker's path
 * and held_ those of WriteNow, and each side keeps off the other's. Outcomes of queued writes
 * gather in finished_ until TakeFinished.
 */
#include "engine/io/FileWriter.h"

#include <algorithm>
#include <exception>

#include "engine/io/Files.h"

namespace engine {

FileWriter::~FileWriter() {
  {
    std::unique_lock lock(mutex_);
    // The queue must drain before stopping_ is set: Work leaves once it is stopping and finds no
    // job it may start, even if one for a held path is still queued.
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
    stopping_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void FileWriter::DropQueuedLocked(const std::string& path) {
  queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [&](const Job& j) { return j.path == path; }),
               queue_.end());
}

uint64_t FileWriter::Queue(const std::string& path, Render render) {
  uint64_t ticket = 0;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // The browser build has no threads: the write happens here, and is finished when asked.
  {
    std::lock_guard lock(mutex_);
    ticket = nextTicket_++;
    DropQueuedLocked(path);
  }
  Result<void> result;
  try {
    result = files::WriteText(path, render());
  } catch (const std::exception& e) {
    result = MakeError("cannot write '" + path + "': " + e.what());
  }
  std::lock_guard lock(mutex_);
  finished_.push_back({path, ticket, std::move(result)});
  return ticket;
#else
  {
    std::lock_guard lock(mutex_);
    ticket = nextTicket_++;
    DropQueuedLocked(path);
    queue_.push_back({path, ticket, std::move(render)});
    // Work begins by taking the same mutex, so a new worker cannot look at the queue before this
    // block ends.
    if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
  }
  changed_.notify_all();
  return ticket;
#endif
}

Result<void> FileWriter::WriteNow(const std::string& path, const std::string& text) {
  {
    std::unique_lock lock(mutex_);
    DropQueuedLocked(path);
    // Both tests are needed: writing_ covers the worker, held_ a WriteNow of the same path on
    // another thread.
    changed_.wait(lock, [&] { return writing_ != path && !HeldLocked(path); });
    // Held while we write, so that the worker does not start a write of it under us.
    held_.push_back(path);
  }
  Result<void> result = files::WriteText(path, text);
  {
    std::lock_guard lock(mutex_);
    held_.erase(std::find(held_.begin(), held_.end(), path));
  }
  // Wakes a worker that passed over a job for this path, and any WriteNow waiting for it.
  changed_.notify_all();
  return result;
}

void FileWriter::Discard(const std::string& path) {
  std::unique_lock lock(mutex_);
  DropQueuedLocked(path);
  changed_.wait(lock, [&] { return writing_ != path; });
}

bool FileWriter::HeldLocked(const std::string& path) const {
  return std::find(held_.begin(), held_.end(), path) != held_.end();
}

void FileWriter::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

bool FileWriter::Idle() const {
  std::lock_guard lock(mutex_);
  return queue_.empty() && !busy_;
}

std::vector<FileWriter::Finished> FileWriter::TakeFinished() {
  std::lock_guard lock(mutex_);
  std::vector<Finished> out;
  out.swap(finished_);
  return out;
}

void FileWriter::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto next = queue_.end();
    // Picks the first job whose path is not held, so a held path does not stall those behind it.
    // The mutex stays locked from this check to the erase, which keeps `next` valid.
    changed_.wait(lock, [&] {
      next = std::find_if(queue_.begin(), queue_.end(), [this](const Job& j) { return !HeldLocked(j.path); });
      return stopping_ || next != queue_.end();
    });
    if (next == queue_.end()) return;  // stopping, and nothing left
    Job job = std::move(*next);
    queue_.erase(next);
    busy_ = true;
    // Set before unlocking, so WriteNow and Discard see the path as busy before the write begins.
    writing_ = job.path;
    lock.unlock();
    Result<void> result;
    try {
      result = files::WriteText(job.path, job.render());
    } catch (const std::exception& e) {
      result = MakeError("cannot write '" + job.path + "': " + e.what());
    }
    lock.lock();
    // Stored under the same lock that clears busy_, so once Wait returns, the outcome is there to
    // take.
    finished_.push_back({job.path, job.ticket, std::move(result)});
    writing_.clear();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace engine
