#include "engine/io/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace engine::files {
namespace fs = std::filesystem;

namespace {
// Atomic: saves are also written from the FileWriter's worker thread.
std::atomic<long> g_faultAfterBytes{-1};
std::atomic<int> g_writeError{0};
std::atomic<long> g_writeErrorAfterBytes{0};
constexpr const char* TEMP_MARK = ".tmp";

Error IoError(const std::string& what, const std::string& path) {
  return MakeError(what + " '" + path + "': " + std::strerror(errno));
}

Result<void> WriteAtomic(const std::string& path, const void* data, size_t size) {
  const fs::path target(path);
  if (target.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
  }
  thread_local std::mt19937 rng(std::random_device{}());
  const std::string temp = path + TEMP_MARK + std::to_string(rng() % 1000000);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Name the file being saved: the temporary name means nothing to whoever reads the log.
  if (fd < 0) return IoError("cannot create a temporary file for", path);
  const char* bytes = static_cast<const char*>(data);
  size_t todo = size;
  const long faultAfter = g_faultAfterBytes.exchange(-1);
  if (faultAfter >= 0) todo = std::min(todo, static_cast<size_t>(faultAfter));
  const int writeError = g_writeError.load();
  const long writeErrorAfter = g_writeErrorAfterBytes.load();
  size_t done = 0;
  while (done < todo) {
    size_t chunk = todo - done;
    ssize_t n = -1;
    const size_t room = static_cast<size_t>(writeErrorAfter);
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
    done += static_cast<size_t>(n);
  }
  if (faultAfter >= 0) {
    // Simulated crash: the temporary file stays behind, the target is untouched.
    ::close(fd);
    return MakeError("write of '" + path + "' interrupted");
  }
  if (::fsync(fd) != 0) {
    Error e = IoError("cannot flush", path);
    ::close(fd);
    ::unlink(temp.c_str());
    return e;
  }
  if (::close(fd) != 0) {
    Error e = IoError("cannot close", path);
    ::unlink(temp.c_str());
    return e;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    Error e = IoError("cannot replace", path);
    ::unlink(temp.c_str());
    return e;
  }
  return {};
}

template <typename Container>
Result<Container> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return IoError("cannot open", path);
  Container out;
  in.seekg(0, std::ios::end);
  const auto end = in.tellg();
  if (end < 0) return IoError("cannot read", path);
  out.resize(static_cast<size_t>(end));
  in.seekg(0);
  if (!out.empty() && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())))
    return IoError("cannot read", path);
  return out;
}

}  // namespace

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

Result<std::string> ReadText(const std::string& path) { return ReadAll<std::string>(path); }
Result<std::vector<uint8_t>> ReadBytes(const std::string& path) {
  return ReadAll<std::vector<uint8_t>>(path);
}

Result<void> WriteText(const std::string& path, const std::string& text) {
  return WriteAtomic(path, text.data(), text.size());
}

Result<void> WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
  return WriteAtomic(path, bytes.data(), bytes.size());
}

Result<void> Delete(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return MakeError("cannot delete '" + path + "': " + ec.message());
  return {};
}

Result<void> CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return MakeError("cannot create folder '" + path + "': " + ec.message());
  return {};
}

Result<void> Rename(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return MakeError("cannot rename '" + from + "' to '" + to + "': " + ec.message());
  return {};
}

std::vector<std::string> List(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const bool aSlash = a.back() == '/';
  const bool bSlash = b.front() == '/';
  if (aSlash && bSlash) return a + b.substr(1);
  if (aSlash || bSlash) return a + b;
  return a + "/" + b;
}

bool IsInside(const std::string& root, const std::string& path) {
  const fs::path r = fs::path(root).lexically_normal();
  const fs::path p = (fs::path(path).is_absolute() ? fs::path(path) : r / path).lexically_normal();
  const fs::path rel = p.lexically_relative(r);
  if (rel.empty() || rel == ".") return false;
  const auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}

std::string SanitizeFileName(const std::string& name, const std::string& fallback) {
  std::string out;
  for (char ch : name) {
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
  if (mark == std::string::npos || mark == 0) return false;
  const size_t digits = mark + std::strlen(TEMP_MARK);
  return digits < name.size() &&
         std::all_of(name.begin() + static_cast<std::ptrdiff_t>(digits), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

int RemoveTempFiles(const std::string& folder) {
  int removed = 0;
  for (const std::string& name : List(folder)) {
    if (!IsTempFileName(name)) continue;
    const std::string path = Join(folder, name);
    std::error_code ec;
    if (fs::is_regular_file(path, ec) && fs::remove(path, ec)) ++removed;
  }
  return removed;
}

void SetWriteFaultAfterBytes(long bytes) { g_faultAfterBytes = bytes; }

void SetWriteError(int osError, long afterBytes) {
  g_writeError = osError;
  g_writeErrorAfterBytes = std::max(0L, afterBytes);
}

}  // namespace engine::files
