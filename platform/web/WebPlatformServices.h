// WebPlatformServices: the device services in a browser page — the alert as a dialog over the
// game (the page's own, in the game's colours), pages in a new tab, the clipboard, the share
// sheet (the Web Share API where there is one, a download of the picture otherwise), a tick
// of the Vibration API where the device has one, and the browser's file picker (the chosen file
// is copied into the page's memory file system, and its path handed over).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/device/DeviceServices.h"

namespace platform::web {

class WebPlatformServices final : public engine::DeviceServices {
 public:
  static constexpr int VIBRATION_MS = 40;

  WebPlatformServices() = default;
  ~WebPlatformServices() override;
  WebPlatformServices(const WebPlatformServices&) = delete;
  WebPlatformServices& operator=(const WebPlatformServices&) = delete;

  // The dialog is not modal: `onClose` runs when the player picks a button (or the dialog is
  // closed by a newer one, with the second button).
  void ShowAlert(const std::string& title, const std::string& message,
                 const std::string& firstButton, const std::string& secondButton,
                 std::function<void(bool first)> onClose) override;
  void Vibrate() override;
  bool OpenUrl(const std::string& url) override;
  bool SetClipboardText(const std::string& text) override;
  bool SharePicture(const std::string& path, const std::string& message) override;
  // Every browser has a picker. Asked again while one is open (a browser that never says it was
  // cancelled), the older request is answered Cancelled.
  [[nodiscard]] bool CanChooseFiles() const override { return true; }
  bool OpenFileChooser(const std::string& title, const std::vector<std::string>& extensions,
                       std::function<void(const engine::FileChoice&)> onChosen) override;

  // From the page: the picker gave `path` (empty: cancelled). False when no request was waiting
  // (the file came some other way: the caller treats it as dropped).
  static bool FileChosen(const std::string& path);

  // From the page: the dialog `id` was closed with the first button or not.
  static void AlertClosed(int id, bool first);

 private:
  static inline WebPlatformServices* current_ = nullptr;
  std::map<int, std::function<void(bool)>> pending_;
  std::function<void(const engine::FileChoice&)> chooser_;
  int nextAlert_ = 1;
};

}  // namespace platform::web
