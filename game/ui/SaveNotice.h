// SaveNotice: a short notice on screen that a save failed (progress, thumbnail or stored
// settings), shown once per failing streak until the next good save or a tap on it. Does not
// retry saves nor give details: the log has the file and the OS error.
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

  engine::Ref<engine::SceneObject> container;  // what is shown and hidden
  engine::Ref<LocalizedText> message;

  // Hides the notice until a new failing streak starts.
  void Dismiss();
  [[nodiscard]] bool IsShowing() const;
  // The phrase for the most serious failing kind (progress, then thumbnail, then settings).
  [[nodiscard]] static const char* PhraseFor(const SaveStatus& status);

 protected:
  void Awake() override;
  void Update() override;

 private:
  void Show(const char* phrase);
  void Hide();

  int seenStreaks_ = 0;
  bool dismissed_ = false;
};

}  // namespace tessera
