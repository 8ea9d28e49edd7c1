#include "game/ui/SaveNotice.h"

#include <string>

#include "engine/core/Engine.h"

namespace tessera {

void SaveNotice::Awake() {
  Hide();
}

void SaveNotice::Update() {
  const SaveStatus& status = GetEngine().Get<SaveStatus>();
  if (!status.Failing()) {
    dismissed_ = false;
    seenStreaks_ = status.StreakCount();
    Hide();
    return;
  }
  if (status.StreakCount() != seenStreaks_) {
    // A new streak (of any kind) is news even after the player closed the last notice.
    seenStreaks_ = status.StreakCount();
    dismissed_ = false;
  }
  if (dismissed_)
    Hide();
  else
    Show(PhraseFor(status));
}

const char* SaveNotice::PhraseFor(const SaveStatus& status) {
  if (status.Failing(SaveKind::Progress)) return PROGRESS_FAILED_PHRASE;
  if (status.Failing(SaveKind::Thumbnail)) return THUMBNAIL_FAILED_PHRASE;
  return SETTINGS_FAILED_PHRASE;
}

void SaveNotice::Dismiss() {
  dismissed_ = true;
  Hide();
}

bool SaveNotice::IsShowing() const {
  const engine::SceneObject* shown = container.Get();
  return shown && shown->ActiveSelf();
}

void SaveNotice::Show(const char* phrase) {
  if (LocalizedText* text = message.Get(); text && text->phraseName != phrase) {
    text->phraseName = phrase;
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
