// Whole-file I/O for saves, settings and pictures. Writes go through a temporary file in the
// same folder, fsync and a rename, so a crash leaves either the old file or the new one.
// Does not interpret contents; errors name the file and the fault.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/base/Result.h"

namespace engine::files {

[[nodiscard]] bool Exists(const std::string& path);
[[nodiscard]] bool IsDirectory(const std::string& path);

// Why a read failed, for callers that treat a missing file differently from one that is there
// but cannot be read.
enum class ReadFault {
  None,
  Missing,     // nothing at the path
  NotAFile,    // a folder, FIFO, device or socket in its place
  TooLarge,    // larger than the limit the caller gave for its kind
  Unreadable,  // there, but the system refused it (permission, I/O error)
};
[[nodiscard]] const char* ReadFaultName(ReadFault fault);

// A limit for reads whose caller has no tighter one of its own.
inline constexpr size_t DEFAULT_READ_LIMIT = size_t{512} << 20;

// Reads never block (the file is opened non-blocking, so a FIFO cannot stall them), refuse
// anything but a regular file, and refuse a file larger than `maxBytes` before reading it.
Result<std::string> ReadText(const std::string& path, size_t maxBytes = DEFAULT_READ_LIMIT,
                             ReadFault* fault = nullptr);
Result<std::vector<uint8_t>> ReadBytes(const std::string& path, size_t maxBytes = DEFAULT_READ_LIMIT,
                                       ReadFault* fault = nullptr);
// Reads only the first `count` bytes (or fewer when the file is shorter), with the same checks.
Result<std::vector<uint8_t>> ReadHead(const std::string& path, size_t count, ReadFault* fault = nullptr);

// A held file exists but could not be read: until the run ends or it is released, no write
// through this module replaces it, so what it holds is there when it can be read again. Any
// thread may ask; the writes of every thread are refused.
void Hold(const std::string& path, const std::string& why);
// The error of a write refused because its file is held says so with this text: callers that
// report failures to the player can tell it from a full disk (the player heard of it already).
inline constexpr const char* HELD_MARK = "is left as it is: it could not be read";
[[nodiscard]] bool IsHeldRefusal(const std::string& errorMessage);
void Release(const std::string& path);
void ReleaseAll();
[[nodiscard]] bool IsHeld(const std::string& path);

// Writes to a held path fail without touching it.
Result<void> WriteText(const std::string& path, const std::string& text);
Result<void> WriteBytes(const std::string& path, std::span<const uint8_t> bytes);
// A missing file is not an error; anything but a regular file or a link is refused (a folder
// in the place of a save is not the game's to remove).
Result<void> Delete(const std::string& path);
// True when Delete would not refuse the path for what it is: missing, a file or a link.
[[nodiscard]] bool CanDelete(const std::string& path);
Result<void> CreateDirectories(const std::string& path);
Result<void> Rename(const std::string& from, const std::string& to);
// Moves a damaged file out of the way under a name no earlier copy has:
// "<path>.<label>-<UTC date and time>" with "-2", "-3", … when that is taken. Returns the new path.
Result<std::string> KeepAside(const std::string& path, const std::string& label);
// The same, but copies: the original stays where it is.
Result<std::string> CopyAside(const std::string& path, const std::string& label);
// File names (not paths) in a folder, sorted; empty when the folder is missing.
[[nodiscard]] std::vector<std::string> List(const std::string& folder);

// Joins with exactly one '/'.
[[nodiscard]] std::string Join(const std::string& a, const std::string& b);
// True when `path`, once normalised, stays inside `root` (no "..", no absolute escape), and
// still does once the symbolic links of both are followed.
[[nodiscard]] bool IsInside(const std::string& root, const std::string& path);
// A file name built from outside text: keeps letters, digits, '-', '_', '.', no leading dot,
// at most 100 characters; never empty (falls back to `fallback`).
[[nodiscard]] std::string SanitizeFileName(const std::string& name, const std::string& fallback = "file");

// True for the name of a temporary file that an atomic write leaves behind when the process
// dies before its rename ("<name>.tessera-partial-<digits>"): a name no player picks by chance.
[[nodiscard]] bool IsTempFileName(const std::string& name);
// Removes such leftovers (regular files only) from `folder` (not recursive); returns how many went.
int RemoveTempFiles(const std::string& folder);

// For crash tests: when set, the next atomic write stops after writing this many bytes of the
// temporary file and reports failure, as if the process had died there.
void SetWriteFaultAfterBytes(long bytes);
// For full-disk tests: while `osError` is set (ENOSPC, EDQUOT, …), every atomic write fails with
// it once `afterBytes` bytes of its temporary file are written, as a full disk does; 0 clears.
void SetWriteError(int osError, long afterBytes = 0);
// For unreadable-file tests (root reads past chmod 000): while set, reads of `path` fail with
// `osError` as a failing disk does; an empty path clears.
void SetReadError(const std::string& path, int osError);

// Called after each file this module writes, replaces, renames or deletes (from the thread that
// did it): the browser build copies its data folder to the page's storage then. Null: none.
using ChangeObserver = void (*)();
void SetChangeObserver(ChangeObserver observer);

}  // namespace engine::files
