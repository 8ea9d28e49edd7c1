// Stored settings: integers and texts by key, kept in the persistent data folder as one JSON
// file. Every change is durable by the next Flush (explicit, at quit, or about a second after
// the change via Tick); writes are atomic. A file that is there but cannot be read is held (never
// written over in this run); a damaged one is kept aside under a name of its own. Does not store
// secrets in any special way.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <variant>

#include "engine/base/Result.h"

namespace engine {

class Settings {
 public:
  // What reading the file found. Held: it is there but could not be read, and is left as it is;
  // changes stay in memory only. KeptAside: it was damaged and moved aside; the store starts
  // empty. CopyKeptAside: some values could not be kept; a copy of the file as it was went aside.
  enum class ReadOutcome { Fine, Held, KeptAside, CopyKeptAside };
  static constexpr size_t MAX_FILE_BYTES = size_t{8} << 20;

  // The file is <folder>/settings.json; an empty folder means the persistent data folder,
  // resolved when the file is first read.
  explicit Settings(std::string folder = {});
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  [[nodiscard]] int GetInt(const std::string& key, int fallback = 0);
  [[nodiscard]] std::string GetString(const std::string& key, const std::string& fallback = {});
  void SetInt(const std::string& key, int value);
  void SetString(const std::string& key, const std::string& value);
  [[nodiscard]] bool HasKey(const std::string& key);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  // Writes now if anything changed. A failure is logged once per failing streak (the file and
  // the OS error); the changes stay pending and the next flush tries again.
  Result<void> Flush();
  void Tick();                    // flushes when a change is older than about a second
  [[nodiscard]] bool Dirty() const { return dirty_; }
  // True from a failed write until the next one that succeeds.
  [[nodiscard]] bool WriteFailing() const { return writeFailing_; }
  [[nodiscard]] std::string FilePath() const;
  // Drops what is in memory and reads the file again (tests: "a new process").
  void Reload();

  // Reads the file if that has not happened yet, and says what the read found.
  [[nodiscard]] ReadOutcome Outcome();
  // Counts read problems so far: a watcher tells a new one by a change (does not read the file).
  [[nodiscard]] int ReadProblems() const { return readProblems_; }
  [[nodiscard]] ReadOutcome LastOutcome() const { return outcome_; }
  // For callers that find a stored value out of its range: keeps a copy of the file as it was
  // (once per run) before they store a sound one, and reports it like a damaged value.
  void KeepCopyAside(const std::string& why);

 private:
  void EnsureLoaded();
  void MarkDirty();

  using Value = std::variant<int, std::string>;
  std::string folder_;
  std::map<std::string, Value> values_;
  bool loaded_ = false;
  bool dirty_ = false;
  bool writeFailing_ = false;
  int failedWrites_ = 0;
  ReadOutcome outcome_ = ReadOutcome::Fine;
  int readProblems_ = 0;
  bool copyKept_ = false;
  std::chrono::steady_clock::time_point dirtySince_{};
};

}  // namespace engine
