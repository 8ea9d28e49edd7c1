// DeviceServices: what the game asks of the device beyond drawing and sound — a native
// two-button alert, vibration, opening a page in the browser, the clipboard, a file chooser,
// game services.
// This base is the null twin: it shows nothing and records each request (headless runs and
// tests); a platform installs its own with engine.Install<DeviceServices>(...) and puts this one
// back when it closes. Does not quit: Engine::Quit does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

// What a file chooser gave: a file, nothing (the player closed it), or no chooser after all (it
// could not be shown: the caller offers another way).
struct FileChoice {
  enum class Outcome { Chosen, Cancelled, Unavailable };
  Outcome outcome = Outcome::Cancelled;
  std::string path;
};

class DeviceServices : public Service {
 public:
  explicit DeviceServices(Engine&) {}
  DeviceServices() = default;

  // Shows a two-button alert; `onClose` gets true for the first button, false for the second.
  // An alert that cannot be shown closes with the second, the button that changes nothing. On
  // desktop the box is modal, so `onClose` runs before ShowAlert returns. The null device
  // answers at once with `alertAnswer` (the second button unless a test says otherwise).
  virtual void ShowAlert(const std::string& title, const std::string& /*message*/,
                         const std::string& /*firstButton*/, const std::string& /*secondButton*/,
                         std::function<void(bool first)> onClose) {
    record.push_back("alert:" + title);
    if (onClose) onClose(alertAnswer);
  }
  // A short tick where the device can vibrate; nothing elsewhere.
  virtual void Vibrate() { record.push_back("vibrate"); }
  // Opens an http(s) page (IsWebUrl) in the system browser; false when it cannot or did not.
  virtual bool OpenUrl(const std::string& url) {
    record.push_back("url:" + url);
    return false;
  }
  virtual bool SetClipboardText(const std::string& text) {
    record.push_back("clipboard:" + text);
    return false;
  }
  // Hands a saved picture (PNG or GIF) with its message to the device's share sheet (in the
  // browser: the share sheet where there is one, a download otherwise); false where there is no
  // such thing (the desktop keeps the saved file).
  virtual bool SharePicture(const std::string& path, const std::string& /*message*/) {
    record.push_back("share:" + path);
    return false;
  }
  // The platform's own file chooser, where there is one. `extensions` (lower case, no dot) are
  // the kinds offered; `onChosen` runs later, on the frame loop's thread, once. False, without a
  // call, when there is no chooser here. Asked again while one is open, a platform either
  // refuses (false; the open one goes on) or answers the open one Cancelled and opens anew.
  [[nodiscard]] virtual bool CanChooseFiles() const { return canChooseFiles; }
  virtual bool OpenFileChooser(const std::string& title, const std::vector<std::string>& extensions,
                               std::function<void(const FileChoice&)> onChosen) {
    record.push_back("choosefile:" + title);
    if (!canChooseFiles || pendingChoice) return false;
    chooserExtensions = extensions;
    pendingChoice = std::move(onChosen);
    return true;
  }
  // Leaderboards and achievements: no provider here, so initialising never succeeds.
  virtual bool GameServicesAvailable() const { return false; }
  virtual bool GameServicesInitialised() const { return false; }
  virtual void InitialiseGameServices() { record.push_back("gameservices:initialise"); }
  virtual void ShowLeaderboard() { record.push_back("leaderboard"); }
  virtual void ShowAchievements() { record.push_back("achievements"); }

  // What was asked, for tests; and the answer the null alert gives.
  std::vector<std::string> record;
  bool alertAnswer = false;
  // The null chooser: a test turns it on, then answers through AnswerFileChooser.
  bool canChooseFiles = false;
  std::vector<std::string> chooserExtensions;
  std::function<void(const FileChoice&)> pendingChoice;
  void AnswerFileChooser(const FileChoice& choice) {
    auto answer = std::move(pendingChoice);
    pendingChoice = nullptr;
    if (answer) answer(choice);
  }
};

// True for an http:// or https:// address with a host and no spaces or control characters: the
// only kind the game opens, and one a browser launcher cannot mistake for an option or a file.
[[nodiscard]] inline bool IsWebUrl(const std::string& url) {
  size_t hostStart = 0;
  if (url.rfind("https://", 0) == 0)
    hostStart = 8;
  else if (url.rfind("http://", 0) == 0)
    hostStart = 7;
  else
    return false;
  if (url.size() <= hostStart || url[hostStart] == '/') return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

}  // namespace engine
