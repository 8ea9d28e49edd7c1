// LanguageSwitchFlagControl: what the flag buttons call with a short country code; switches the
// localisation service's language. Unknown codes (note: German is "gm") change nothing.
#pragma once

#include <string_view>

#include "engine/core/Component.h"

namespace tessera {

class LanguageSwitchFlagControl : public engine::Component {
 public:
  // Returns the language name for a code, or empty when the code is not in the table.
  static std::string_view LanguageForCode(std::string_view code);
  void SwitchFlagControl(std::string_view siglasPais);
};

}  // namespace tessera
