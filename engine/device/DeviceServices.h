// DeviceServices: what the game asks of the device beyond drawing and sound — a native
// two-button alert, vibration, opening a page in the browser, the clipboard, game services.
// This base does nothing (headless runs and tests); a platform installs its own with
// engine.Install<DeviceServices>(...). Does not quit: Engine::Quit does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class DeviceServices : public Service {
 public:
  explicit DeviceServices(Engine&) {}
  DeviceServices() = default;

  // Shows a two-button alert; `onClose` gets true for the first button, false for the second.
  // The null device answers at once with the second button (nothing is shown).
  virtual void ShowAlert(const std::string& title, const std::string& /*message*/,
                         const std::string& /*firstButton*/, const std::string& /*secondButton*/,
                         std::function<void(bool first)> onClose) {
    record.push_back("alert:" + title);
    if (onClose) onClose(alertAnswer);
  }
  virtual void Vibrate() { record.push_back("vibrate"); }
  virtual bool OpenUrl(const std::string& url) {
    record.push_back("url:" + url);
    return false;
  }
  virtual bool SetClipboardText(const std::string& text) {
    record.push_back("clipboard:" + text);
    return false;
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
};

}  // namespace engine
