// Logging with levels and pluggable sinks (stderr by default; tests install a capturing sink).
// Does not format: callers build the text; does not filter secrets (never log them).
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view)>;

namespace log {

// Adds a sink; returns an id for RemoveSink. While any sink is installed besides the default,
// the default stderr sink still prints unless SetStderrEnabled(false).
int AddSink(LogSink sink);
void RemoveSink(int id);
void SetStderrEnabled(bool enabled);
void SetMinLevel(LogLevel level);  // messages below it go nowhere

void Write(LogLevel level, std::string_view message);

template <typename... Args>
std::string Concat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

}  // namespace log

template <typename... Args>
void LogInfo(const Args&... args) {
  log::Write(LogLevel::Info, log::Concat(args...));
}
template <typename... Args>
void LogWarning(const Args&... args) {
  log::Write(LogLevel::Warning, log::Concat(args...));
}
template <typename... Args>
void LogError(const Args&... args) {
  log::Write(LogLevel::Error, log::Concat(args...));
}

// Collects every message while alive; for tests.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Entry {
    LogLevel level;
    std::string text;
  };
  [[nodiscard]] const std::vector<Entry>& Entries() const { return entries_; }
  [[nodiscard]] bool Contains(std::string_view text) const;
  [[nodiscard]] bool Contains(LogLevel level, std::string_view text) const;
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
  int id_;
};

}  // namespace engine
