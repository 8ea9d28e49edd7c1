/*
 * Polls the save status on each update and shows one phrase at a time: a failing save first, then
 * the file notices in order. Update records in showingFile_ which sort is on screen, and Dismiss
 * relies on it to choose between silencing the current streak and stepping past one file.
 */
#include "game/ui/SaveNotice.h"

#include <string>

#include "engine/core/Engine.h"

namespace tessera {

void SaveNotice::Awake() {
  Hide();
}

void SaveNotice::Update() {
  const SaveStatus& status = GetEngine().Get<SaveStatus>();
  showingFile_ = false;
  if (!status.Failing()) {
    // A good state forgets the dismissal, so the next failing streak is shown again.
    dismissed_ = false;
    seenStreaks_ = status.StreakCount();
  } else if (status.StreakCount() != seenStreaks_) {
    // A new streak (of any kind) is news even after the player closed the last notice.
    seenStreaks_ = status.StreakCount();
    dismissed_ = false;
  }
  if (status.Failing() && !dismissed_) {
    Show(PhraseFor(status));
    return;
  }
  const auto& files = status.ReadNotices();
  if (filesShown_ < files.size()) {
    showingFile_ = true;
    Show(PhraseFor(files[filesShown_]), files[filesShown_].subject);
    return;
  }
  Hide();
}

const char* SaveNotice::PhraseFor(const SaveStatus& status) {
  if (status.Failing(SaveKind::Progress)) return PROGRESS_FAILED_PHRASE;
  if (status.Failing(SaveKind::Thumbnail)) return THUMBNAIL_FAILED_PHRASE;
  return SETTINGS_FAILED_PHRASE;
}

const char* SaveNotice::PhraseFor(const ReadNotice& notice) {
  using What = ReadNotice::What;
  // Tested before the kind, because this phrase is the same for settings and progress.
  if (notice.what == What::NotDeleted) return NOT_DELETED_PHRASE;
  const bool settings = notice.kind == SaveKind::Settings;
  switch (notice.what) {
    case What::Held:
      return settings ? SETTINGS_HELD_PHRASE : PROGRESS_HELD_PHRASE;
    case What::KeptAside:
      return settings ? SETTINGS_KEPT_ASIDE_PHRASE : PROGRESS_KEPT_ASIDE_PHRASE;
    default:
      return settings ? SETTINGS_COPY_KEPT_ASIDE_PHRASE : PROGRESS_COPY_KEPT_ASIDE_PHRASE;
  }
}

void SaveNotice::Dismiss() {
  // With three file notices, two taps bring filesShown_ to 2, and the next Update shows the third,
  // unless a save is failing.
  if (showingFile_)
    ++filesShown_;
  else
    dismissed_ = true;
  Hide();
}

bool SaveNotice::IsShowing() const {
  const engine::SceneObject* shown = container.Get();
  return shown && shown->ActiveSelf();
}

void SaveNotice::Show(const char* phrase, const std::string& argument) {
  // Update calls this again while the notice stays up, so the text is refreshed only when the
  // phrase or argument differs.
  if (LocalizedText* text = message.Get(); text && (text->phraseName != phrase || text->argument != argument)) {
    text->phraseName = phrase;
    text->argument = argument;
    text->Refresh();
  }
  if (engine::SceneObject* shown = container.Get(); shown && !shown->ActiveSelf())
    shown->SetActive(true);
}

void SaveNotice::Hide() {
  if (engine::SceneObject* shown = container.Get(); shown && shown->ActiveSelf())
    shown->SetActive(false);
}

}  // namespace tessera
