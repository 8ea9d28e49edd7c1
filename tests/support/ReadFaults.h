// Files that are there but cannot be read. Root reads past chmod 000, so an unreadable file is
// made another way: a folder or a FIFO in its place, or an injected I/O error on its path
// (the file itself stays as it is).
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/io/Files.h"

namespace testing_support {

enum class UnreadableKind { Folder, Fifo, IoError };

inline const char* KindName(UnreadableKind kind) {
  switch (kind) {
    case UnreadableKind::Folder:
      return "Folder";
    case UnreadableKind::Fifo:
      return "Fifo";
    case UnreadableKind::IoError:
      return "IoError";
  }
  return "?";
}

class ScopedUnreadable {
 public:
  // Folder and Fifo replace nothing: `path` must not exist yet (its folder is created).
  ScopedUnreadable(std::string path, UnreadableKind kind) : path_(std::move(path)), kind_(kind) {
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    switch (kind_) {
      case UnreadableKind::Folder:
        std::filesystem::create_directories(path_ + "/inside");
        break;
      case UnreadableKind::Fifo:
        ::mkfifo(path_.c_str(), 0644);
        break;
      case UnreadableKind::IoError:
        engine::files::SetReadError(path_, EIO);
        break;
    }
  }
  ~ScopedUnreadable() { Clear(); }
  ScopedUnreadable(const ScopedUnreadable&) = delete;
  ScopedUnreadable& operator=(const ScopedUnreadable&) = delete;

  // Ends the injected error; a folder or FIFO stays for the test to look at.
  void Clear() {
    if (kind_ == UnreadableKind::IoError) engine::files::SetReadError({}, 0);
  }

 private:
  std::string path_;
  UnreadableKind kind_;
};

}  // namespace testing_support
