/*
 * Writes the translated phrase into the label on the same object, once on enabling and again at
 * each language change while enabled.
 */
#include "game/ui/LocalizedText.h"

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"
#include "engine/ui/Text.h"

namespace tessera {

void LocalizedText::OnEnable() {
  auto& localization = GetEngine().Get<engine::Localization>();
  languageChanged_ = localization.LanguageChanged.Connect([this] { Refresh(); });
  // Catches up with a language change that came while the label was disabled and disconnected.
  Refresh();
}

void LocalizedText::OnDisable() { languageChanged_.Disconnect(); }

void LocalizedText::Refresh() {
  // Without a phrase the label's present text is left alone.
  if (phraseName.empty()) return;
  if (auto* label = GetComponent<engine::ui::Text>())
    label->SetText(argument.empty() ? GetEngine().Get<engine::Localization>().GetTranslation(phraseName)
                                    : GetEngine().Get<engine::Localization>().Format(phraseName, {argument}));
}

}  // namespace tessera
