/*
 * Loads phrase tables from JSON and turns phrase names into text in the current language.
 * ParseTables builds a complete table on the side, and LoadFromText moves it into the members only
 * when it is valid, then settles the current language and raises LanguageChanged. Lookups run from
 * GetTranslation through FindText, falling back to English and then to the phrase name, and Format
 * hands the result to FormatText. A language's position in languages_ is also its column in every
 * phrase row, so languages_ and phrases_ must be replaced together.
 */
#include "engine/i18n/Localization.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/i18n/NumberText.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Placeholders

std::string FormatArg::ToText(int zeroWidth) const {
  if (const auto* i = std::get_if<int64_t>(&value_)) {
    // Magnitude as unsigned so that the most negative value does not overflow.
    const bool negative = *i < 0;
    // Negation in unsigned arithmetic wraps modulo 2^64: -5 is first 2^64 - 5 and then 5, while
    // the lowest int64_t gives 9223372036854775808.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(*i) : static_cast<uint64_t>(*i);
    std::string digits = std::to_string(magnitude);
    // The width counts digits only, as the sign is added afterwards: -5 with width 2 gives "-05".
    // Longer numbers are not cut.
    if (zeroWidth > static_cast<int>(digits.size()))
      digits.insert(0, static_cast<size_t>(zeroWidth) - digits.size(), '0');
    return negative ? "-" + digits : digits;
  }
  if (const auto* d = std::get_if<double>(&value_)) {
    // The width has no effect on doubles and texts, so "{0:00}" with 1.5 gives "1.5".
    return ShortestNumberText(*d);
  }
  return std::get<std::string>(value_);
}

// One scan from left to right. Argument texts go straight to the output and are not scanned again,
// so braces inside an argument stay as they are.
std::string FormatText(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    // Reached only by braces outside a placeholder, since i jumps past the closing brace of each
    // placeholder. A single one is copied unchanged.
    if (c == '}') {
      out += '}';
      i += (i + 1 < pattern.size() && pattern[i + 1] == '}') ? 2 : 1;
      continue;
    }
    if (c != '{') {
      out += c;
      ++i;
      continue;
    }
    // This test has to come before the search for a closing brace: "{{0}}" must give the literal
    // "{0}" and not the first argument.
    if (i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      i += 2;
      continue;
    }
    const size_t close = pattern.find('}', i + 1);
    // Without a closing brace nothing further can be a placeholder, so the rest is copied and the
    // scan ends.
    if (close == std::string_view::npos) {
      out.append(pattern.substr(i));
      break;
    }
    const std::string_view inner = pattern.substr(i + 1, close - i - 1);
    const std::string_view whole = pattern.substr(i, close - i + 1);
    i = close + 1;

    const size_t colon = inner.find(':');
    // With no colon, substr(0, npos) takes the whole inner text. For "{0:00}" the index text is
    // "0" and the style "00".
    const std::string_view indexText = inner.substr(0, colon);
    const std::string_view style =
        colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
    size_t index = 0;
    // from_chars takes no sign or leading space for an unsigned type, and comparing end refuses
    // trailing characters, so "{-1}", "{ 0}" and "{1x}" stay as written. More than four
    // characters, as in "{00001}", are refused too.
    auto [end, ec] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    const bool indexOk = !indexText.empty() && indexText.size() <= 4 && ec == std::errc() &&
                         end == indexText.data() + indexText.size();
    if (!indexOk || index >= args.size()) {
      out.append(whole);
      continue;
    }
    // Only a style made entirely of zeros sets a width, capped at 64 so that a pattern cannot ask
    // for huge padding. Any other style is dropped and the value printed plainly.
    int zeroWidth = 0;
    if (!style.empty() && std::all_of(style.begin(), style.end(), [](char s) { return s == '0'; }))
      zeroWidth = static_cast<int>(std::min<size_t>(style.size(), 64));
    out += (args.begin() + index)->ToText(zeroWidth);
  }
  return out;
}

std::string FillPlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string out;
  out.reserve(text.size() + 16);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[') {
      out += text[i++];
      continue;
    }
    const size_t close = text.find(']', i + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    // For "[[AppName]" the first key is "[AppName", which matches nothing; the next round starts
    // at the second bracket and finds "AppName".
    const std::string_view key = text.substr(i + 1, close - i - 1);
    // If two entries share a key, the first one wins.
    const auto* match = std::find_if(values.begin(), values.end(),
                                     [&](const auto& entry) { return entry.first == key; });
    if (match == values.end()) {
      // Not ours: keep the bracket and look again from the next character, so "[[AppName]"
      // still fills the inner placeholder.
      out += '[';
      ++i;
      continue;
    }
    out.append(match->second);
    i = close + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Localization

namespace {

// Holds a table while it is being checked. Each row in phrases has exactly one text per entry of
// languages, in the same order.
struct Tables {
  std::vector<std::string> languages;
  std::map<std::string, std::vector<std::string>, std::less<>> phrases;
};

Error TableError(std::string_view source, const std::string& fault) {
  return MakeError("phrase table '" + std::string(source) + "': " + fault);
}

// Stops at the first fault. The languages have to be read before the phrases, because they set the
// length of each row and the column of each text.
Result<Tables> ParseTables(std::string_view text, std::string_view source) {
  nlohmann::json root;
  try {
    // The parser rejects ill-formed UTF-8 inside strings and skips a leading byte-order mark.
    root = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    return TableError(source, std::string("not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) return TableError(source, "the top level is not an object");

  Tables tables;
  const auto languages = root.find("languages");
  if (languages == root.end() || !languages->is_array() || languages->empty())
    return TableError(source, "\"languages\" is missing or not a non-empty list of names");
  for (size_t i = 0; i < languages->size(); ++i) {
    const auto& name = (*languages)[i];
    // The type test must come first: get_ref throws on a value that is not a string, and this code
    // is outside the try block.
    if (!name.is_string() || name.get_ref<const std::string&>().empty())
      return TableError(source, "language #" + std::to_string(i) + " is not a non-empty text");
    const auto& value = name.get_ref<const std::string&>();
    // Lookups by name stop at the first match, so a second column of the same name could never be
    // reached.
    if (std::find(tables.languages.begin(), tables.languages.end(), value) !=
        tables.languages.end())
      return TableError(source, "language '" + value + "' is listed twice");
    tables.languages.push_back(value);
  }

  const auto phrases = root.find("phrases");
  if (phrases == root.end() || !phrases->is_object())
    return TableError(source, "\"phrases\" is missing or not an object");
  for (const auto& [name, texts] : phrases->items()) {
    if (name.empty()) return TableError(source, "a phrase has an empty name");
    if (!texts.is_object())
      return TableError(source, "phrase '" + name + "' is not an object of texts by language");
    // Cells start empty, which FindText reads as missing. With English and German listed and only
    // German given, the row is {"", "LADEN"}.
    std::vector<std::string> row(tables.languages.size());
    for (const auto& [language, value] : texts.items()) {
      if (!value.is_string())
        return TableError(source,
                          "phrase '" + name + "': the text for '" + language + "' is not a text");
      const auto it = std::find(tables.languages.begin(), tables.languages.end(), language);
      if (it == tables.languages.end()) {
        // Most likely a misspelt language; the rest of the table is still usable.
        LogWarning("Localization: phrase table '", source, "': phrase '", name,
                   "' has a text for '", language, "', which is not a listed language; ignored");
        continue;
      }
      row[static_cast<size_t>(it - tables.languages.begin())] = value.get<std::string>();
    }
    tables.phrases.emplace(name, std::move(row));
  }
  return tables;
}

}  // namespace

// The stored choice goes into current_ before loading, so that LoadFromText keeps it when the
// table lists it. With nothing stored, current_ stays at DEFAULT_LANGUAGE.
Localization::Localization(Engine& engine) : engine_(engine) {
  const std::string stored = engine_.GetSettings().GetString(LANGUAGE_SETTINGS_KEY);
  if (!stored.empty()) current_ = stored;
  if (auto loaded = Load(ShippedTablePath()); !loaded)
    LogError("Localization: ", loaded.ErrorMessage(), "; phrases show their names");
}

Localization::~Localization() = default;

std::string Localization::ShippedTablePath() {
  return files::Join(paths::AssetsPath(), "i18n/phrases.json");
}

Result<void> Localization::Load(const std::string& path) {
  auto text = files::ReadText(path);
  if (!text) return MakeError("phrase table: " + text.ErrorMessage());
  return LoadFromText(*text, path);
}

Result<void> Localization::LoadFromText(std::string_view json, std::string_view sourceName) {
  auto parsed = ParseTables(json, sourceName);
  if (!parsed) return MakeError(parsed.ErrorMessage());
  // No member changes before this point, which is what keeps the previous tables after an error.
  languages_ = std::move(parsed->languages);
  phrases_ = std::move(parsed->phrases);
  // Gaps already reported belong to the old table; those of the new one should be logged again.
  warned_.clear();

  // Runs after the move because HasLanguage looks at the new languages_. The fallback is not
  // written to the settings, so the stored choice can return with a later table. front() is valid
  // since ParseTables refuses an empty list.
  if (!HasLanguage(current_)) {
    const std::string stored = engine_.GetSettings().GetString(LANGUAGE_SETTINGS_KEY);
    if (HasLanguage(stored))
      current_ = stored;
    else if (HasLanguage(DEFAULT_LANGUAGE))
      current_ = DEFAULT_LANGUAGE;
    else
      current_ = languages_.front();
  }
  // Raised last, so that handlers already see the new texts and the settled language.
  LanguageChanged.Raise();
  return {};
}

int Localization::LanguageIndex(std::string_view name) const {
  const auto it = std::find(languages_.begin(), languages_.end(), name);
  return it == languages_.end() ? -1 : static_cast<int>(it - languages_.begin());
}

bool Localization::HasLanguage(std::string_view name) const {
  return LanguageIndex(name) >= 0;
}

bool Localization::SetCurrentLanguage(std::string_view name) {
  if (!HasLanguage(name)) {
    LogWarning("Localization: unknown language '", name, "'; staying with '", current_, "'");
    return false;
  }
  Settings& settings = engine_.GetSettings();
  // Compared with the setting and not with current_, because the two differ after a fallback. If
  // "French" is stored but English is shown, choosing English must still be saved although no text
  // changes.
  if (settings.GetString(LANGUAGE_SETTINGS_KEY) != name)
    settings.SetString(LANGUAGE_SETTINGS_KEY, std::string(name));
  if (current_ == name) return true;
  current_ = std::string(name);
  LanguageChanged.Raise();
  return true;
}

// The result points into phrases_, so it must not be kept across a successful load.
const std::string* Localization::FindText(std::string_view phraseName,
                                          std::string_view language) const {
  const auto row = phrases_.find(phraseName);
  const int index = LanguageIndex(language);
  if (row == phrases_.end() || index < 0) return nullptr;
  const std::string& text = row->second[static_cast<size_t>(index)];
  return text.empty() ? nullptr : &text;
}

bool Localization::HasPhrase(std::string_view phraseName) const {
  return phrases_.find(phraseName) != phrases_.end();
}

std::vector<std::string> Localization::PhraseNames() const {
  std::vector<std::string> names;
  names.reserve(phrases_.size());
  for (const auto& [name, texts] : phrases_) names.push_back(name);
  return names;
}

std::string Localization::GetTranslation(std::string_view phraseName) const {
  if (const std::string* text = FindText(phraseName, current_)) return *text;
  // Tells an unknown phrase from one that merely lacks a text. The empty language makes the
  // unknown phrase warn once, whichever language is current.
  if (!HasPhrase(phraseName)) {
    WarnOnce(phraseName, {}, "is not in the phrase table");
    return std::string(phraseName);
  }
  if (const std::string* english = FindText(phraseName, DEFAULT_LANGUAGE)) {
    WarnOnce(phraseName, current_, "has no text for the current language; showing English");
    return *english;
  }
  WarnOnce(phraseName, current_, "has no text for the current language or English");
  return std::string(phraseName);
}

std::string Localization::Format(std::string_view phraseName,
                                 std::initializer_list<FormatArg> args) const {
  return FormatText(GetTranslation(phraseName), args);
}

void Localization::WarnOnce(std::string_view phraseName, std::string_view language,
                            std::string_view what) const {
  // The line break keeps the two parts of the key apart. A phrase warns again under another
  // language, but what is not part of the key.
  std::string key = std::string(phraseName) + '\n' + std::string(language);
  if (!warned_.insert(std::move(key)).second) return;
  if (language.empty())
    LogWarning("Localization: phrase '", phraseName, "' ", what);
  else
    LogWarning("Localization: phrase '", phraseName, "' ", what, " (", language, ")");
}

}  // namespace engine
