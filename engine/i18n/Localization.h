// Localization: phrase tables ("Section/name" → text per language, UTF-8) loaded from JSON, the
// current language by name, lookups with a fallback chain and text placeholder filling.
// Does not render or shape text, pick plural forms or detect the system locale.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Engine.h"
#include "engine/core/Event.h"

namespace engine {

// One value for FormatText: an integer, a floating-point number or a text.
class FormatArg {
 public:
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
      FormatArg(T value)  // NOLINT(google-explicit-constructor)
      : value_(static_cast<int64_t>(value)) {}
  FormatArg(double value) : value_(value) {}  // NOLINT(google-explicit-constructor)
  FormatArg(bool) = delete;                   // say what a flag means in the text instead
  FormatArg(std::string value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  FormatArg(std::string_view value) : value_(std::string(value)) {}          // NOLINT
  FormatArg(const char* value) : value_(std::string(value ? value : "")) {}  // NOLINT

  // `zeroWidth` > 0 pads integers with leading zeros to that many digits ("{0:00}").
  [[nodiscard]] std::string ToText(int zeroWidth) const;

 private:
  std::variant<int64_t, double, std::string> value_;
};

// Fills "{0}", "{1}", … with args; "{0:00}" pads an integer to two digits; "{{" and "}}" are
// literal braces. A placeholder with no matching argument, or a malformed one, is kept as written
// so that the fault shows on screen instead of crashing or vanishing.
[[nodiscard]] std::string FormatText(std::string_view pattern,
                                     std::initializer_list<FormatArg> args);

// Replaces each "[Key]" whose Key is given (e.g. "[AppName]", "[#AppName]", "[score]"); other
// bracketed text stays. One pass: replacement values are never scanned again.
[[nodiscard]] std::string FillPlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

class Localization : public Service {
 public:
  static constexpr const char* DEFAULT_LANGUAGE = "English";
  // Stored-settings key that remembers the player's choice across runs.
  static constexpr const char* LANGUAGE_SETTINGS_KEY = "CURRENT_LANGUAGE";

  // Loads the shipped table (ShippedTablePath()); a failure is logged and leaves the tables
  // empty, so every lookup returns its phrase name.
  explicit Localization(Engine& engine);
  ~Localization() override;

  // assets/i18n/phrases.json under the assets folder.
  [[nodiscard]] static std::string ShippedTablePath();

  // Replaces the tables. File layout:
  //   { "languages": ["English", "German", …],
  //     "phrases": { "MainMenu/LOADING": { "English": "LOADING", "German": "LADEN", … }, … } }
  // On error the previous tables stay and the error names the source and the fault. A phrase
  // text for a language that is not listed is ignored with a warning. After a successful load
  // the current language is kept if the new table has it, else the stored choice, else English,
  // else the first listed language; LanguageChanged is raised because texts may have changed.
  Result<void> Load(const std::string& path);
  Result<void> LoadFromText(std::string_view json, std::string_view sourceName = "<text>");

  // Sets the current language by its name ("German"); case-sensitive. An unknown name changes
  // nothing, logs a warning and returns false. Setting the current language again is accepted
  // (returns true) and raises nothing, since no text changes. A change is remembered in the
  // stored settings and raises LanguageChanged.
  bool SetCurrentLanguage(std::string_view name);
  [[nodiscard]] const std::string& CurrentLanguage() const { return current_; }
  [[nodiscard]] const std::vector<std::string>& Languages() const { return languages_; }
  [[nodiscard]] bool HasLanguage(std::string_view name) const;

  // The text of the current language, else English, else the phrase name itself; never throws.
  // Each gap is logged once as a warning (callers such as the loading label ask every frame).
  [[nodiscard]] std::string GetTranslation(std::string_view phraseName) const;
  // GetTranslation, then FormatText with args.
  [[nodiscard]] std::string Format(std::string_view phraseName,
                                   std::initializer_list<FormatArg> args) const;
  // The exact text of one language with no fallback; null when missing or empty.
  [[nodiscard]] const std::string* FindText(std::string_view phraseName,
                                            std::string_view language) const;
  [[nodiscard]] bool HasPhrase(std::string_view phraseName) const;
  [[nodiscard]] std::vector<std::string> PhraseNames() const;  // sorted

  // Raised when the current language changes or new tables are loaded: labels refresh here.
  Event<> LanguageChanged;

 private:
  [[nodiscard]] int LanguageIndex(std::string_view name) const;
  void WarnOnce(std::string_view phraseName, std::string_view language,
                std::string_view what) const;

  Engine& engine_;
  std::vector<std::string> languages_;
  // Texts indexed like languages_; an empty text means "missing".
  std::map<std::string, std::vector<std::string>, std::less<>> phrases_;
  std::string current_ = DEFAULT_LANGUAGE;
  mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace engine
