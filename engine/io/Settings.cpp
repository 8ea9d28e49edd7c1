#include "engine/io/Settings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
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

std::string Settings::FilePath() const {
  return files::Join(folder_.empty() ? paths::PersistentDataPath() : folder_, "settings.json");
}

void Settings::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  values_.clear();
  const std::string path = FilePath();
  if (!files::Exists(path)) return;
  auto text = files::ReadText(path);
  if (!text) {
    LogError("Settings: ", text.ErrorMessage());
    return;
  }
  try {
    auto json = nlohmann::json::parse(*text);
    if (!json.is_object()) throw std::runtime_error("not an object");
    for (auto& [key, value] : json.items()) {
      if (value.is_number_integer()) {
        values_[key] = value.get<int>();
      } else if (value.is_string()) {
        values_[key] = value.get<std::string>();
      } else {
        LogWarning("Settings: '", path, "': key '", key, "' has an unsupported value; ignored");
      }
    }
  } catch (const std::exception& e) {
    // Keep the damaged file for inspection instead of overwriting it with defaults.
    const std::string aside = path + ".corrupt";
    auto moved = files::Rename(path, aside);
    LogError("Settings: '", path, "' is damaged (", e.what(), "); kept as '", aside,
             moved ? "'" : "' failed", ", starting from defaults");
    values_.clear();
  }
}

int Settings::GetInt(const std::string& key, int fallback) {
  EnsureLoaded();
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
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
  EnsureLoaded();
  values_.clear();
  MarkDirty();
}

void Settings::MarkDirty() {
  if (!dirty_) dirtySince_ = std::chrono::steady_clock::now();
  dirty_ = true;
}

Result<void> Settings::Flush() {
  if (!dirty_) return {};
  nlohmann::json json = nlohmann::json::object();
  for (auto& [key, value] : values_)
    std::visit([&json, &name = key](auto& v) { json[name] = v; }, value);
  auto result = files::WriteText(FilePath(), json.dump(1));
  if (!result) {
    // Tick retries about every second: one line per streak keeps the log readable.
    if (!writeFailing_) LogError("Settings not saved: ", result.ErrorMessage());
    writeFailing_ = true;
    ++failedWrites_;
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
  if (dirty_ && std::chrono::steady_clock::now() - dirtySince_ >= std::chrono::milliseconds(900)) {
    auto r = Flush();
    if (!r) dirtySince_ = std::chrono::steady_clock::now();  // retry later, not every frame
  }
}

void Settings::Reload() {
  loaded_ = false;
  dirty_ = false;
  EnsureLoaded();
}

}  // namespace engine
