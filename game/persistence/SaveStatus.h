// SaveStatus: whether the game's saves (progress files, thumbnails, stored settings) reach the
// disk. A failed save starts a failing streak of its kind, logged once with the file and the OS
// error; the next save of that kind that succeeds ends it. Files that could not be read (held, or
// damaged and kept aside) are noted once each, for the player to be told. Does not retry saves.
#pragma once

#include <array>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Engine.h"

namespace tessera {

enum class SaveKind { Progress, Thumbnail, Settings };

// A file that was there but could not be used as it was.
struct ReadNotice {
  enum class What {
    Held,          // could not be read; left as it is and not saved over
    KeptAside,     // damaged; moved aside, play starts from a fresh record
    CopyKeptAside,  // partly damaged; what could be read is used, a copy went aside
    NotDeleted      // the player asked to delete it and it could not be; nothing changed
  };
  SaveKind kind = SaveKind::Progress;
  What what = What::Held;
  std::string path;
  std::string subject;  // the model, for progress
};

class SaveStatus : public engine::Service {
 public:
  explicit SaveStatus(engine::Engine& engine) : engine_(engine) {}

  // The outcome of one save of `kind`. A write refused because its file is held is neither: the
  // player heard of that file when it was read.
  void Report(SaveKind kind, const engine::Result<void>& result);

  [[nodiscard]] bool Failing() const;
  [[nodiscard]] bool Failing(SaveKind kind) const { return At(kind).failing; }
  // Streaks started so far, of any kind: a notice shows once for each.
  [[nodiscard]] int StreakCount() const { return streakCount_; }
  // The fault that started the current streak of `kind`; empty when it is not failing.
  [[nodiscard]] const std::string& LastError(SaveKind kind) const { return At(kind).error; }

  // Notes a file that could not be used as it was; the same file is noted once per run.
  void ReportRead(ReadNotice notice);
  // Notes a deletion that failed; each one is news.
  void ReportNotDeleted(const std::string& path, const std::string& subject);
  // Every file noted so far, in order; a notice shows each once.
  [[nodiscard]] const std::vector<ReadNotice>& ReadNotices() const { return readNotices_; }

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
  std::vector<ReadNotice> readNotices_;
  std::set<std::string> noticedPaths_;
  int seenSettingsProblems_ = 0;
};

}  // namespace tessera
