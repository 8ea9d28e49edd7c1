// Whole-file I/O for saves, settings and pictures. Writes go through a temporary file in the
// same folder, fsync and a rename, so a crash leaves either the old file or the new one.
// Does not interpret contents; errors name the file and the fault.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace engine::files {

[[nodiscard]] bool Exists(const std::string& path);
[[nodiscard]] bool IsDirectory(const std::string& path);
Result<std::string> ReadText(const std::string& path);
Result<std::vector<uint8_t>> ReadBytes(const std::string& path);
Result<void> WriteText(const std::string& path, const std::string& text);
Result<void> WriteBytes(const std::string& path, std::span<const uint8_t> bytes);
Result<void> Delete(const std::string& path);  // a missing file is not an error
Result<void> CreateDirectories(const std::string& path);
Result<void> Rename(const std::string& from, const std::string& to);
// File names (not paths) in a folder, sorted; empty when the folder is missing.
[[nodiscard]] std::vector<std::string> List(const std::string& folder);

// Joins with exactly one '/'.
[[nodiscard]] std::string Join(const std::string& a, const std::string& b);
// True when `path`, once normalised, stays inside `root` (no "..", no absolute escape).
[[nodiscard]] bool IsInside(const std::string& root, const std::string& path);
// A file name built from outside text: keeps letters, digits, '-', '_', '.', no leading dot,
// at most 100 characters; never empty (falls back to `fallback`).
[[nodiscard]] std::string SanitizeFileName(const std::string& name, const std::string& fallback = "file");

// True for the name of a temporary file that an atomic write leaves behind when the process
// dies before its rename ("<name>.tmp<digits>").
[[nodiscard]] bool IsTempFileName(const std::string& name);
// Removes such leftovers from `folder` (not recursive); returns how many went.
int RemoveTempFiles(const std::string& folder);

// For crash tests: when set, the next atomic write stops after writing this many bytes of the
// temporary file and reports failure, as if the process had died there.
void SetWriteFaultAfterBytes(long bytes);
// For full-disk tests: while `osError` is set (ENOSPC, EDQUOT, …), every atomic write fails with
// it once `afterBytes` bytes of its temporary file are written, as a full disk does; 0 clears.
void SetWriteError(int osError, long afterBytes = 0);

}  // namespace engine::files
