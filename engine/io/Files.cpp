/*
 * Reads, writes, moves and deletes files, and checks paths and names. Writes go through
 * WriteAtomic, which fills a temporary file beside the target and renames it over the target;
 * reads go through ReadAll, which takes only regular files and works within a byte limit. Held
 * paths and the injected read error share one mutex and are matched by Key, while the write faults
 * and the observer are atomics. Several operations call the observer after they succeed, on
 * whichever thread made the change.
 */
#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ctime>
#include <map>
#include <mutex>
#include <random>

namespace engine::files {
namespace fs = std::filesystem;

namespace {
// Atomic: saves are also written from the FileWriter's worker thread.
std::atomic<long> g_faultAfterBytes{-1};
// An errno value, or 0 for none. WriteAtomic only reads it, so it stays in force until set back.
std::atomic<int> g_writeError{0};
std::atomic<long> g_writeErrorAfterBytes{0};
// WriteAtomic builds temporary names with this mark and IsTempFileName recognises them by it, so
// both must keep to the same form: mark, then digits.
constexpr const char* TEMP_MARK = ".tessera-partial-";

// Held files and injected read errors, by normalised path: "a//b" and "a/b" are one file.
std::mutex g_mutex;
std::map<std::string, std::string> g_held;
std::string g_readErrorPath;
int g_readError = 0;

std::atomic<ChangeObserver> g_changeObserver{nullptr};

void NotifyChange() {
  // Loaded once into a local, so clearing the observer between the test and the call cannot lead
  // to a null call.
  if (ChangeObserver observer = g_changeObserver.load()) observer();
}

// Works on the text alone, so the file need not exist and links are not resolved: "a/./b/../c"
// becomes "a/c".
std::string Key(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// Reads errno, so it has to run before the close and unlink of a cleanup, which may overwrite it.
Error IoError(const std::string& what, const std::string& path) {
  return MakeError(what + " '" + path + "': " + std::strerror(errno));
}

Result<void> WriteAtomic(const std::string& path, const void* data, size_t size) {
  {
    // Locked for the lookup only, so a slow write does not block other threads; a refusal comes
    // before anything is created on disk.
    std::lock_guard lock(g_mutex);
    if (auto it = g_held.find(Key(path)); it != g_held.end())
      return MakeError("'" + path + "' " + HELD_MARK + " (" + it->second + ")");
  }
  const fs::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    // The error is not looked at here: without the folder, the open below fails and reports it.
    fs::create_directories(target.parent_path(), ec);
  }
  // One generator per thread, since a shared one would need a lock.
  thread_local std::mt19937 rng(std::random_device{}());
  // Built from the full path, so it lies in the target's folder: rename cannot move a file to
  // another file system.
  const std::string temp = path + TEMP_MARK + std::to_string(rng() % 1000000);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Name the file being saved: the temporary name means nothing to whoever reads the log.
  if (fd < 0) return IoError("cannot create a temporary file for", path);
  const char* bytes = static_cast<const char*>(data);
  size_t todo = size;
  // The exchange reads the fault and disarms it, so it hits one write only. -1 means none, while 0
  // stops before the first byte.
  const long faultAfter = g_faultAfterBytes.exchange(-1);
  if (faultAfter >= 0) todo = std::min(todo, static_cast<size_t>(faultAfter));
  const int writeError = g_writeError.load();
  const long writeErrorAfter = g_writeErrorAfterBytes.load();
  size_t done = 0;
  while (done < todo) {
    size_t chunk = todo - done;
    ssize_t n = -1;
    const size_t room = static_cast<size_t>(writeErrorAfter);
    // With a limit of 100 and 250 bytes to write, the first chunk is cut to 100; the next has no
    // room, becomes 0 and raises the error. Content of 80 bytes fits and succeeds.
    if (writeError != 0 && done + chunk > room) chunk = room > done ? room - done : 0;
    if (chunk > 0) {
      n = ::write(fd, bytes + done, chunk);
    } else {
      errno = writeError;  // simulated full disk: what fitted went in, the rest does not
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      Error e = IoError("cannot write", path);
      ::close(fd);
      ::unlink(temp.c_str());
      return e;
    }
    // write may take fewer bytes than asked, so the loop goes on from what was really written.
    done += static_cast<size_t>(n);
  }
  if (faultAfter >= 0) {
    // Simulated crash: the temporary file stays behind, the target is untouched.
    ::close(fd);
    return MakeError("write of '" + path + "' interrupted");
  }
  // Flushed before the rename; otherwise a power cut could leave the target's name on content that
  // never reached the disk.
  if (::fsync(fd) != 0) {
    Error e = IoError("cannot flush", path);
    ::close(fd);
    ::unlink(temp.c_str());
    return e;
  }
  // close can report a late write error, so it is checked while the old target is still in place.
  if (::close(fd) != 0) {
    Error e = IoError("cannot close", path);
    ::unlink(temp.c_str());
    return e;
  }
  // Replaces the target in one step: another reader finds either the old content or the new, and a
  // failure leaves the old file as it was.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Error e = IoError("cannot replace", path);
    ::unlink(temp.c_str());
    return e;
  }
  NotifyChange();
  return {};
}

template <typename Container>
Result<Container> ReadAll(const std::string& path, size_t maxBytes, bool head, ReadFault* fault) {
  ReadFault ignored = ReadFault::None;
  // Lets the code below set the reason without testing for a null `fault`.
  ReadFault& why = fault ? *fault : ignored;
  why = ReadFault::None;
  {
    std::lock_guard lock(g_mutex);
    if (g_readError != 0 && Key(path) == g_readErrorPath) {
      why = ReadFault::Unreadable;
      // Puts the injected code where a real failure would, since IoError takes its text from
      // errno.
      errno = g_readError;
      return IoError("cannot read", path);
    }
  }
  // Non-blocking: opening a FIFO for reading would otherwise wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // ENOTDIR also means missing: something earlier in the path is not a folder.
    why = errno == ENOENT || errno == ENOTDIR ? ReadFault::Missing : ReadFault::Unreadable;
    return IoError("cannot open", path);
  }
  // Closes the descriptor on each of the many returns below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asks the open descriptor rather than the path, so the answer is about the file being read even
  // if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    why = ReadFault::Unreadable;
    return IoError("cannot read", path);
  }
  if (!S_ISREG(info.st_mode)) {
    why = ReadFault::NotAFile;
    const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                       : S_ISFIFO(info.st_mode) ? "a FIFO"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "a device";
    return MakeError("cannot read '" + path + "': it is " + kind + ", not a file");
  }
  const auto size = static_cast<uint64_t>(info.st_size);
  if (!head && size > maxBytes) {
    why = ReadFault::TooLarge;
    return MakeError("cannot read '" + path + "': " + std::to_string(size) + " bytes, more than the " +
                     std::to_string(maxBytes) + " a file of its kind can hold");
  }
  // The size is a hint: the file may grow or shrink while it is read. One byte more than the
  // limit tells a file that grew past it.
  Container out;
  // The spare byte lets an unchanged file end without growing the buffer: for 10 bytes the buffer
  // has 11, the first read fills 10 and the next returns 0.
  out.resize(head ? maxBytes : static_cast<size_t>(size) + 1);
  size_t done = 0;
  for (;;) {
    if (done == out.size()) {
      // A full buffer already larger than maxBytes proves the file is over the limit, so reading
      // stops and the check below reports it.
      if (head || out.size() > maxBytes) break;
      // A full buffer of 11 grows to 4118, or to 1001 if maxBytes is 1000.
      out.resize(std::min(out.size() * 2 + 4096, maxBytes + 1));
    }
    const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = ReadFault::Unreadable;
      return IoError("cannot read", path);
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (!head && done > maxBytes) {
    why = ReadFault::TooLarge;
    return MakeError("cannot read '" + path + "': it grew past the " + std::to_string(maxBytes) +
                     " bytes a file of its kind can hold");
  }
  // Drops the unused tail; a head read of 16 bytes from a 10-byte file returns 10.
  out.resize(done);
  return out;
}

// UTC with the year first, so stamps sort by time. They are exact only to the second, which is why
// Aside may need to add a number.
std::string StampNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// rename() that never replaces an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef __EMSCRIPTEN__
  // The browser's file system has neither the flag nor hard links; one page runs one thread, so
  // nothing can appear between the look and the rename.
  struct stat existing {};
  // lstat does not follow links, so even a dangling link counts as taken. Aside reads errno, so
  // EEXIST is set by hand.
  if (::lstat(to.c_str(), &existing) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
#else
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Only these two codes lead to the hard link. Any other, EEXIST included, is the final answer
  // and stays in errno for Aside.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a hard link cannot replace either.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
#endif
}

// Tries the plain stamped name first, then the same with "-2", "-3" and so on up to "-999", and
// returns the name that was free.
Result<std::string> Aside(const std::string& path, const std::string& label, bool copy) {
  const std::string base = path + "." + label + "-" + StampNow();
  for (int n = 1; n < 1000; ++n) {
    const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
    if (copy) {
      std::error_code ec;
      if (fs::exists(candidate, ec)) continue;
      // copy_file with the default options refuses to replace an existing file.
      if (fs::copy_file(path, candidate, ec)) return candidate;
      // The name was taken between the exists check and the copy, so the next number is tried.
      if (ec == std::errc::file_exists) continue;
      return MakeError("cannot copy '" + path + "' to '" + candidate + "': " + ec.message());
    }
    if (RenameNoReplace(path, candidate)) return candidate;
    // Only a taken name is worth another try; other errors would come back for each candidate.
    if (errno != EEXIST) return IoError("cannot move aside", path);
  }
  return MakeError("cannot move aside '" + path + "': too many earlier copies");
}

}  // namespace

bool Exists(const std::string& path) {
  std::error_code ec;
  // With an error code passed in, a failed lookup gives false instead of throwing.
  return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

const char* ReadFaultName(ReadFault fault) {
  switch (fault) {
    case ReadFault::None:
      return "none";
    case ReadFault::Missing:
      return "missing";
    case ReadFault::NotAFile:
      return "not a file";
    case ReadFault::TooLarge:
      return "too large";
    case ReadFault::Unreadable:
      return "unreadable";
  }
  return "unknown";
}

Result<std::string> ReadText(const std::string& path, size_t maxBytes, ReadFault* fault) {
  return ReadAll<std::string>(path, maxBytes, false, fault);
}
Result<std::vector<uint8_t>> ReadBytes(const std::string& path, size_t maxBytes, ReadFault* fault) {
  return ReadAll<std::vector<uint8_t>>(path, maxBytes, false, fault);
}
Result<std::vector<uint8_t>> ReadHead(const std::string& path, size_t count, ReadFault* fault) {
  return ReadAll<std::vector<uint8_t>>(path, count, true, fault);
}

void Hold(const std::string& path, const std::string& why) {
  std::lock_guard lock(g_mutex);
  // A second Hold replaces the reason and does not count up, so one Release ends it.
  g_held[Key(path)] = why;
}

bool IsHeldRefusal(const std::string& errorMessage) {
  // Recognises the refusal by its text, so WriteAtomic must keep HELD_MARK in the message.
  return errorMessage.find(HELD_MARK) != std::string::npos;
}

void Release(const std::string& path) {
  std::lock_guard lock(g_mutex);
  g_held.erase(Key(path));
}

void ReleaseAll() {
  std::lock_guard lock(g_mutex);
  g_held.clear();
}

bool IsHeld(const std::string& path) {
  std::lock_guard lock(g_mutex);
  return g_held.count(Key(path)) != 0;
}

// Holds one path at a time: a new call replaces the last, and an empty path turns the error off.
void SetReadError(const std::string& path, int osError) {
  std::lock_guard lock(g_mutex);
  g_readErrorPath = path.empty() ? std::string() : Key(path);
  g_readError = path.empty() ? 0 : osError;
}

Result<void> WriteText(const std::string& path, const std::string& text) {
  return WriteAtomic(path, text.data(), text.size());
}

Result<void> WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
  return WriteAtomic(path, bytes.data(), bytes.size());
}

// A missing file counts as deletable because Delete succeeds on it. The status is that of a link
// itself, not of its target.
bool CanDelete(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(path, ec).type();
  return type == fs::file_type::not_found || type == fs::file_type::regular || type == fs::file_type::symlink;
}

Result<void> Delete(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return {};
  if (status.type() != fs::file_type::regular && status.type() != fs::file_type::symlink)
    return MakeError("cannot delete '" + path + "': it is not a file");
  // For a link this removes the link and leaves its target alone.
  fs::remove(path, ec);
  if (ec) return MakeError("cannot delete '" + path + "': " + ec.message());
  NotifyChange();
  return {};
}

Result<void> CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return MakeError("cannot create folder '" + path + "': " + ec.message());
  return {};
}

Result<std::string> KeepAside(const std::string& path, const std::string& label) {
  return Aside(path, label, false);
}

Result<std::string> CopyAside(const std::string& path, const std::string& label) {
  return Aside(path, label, true);
}

Result<void> Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  // Replaces an existing file at `to`, unlike the moves made by KeepAside.
  fs::rename(from, to, ec);
  if (ec) return MakeError("cannot rename '" + from + "' to '" + to + "': " + ec.message());
  NotifyChange();
  return {};
}

void SetChangeObserver(ChangeObserver observer) {
  g_changeObserver.store(observer);
}

// Returns bare names without the folder, sorted because directory order is unspecified. A folder
// that cannot be opened gives an empty list.
std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Puts one slash at the seam: "a/" and "/b" give "a/b". A leading slash in `b` does not make it
// replace `a`, as it would with the path operator.
std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const bool aSlash = a.back() == '/';
  const bool bSlash = b.front() == '/';
  if (aSlash && bSlash) return a + b.substr(1);
  if (aSlash || bSlash) return a + b;
  return a + "/" + b;
}

namespace {
// True only strictly below `r`. Against "/a", the path "/a/b" gives "b" and passes; "/a" gives "."
// and "/ab" gives "../ab", so both fail, though a plain prefix test would accept "/ab".
bool IsInsideLexically(const fs::path& r, const fs::path& p) {
  const fs::path rel = p.lexically_relative(r);
  if (rel.empty() || rel == ".") return false;
  const auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}
}  // namespace

bool IsInside(const std::string& root, const std::string& path) {
  const fs::path r = fs::path(root).lexically_normal();
  // A relative path is taken from the root, not from the working directory. Normalising brings
  // climbs to light: under "/a", "x/../../y" becomes "/y".
  const fs::path p = (fs::path(path).is_absolute() ? fs::path(path) : r / path).lexically_normal();
  if (!IsInsideLexically(r, p)) return false;
  // A link inside the folder may point anywhere: compare where both really are.
  std::error_code ec;
  // The weak form accepts trailing parts that do not exist yet, so a file still to be created can
  // be checked. An error counts as outside.
  const fs::path realRoot = fs::weakly_canonical(r, ec);
  if (ec) return false;
  const fs::path realPath = fs::weakly_canonical(p, ec);
  if (ec) return false;
  return IsInsideLexically(realRoot, realPath);
}

// Spaces become underscores and other characters outside the accepted set vanish: "my map?.txt"
// gives "my_map.txt". Leading dots go too, so ".." ends up empty and yields the fallback, which is
// returned unchecked.
std::string SanitizeFileName(const std::string& name, const std::string& fallback) {
  std::string out;
  for (char ch : name) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes above 127.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out.push_back(ch);
    else if (c == ' ') out.push_back('_');
    if (out.size() >= 100) break;
  }
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  return out.empty() ? fallback : out;
}

bool IsTempFileName(const std::string& name) {
  const size_t mark = name.rfind(TEMP_MARK);
  // A mark at the very start is refused, since WriteAtomic puts the target's name before it.
  if (mark == std::string::npos || mark == 0) return false;
  const size_t digits = mark + std::strlen(TEMP_MARK);
  return digits < name.size() &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

int RemoveTempFiles(const std::string& folder) {
  int removed = 0;
  // List hands back a finished vector, so deleting inside the loop does not disturb the walk.
  for (const std::string& name : List(folder)) {
    if (!IsTempFileName(name)) continue;
    const std::string path = Join(folder, name);
    std::error_code ec;
    // Links and folders with a matching name are left alone, and only files really removed are
    // counted.
    if (fs::symlink_status(path, ec).type() == fs::file_type::regular && fs::remove(path, ec)) ++removed;
  }
  return removed;
}

void SetWriteFaultAfterBytes(long bytes) { g_faultAfterBytes = bytes; }

void SetWriteError(int osError, long afterBytes) {
  g_writeError = osError;
  // Clamped because WriteAtomic casts the limit to size_t, where a negative number would become a
  // huge one.
  g_writeErrorAfterBytes = std::max(0L, afterBytes);
}

}  // namespace engine::files
