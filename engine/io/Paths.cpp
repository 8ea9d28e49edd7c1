#include "engine/io/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/io/Files.h"

#ifndef TESSERA_DEFAULT_ASSETS_DIR
#define TESSERA_DEFAULT_ASSETS_DIR "assets"
#endif
// Where an installed copy keeps its content, from the folder of its executable.
#ifndef TESSERA_INSTALLED_ASSETS_DIR
#define TESSERA_INSTALLED_ASSETS_DIR "../share/tessera"
#endif

namespace engine::paths {
namespace {

std::optional<std::string>& DataOverride() {
  static std::optional<std::string> value;
  return value;
}
std::optional<std::string>& AssetsOverride() {
  static std::optional<std::string> value;
  return value;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The content beside an installed (or relocated) executable, or empty when there is none: a
// folder with the packs list, so a stray share/tessera does not count.
std::string InstalledAssets() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return {};
  const std::filesystem::path folder = (exe.parent_path() / TESSERA_INSTALLED_ASSETS_DIR).lexically_normal();
  if (!std::filesystem::is_regular_file(folder / "packs.json", error)) return {};
  std::string path = folder.string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string Home() {
  std::string home = Env("HOME");
  return home.empty() ? std::string("/tmp") : home;
}

}  // namespace

const std::string& PersistentDataPath() {
  thread_local std::string cached;  // a background import asks too
  auto& override = DataOverride();
  if (override) return *override;
  std::string path = Env("TESSERA_DATA_DIR");
  if (path.empty()) {
    std::string xdg = Env("XDG_DATA_HOME");
    path = files::Join(xdg.empty() ? files::Join(Home(), ".local/share") : xdg, "tessera");
  }
  cached = path;
  return cached;
}

void SetPersistentDataPath(std::string path) { DataOverride() = std::move(path); }

const std::string& AssetsPath() {
  thread_local std::string cached;
  auto& override = AssetsOverride();
  if (override) return *override;
  std::string path = Env("TESSERA_ASSETS_DIR");
  static const std::string installed = InstalledAssets();  // the executable does not move
  if (path.empty()) path = installed;
  cached = path.empty() ? std::string(TESSERA_DEFAULT_ASSETS_DIR) : path;
  return cached;
}

void SetAssetsPath(std::string path) { AssetsOverride() = std::move(path); }

std::string PicturesPath() {
  std::string xdg = Env("XDG_PICTURES_DIR");
  return xdg.empty() ? files::Join(Home(), "Pictures") : xdg;
}

}  // namespace engine::paths
