// Write faults for tests: a full disk through the write hook (every atomic write fails with
// ENOSPC) or a read-only data folder through chmod. Root ignores folder permissions, so the
// read-only case reports whether it can work here, for a GTEST_SKIP with the reason.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/Files.h"

namespace testing_support {

enum class WriteFault { DiskFull, ReadOnlyFolder };

inline const char* FaultName(WriteFault fault) {
  return fault == WriteFault::DiskFull ? "DiskFull" : "ReadOnlyFolder";
}

class ScopedWriteFault {
 public:
  // `folders` (existing ones) lose their write permission for ReadOnlyFolder.
  ScopedWriteFault(WriteFault fault, std::vector<std::string> folders)
      : fault_(fault), folders_(std::move(folders)) {
    if (fault_ == WriteFault::DiskFull) {
      // A few bytes fit, as when the last blocks of a disk fill up.
      engine::files::SetWriteError(ENOSPC, 16);
    } else {
      for (const auto& folder : folders_) ::chmod(folder.c_str(), 0555);
    }
    active_ = true;
  }
  ~ScopedWriteFault() { Clear(); }
  ScopedWriteFault(const ScopedWriteFault&) = delete;
  ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

  void Clear() {
    if (!active_) return;
    active_ = false;
    if (fault_ == WriteFault::DiskFull)
      engine::files::SetWriteError(0);
    else
      for (const auto& folder : folders_) ::chmod(folder.c_str(), 0755);
  }

  // The OS error text the failed writes carry.
  [[nodiscard]] std::string OsError() const {
    return std::strerror(fault_ == WriteFault::DiskFull ? ENOSPC : EACCES);
  }

  // Empty when `fault` can be simulated here, else why not.
  static std::string WhyUnavailable(WriteFault fault) {
    if (fault == WriteFault::DiskFull) return {};
    if (::geteuid() == 0) return "running as root: chmod does not stop root's writes";
    return {};
  }
  // After the chmod: false when the folders are still writable (root, odd file systems).
  [[nodiscard]] bool FoldersRefuseWrites() const {
    for (const auto& folder : folders_)
      if (::access(folder.c_str(), W_OK) == 0) return false;
    return true;
  }

 private:
  WriteFault fault_;
  std::vector<std::string> folders_;
  bool active_ = false;
};

}  // namespace testing_support
