/*
 * Tracks for each SaveKind whether saving works, as a streak that a first failure opens and a
 * success resets. Report feeds in the results of saves, while EndFrame polls the stored settings
 * and opens or closes their streak through the same SetFailing and SetSucceeded. Files that could
 * not be read or deleted are collected in readNotices_, which is only appended to here.
 */
#include "game/persistence/SaveStatus.h"

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Settings.h"

namespace tessera {
namespace {

const char* KindName(SaveKind kind) {
  switch (kind) {
    case SaveKind::Progress:
      return "Progress";
    case SaveKind::Thumbnail:
      return "Thumbnail";
    case SaveKind::Settings:
      return "Settings";
  }
  return "Save";
}

}  // namespace

bool SaveStatus::Failing() const {
  for (const Streak& s : streaks_)
    if (s.failing) return true;
  return false;
}

void SaveStatus::Report(SaveKind kind, const engine::Result<void>& result) {
  // A held file refuses every write; the player was told when it could not be read.
  if (!result && engine::files::IsHeldRefusal(result.ErrorMessage())) return;
  if (result)
    SetSucceeded(kind, true);
  else
    SetFailing(kind, result.ErrorMessage(), true);
}

void SaveStatus::SetFailing(SaveKind kind, const std::string& error, bool log) {
  Streak& s = At(kind);
  // Counted before the early return so that the "saved again after" log covers the whole streak:
  // three failed saves leave failures at 3, while error and streakCount_ change only at the first.
  ++s.failures;
  if (s.failing) return;  // already reported for this streak
  s.failing = true;
  s.error = error;
  ++streakCount_;
  if (log) engine::LogError(KindName(kind), " not saved: ", error);
}

void SaveStatus::SetSucceeded(SaveKind kind, bool log) {
  Streak& s = At(kind);
  if (s.failing && log)
    engine::LogInfo(KindName(kind), " saved again after ", s.failures, " failed attempts");
  s = Streak{};
}

void SaveStatus::ReportRead(ReadNotice notice) {
  if (!noticedPaths_.insert(notice.path).second) return;
  readNotices_.push_back(std::move(notice));
}

// Bypasses noticedPaths_, so a second failed deletion of the same path is listed again, and a
// later ReportRead of that path still gets in.
void SaveStatus::ReportNotDeleted(const std::string& path, const std::string& subject) {
  readNotices_.push_back({SaveKind::Progress, ReadNotice::What::NotDeleted, path, subject});
}

void SaveStatus::EndFrame() {
  const engine::Settings& settings = engine_.GetSettings();
  // Compared with the count last seen: several problems between two calls give one notice, with
  // the latest outcome.
  if (settings.ReadProblems() != seenSettingsProblems_) {
    seenSettingsProblems_ = settings.ReadProblems();
    ReadNotice notice;
    notice.kind = SaveKind::Settings;
    notice.path = settings.FilePath();
    switch (settings.LastOutcome()) {
      case engine::Settings::ReadOutcome::Held:
        notice.what = ReadNotice::What::Held;
        break;
      case engine::Settings::ReadOutcome::KeptAside:
        notice.what = ReadNotice::What::KeptAside;
        break;
      default:
        notice.what = ReadNotice::What::CopyKeptAside;
        break;
    }
    ReportRead(std::move(notice));
  }
  const bool failing = settings.WriteFailing();
  if (failing == At(SaveKind::Settings).failing) return;
  if (failing)
    SetFailing(SaveKind::Settings, "'" + settings.FilePath() + "' could not be written", false);
  else
    SetSucceeded(SaveKind::Settings, false);
}

}  // namespace tessera
