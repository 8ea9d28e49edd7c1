// The phrase tables: any text must replace the tables or leave them as they were, and lookups
// must keep working either way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/core/Core.h"
#include "engine/i18n/Localization.h"
#include "engine/io/Paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::Quiet();
  // One engine for the whole run: building one per input would cost more than the parse.
  static const std::unique_ptr<engine::Engine> eng = [] {
    engine::paths::SetPersistentDataPath(fuzz_support::ScratchFolder());
    return std::make_unique<engine::Engine>();
  }();
  auto& loc = eng->Get<engine::Localization>();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (loc.LoadFromText(text, "fuzz-phrases.json")) {
    for (const auto& language : loc.Languages()) (void)loc.SetCurrentLanguage(language);
  }
  (void)loc.GetTranslation("MainMenu/LOADING");
  (void)loc.SetCurrentLanguage(engine::Localization::DEFAULT_LANGUAGE);
  return 0;
}
