/*
 * Each message passes the level filter, goes to stderr if that is enabled, and is then handed to
 * the registered sinks in the order they were added. The sinks and settings live in one
 * process-wide state shared by all threads. LogCapture is such a sink, registered for as long as
 * the object lives.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace engine {
namespace {

struct SinkEntry {
  int id;
  LogSink sink;
};

struct LogState {
  std::vector<SinkEntry> sinks;
  int nextId = 1;
  bool stderrEnabled = true;
  LogLevel minLevel = LogLevel::Info;
};

// A background import logs too; a sink is called under the lock, and may log itself.
std::recursive_mutex& Lock() {
  // Built on first use, so logging also works from the constructors of other static objects.
  static std::recursive_mutex mutex;
  return mutex;
}

LogState& State() {
  static LogState state;
  return state;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

}  // namespace

namespace log {

int AddSink(LogSink sink) {
  std::lock_guard lock(Lock());
  auto& s = State();
  // Ids count up from 1 and are not reused after a removal, so an old id cannot remove a newer
  // sink.
  s.sinks.push_back({s.nextId, std::move(sink)});
  return s.nextId++;
}

void RemoveSink(int id) {
  std::lock_guard lock(Lock());
  auto& sinks = State().sinks;
  std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

void SetStderrEnabled(bool enabled) {
  State().stderrEnabled = enabled;
}
void SetMinLevel(LogLevel level) {
  State().minLevel = level;
}

void Write(LogLevel level, std::string_view message) {
  std::lock_guard lock(Lock());
  auto& s = State();
  // Relies on the enumerators being declared in rising severity: a minimum of Warning drops Info
  // and keeps Error.
  if (level < s.minLevel) return;
  if (s.stderrEnabled) {
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()),
                 message.data());
  }
  // Copy so that a sink may remove itself while being called.
  auto sinks = s.sinks;
  for (auto& e : sinks) e.sink(level, message);
}

}  // namespace log

// The sink holds this, which is why the class cannot be copied; entries_ is declared before id_,
// so it exists before the first message can arrive.
LogCapture::LogCapture()
    : id_(log::AddSink([this](LogLevel level, std::string_view text) {
        entries_.push_back({level, std::string(text)});
      })) {}

LogCapture::~LogCapture() {
  log::RemoveSink(id_);
}

bool LogCapture::Contains(std::string_view text) const {
  for (auto& e : entries_)
    if (e.text.find(text) != std::string::npos) return true;
  return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
  for (auto& e : entries_)
    if (e.level == level && e.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace engine
