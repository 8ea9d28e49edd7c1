/*
 * Keeps integers and texts in a map that is filled from a JSON file on first use and written back
 * whole. Getters and setters go through EnsureLoaded first, so a change lands on top of the stored
 * values and not in their place. Setters only mark the store dirty; Flush does the writing, called
 * directly, by Tick once a change has waited, or by the destructor. What the read found decides
 * whether writing is allowed: a held file keeps its content, and changes then live in memory until
 * Reload.
 */
#include "engine/io/Settings.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"

namespace engine {

Settings::Settings(std::string folder) : folder_(std::move(folder)) {}

Settings::~Settings() {
  if (dirty_) {
    auto r = Flush();
    (void)r;
  }
}

// Worked out anew on each call, so with an empty folder it follows the persistent data path; set
// that path before the first read, or values read from one folder are saved to another.
std::string Settings::FilePath() const {
  return files::Join(folder_.empty() ? paths::PersistentDataPath() : folder_, "settings.json");
}

void Settings::EnsureLoaded() {
  if (loaded_) return;
  // Set before the read, so a failed read is not repeated by each getter; only Reload tries again.
  loaded_ = true;
  values_.clear();
  const std::string path = FilePath();
  files::ReadFault fault = files::ReadFault::None;
  auto text = files::ReadText(path, MAX_FILE_BYTES, &fault);
  if (!text) {
    if (fault == files::ReadFault::Missing) return;
    if (fault != files::ReadFault::TooLarge) {
      // Coins, boosters and unlocks may all be in there: never replace it with defaults.
      files::Hold(path, text.ErrorMessage());
      outcome_ = ReadOutcome::Held;
      ++readProblems_;
      LogError("Settings: ", text.ErrorMessage(), "; left as it is, and changes are not saved over it");
      return;
    }
  }
  // Without text the fault can only be TooLarge here, which is handled as damage: the file is
  // moved aside, not held.
  std::string damage = text ? std::string() : text.ErrorMessage();
  if (text) {
    auto json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded())
      damage = "not valid JSON";
    else if (!json.is_object())
      damage = "not a JSON object";
    else
      for (auto& [key, value] : json.items()) {
        // Integers are 32-bit: a larger number is not wrapped into some other count.
        if (value.is_number_integer() && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max()) {
          values_[key] = value.get<int>();
        } else if (value.is_string()) {
          values_[key] = value.get<std::string>();
        } else {
          // 3000000000 is above 2147483647, so it lands here: the key stays unset and getters
          // return their fallback. The copy preserves the value, since the next Flush writes the
          // file without it.
          KeepCopyAside("key '" + key + "' holds " +
                        (value.is_number() ? "a number outside 32 bits" : "an unsupported value"));
        }
      }
  }
  if (damage.empty()) return;
  values_.clear();
  auto aside = files::KeepAside(path, "damaged");
  outcome_ = ReadOutcome::KeptAside;
  ++readProblems_;
  if (aside) {
    LogError("Settings: '", path, "' is damaged (", damage, "); kept as '", *aside, "', starting from defaults");
  } else {
    // It could not be moved: holding it is the only way not to lose it.
    files::Hold(path, damage);
    outcome_ = ReadOutcome::Held;
    LogError("Settings: '", path, "' is damaged (", damage, ") and could not be kept aside (",
             aside.ErrorMessage(), "); left as it is, and changes are not saved over it");
  }
}

void Settings::KeepCopyAside(const std::string& why) {
  const std::string path = FilePath();
  // A held file is not written over, so it needs no copy. With several bad keys only the first
  // makes a copy and a log line.
  if (copyKept_ || files::IsHeld(path)) return;
  copyKept_ = true;
  auto copy = files::CopyAside(path, "damaged");
  if (outcome_ == ReadOutcome::Fine) outcome_ = ReadOutcome::CopyKeptAside;
  ++readProblems_;
  if (copy) {
    LogError("Settings: '", path, "': ", why, "; a copy of the file is kept as '", *copy, "'");
  } else {
    files::Hold(path, why);
    outcome_ = ReadOutcome::Held;
    LogError("Settings: '", path, "': ", why, "; no copy could be kept (", copy.ErrorMessage(),
             "), so the file is left as it is and changes are not saved over it");
  }
}

Settings::ReadOutcome Settings::Outcome() {
  EnsureLoaded();
  return outcome_;
}

int Settings::GetInt(const std::string& key, int fallback) {
  EnsureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  // A value of the other type is not converted: after SetString("a", "5"), GetInt("a", 3) returns
  // 3 although HasKey("a") is true.
  if (auto* v = std::get_if<int>(&it->second)) return *v;
  return fallback;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
  EnsureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  if (auto* v = std::get_if<std::string>(&it->second)) return *v;
  return fallback;
}

void Settings::SetInt(const std::string& key, int value) {
  EnsureLoaded();
  values_[key] = value;
  MarkDirty();
}

void Settings::SetString(const std::string& key, const std::string& value) {
  EnsureLoaded();
  values_[key] = value;
  MarkDirty();
}

bool Settings::HasKey(const std::string& key) {
  EnsureLoaded();
  return values_.count(key) > 0;
}

void Settings::DeleteKey(const std::string& key) {
  EnsureLoaded();
  if (values_.erase(key) > 0) MarkDirty();
}

void Settings::DeleteAll() {
  // Loading first matters even though everything is cleared: otherwise the next getter would read
  // the old values back in.
  EnsureLoaded();
  values_.clear();
  MarkDirty();
}

void Settings::MarkDirty() {
  // Time runs from the oldest unsaved change, so steady changes cannot put off the write: with
  // changes at 0 and 800 ms, the first Tick from 900 ms on saves both.
  if (!dirty_) dirtySince_ = std::chrono::steady_clock::now();
  dirty_ = true;
}

Result<void> Settings::Flush() {
  if (!dirty_) return {};
  // Held: the player was told when it was read; retrying would only repeat that.
  if (files::IsHeld(FilePath()))
    return MakeError("'" + FilePath() + "' " + files::HELD_MARK);
  nlohmann::json json = nlohmann::json::object();
  for (auto& [key, value] : values_)
    std::visit([&json, &name = key](auto& v) { json[name] = v; }, value);
  auto result = files::WriteText(FilePath(), json.dump(1));
  if (!result) {
    // Tick retries about every second: one line per streak keeps the log readable.
    if (!writeFailing_) LogError("Settings not saved: ", result.ErrorMessage());
    writeFailing_ = true;
    ++failedWrites_;
    // dirty_ stays set here, which is what makes a later Tick or Flush try again.
    return result;
  }
  if (writeFailing_)
    LogInfo("Settings: '", FilePath(), "' saved again after ", failedWrites_, " failed attempts");
  writeFailing_ = false;
  failedWrites_ = 0;
  dirty_ = false;
  return {};
}

void Settings::Tick() {
  if (dirty_ && outcome_ != ReadOutcome::Held && std::chrono::steady_clock::now() - dirtySince_ >= std::chrono::milliseconds(900)) {
    auto r = Flush();
    if (!r) dirtySince_ = std::chrono::steady_clock::now();  // retry later, not every frame
  }
}

void Settings::Reload() {
  loaded_ = false;
  dirty_ = false;
  outcome_ = ReadOutcome::Fine;
  copyKept_ = false;
  // The hold must go, or Flush would still refuse after a good read; if the file is still
  // unreadable, EnsureLoaded holds it again. readProblems_ is not reset, so a watcher comparing
  // counts notices a repeated problem.
  files::Release(FilePath());
  EnsureLoaded();
}

}  // namespace engine
