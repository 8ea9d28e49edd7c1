// SaveStatus: whether the game's saves (progress files, thumbnails, stored settings) reach the
// disk. A failed save starts a failing streak of its kind, logged once with the file and the OS
// error; the next save of that kind that succeeds ends it. Does not retry saves itself.
#pragma once

#include <array>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Result.h"

namespace tessera {

enum class SaveKind { Progress, Thumbnail, Settings };

class SaveStatus : public engine::Service {
 public:
  explicit SaveStatus(engine::Engine& engine) : engine_(engine) {}

  // The outcome of one save of `kind`.
  void Report(SaveKind kind, const engine::Result<void>& result);

  [[nodiscard]] bool Failing() const;
  [[nodiscard]] bool Failing(SaveKind kind) const { return At(kind).failing; }
  // Streaks started so far, of any kind: a notice shows once for each.
  [[nodiscard]] int StreakCount() const { return streakCount_; }
  // The fault that started the current streak of `kind`; empty when it is not failing.
  [[nodiscard]] const std::string& LastError(SaveKind kind) const { return At(kind).error; }

  // Stored settings retry on their own schedule and log their own faults: follow their state.
  void EndFrame() override;

 private:
  struct Streak {
    bool failing = false;
    int failures = 0;
    std::string error;
  };
  [[nodiscard]] Streak& At(SaveKind kind) { return streaks_[static_cast<size_t>(kind)]; }
  [[nodiscard]] const Streak& At(SaveKind kind) const {
    return streaks_[static_cast<size_t>(kind)];
  }
  void SetFailing(SaveKind kind, const std::string& error, bool log);
  void SetSucceeded(SaveKind kind, bool log);

  engine::Engine& engine_;
  std::array<Streak, 3> streaks_{};
  int streakCount_ = 0;
};

}  // namespace tessera
