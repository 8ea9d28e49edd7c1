/*
 * Maps a flag button's short code to a language name through a fixed table and passes that name to
 * the localisation service, skipping the call when the lookup comes back empty.
 */
#include "game/ui/LanguageSwitchFlagControl.h"

#include <array>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/i18n/Localization.h"

namespace tessera {

std::string_view LanguageSwitchFlagControl::LanguageForCode(std::string_view code) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> CODES{{
      {"en", "English"},
      {"gm", "German"},
      {"es", "Spanish"},
      {"it", "Italian"},
      {"ru", "Russian"},
      {"fr", "French"},
      {"pt", "Portuguese"},
  }};
  // Matching is exact, including case: "en" finds English, "EN" finds nothing. The returned view
  // points at a literal, so it stays valid.
  for (const auto& [c, name] : CODES)
    if (c == code) return name;
  return {};
}

void LanguageSwitchFlagControl::SwitchFlagControl(std::string_view siglasPais) {
  const std::string_view language = LanguageForCode(siglasPais);
  if (!language.empty()) GetEngine().Get<engine::Localization>().SetCurrentLanguage(language);
}

}  // namespace tessera
