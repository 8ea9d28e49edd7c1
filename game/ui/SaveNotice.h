// SaveNotice: a short notice on screen that a save failed (progress, thumbnail or stored
// settings), shown once per failing streak until the next good save or a tap on it; then, one
// at a time until tapped, each file that could not be read or deleted. Does not retry saves nor
// give details: the log has the file and the OS error.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "game/persistence/SaveStatus.h"
#include "game/ui/LocalizedText.h"

namespace tessera {

class SaveNotice : public engine::Component {
 public:
  static constexpr const char* PROGRESS_FAILED_PHRASE = "Saving/progressFailed";
  static constexpr const char* THUMBNAIL_FAILED_PHRASE = "Saving/thumbnailFailed";
  static constexpr const char* SETTINGS_FAILED_PHRASE = "Saving/settingsFailed";
  static constexpr const char* PROGRESS_HELD_PHRASE = "Reading/progressHeld";
  static constexpr const char* PROGRESS_KEPT_ASIDE_PHRASE = "Reading/progressKeptAside";
  static constexpr const char* PROGRESS_COPY_KEPT_ASIDE_PHRASE = "Reading/progressCopyKeptAside";
  static constexpr const char* SETTINGS_HELD_PHRASE = "Reading/settingsHeld";
  static constexpr const char* SETTINGS_KEPT_ASIDE_PHRASE = "Reading/settingsKeptAside";
  static constexpr const char* SETTINGS_COPY_KEPT_ASIDE_PHRASE = "Reading/settingsCopyKeptAside";
  static constexpr const char* NOT_DELETED_PHRASE = "MainMenu/DeleteFailed";

  engine::Ref<engine::SceneObject> container;  // what is shown and hidden
  engine::Ref<LocalizedText> message;

  // Hides a save notice until a new failing streak starts, or moves past a file notice.
  void Dismiss();
  [[nodiscard]] bool IsShowing() const;
  // The phrase for the most serious failing kind (progress, then thumbnail, then settings).
  [[nodiscard]] static const char* PhraseFor(const SaveStatus& status);
  [[nodiscard]] static const char* PhraseFor(const ReadNotice& notice);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Show(const char* phrase, const std::string& argument = {});
  void Hide();

  int seenStreaks_ = 0;
  bool dismissed_ = false;
  bool showingFile_ = false;
  size_t filesShown_ = 0;  // file notices the player has tapped away
};

}  // namespace tessera
