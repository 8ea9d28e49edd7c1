// PlatformServices: what the game asks of the operating system besides drawing, input and sound
// — a native two-button alert, quitting, opening a page in the browser, the clipboard and
// vibration — with a null twin that records the requests, for headless runs and tests. Does not
// open windows itself; the SDL platform installs its own implementation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace platform {

enum class AlertButton { First, Second };

struct AlertRequest {
  std::string title;
  std::string message;
  std::string firstButton = "OK";
  std::string secondButton = "Cancel";
};

class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // Shows the alert; `onClosed` gets the button that closed it. On desktop the box is modal, so
  // the callback runs before ShowAlert returns. An alert that cannot be shown closes with Second,
  // the button that changes nothing.
  virtual void ShowAlert(const AlertRequest& request, std::function<void(AlertButton)> onClosed) = 0;
  // Asks the application to quit after the current frame.
  virtual void Quit() = 0;
  // Opens an http(s) page in the system browser; false (and a warning) when it cannot.
  virtual bool OpenUrl(const std::string& url) = 0;
  virtual bool SetClipboardText(const std::string& text) = 0;
  [[nodiscard]] virtual std::string GetClipboardText() = 0;
  // Vibrates for the given time where the device can; does nothing elsewhere.
  virtual void Vibrate(int milliseconds) = 0;
  [[nodiscard]] virtual bool CanVibrate() const = 0;
};

// Does nothing the user would see; remembers every request. Alerts close at once with
// `alertAnswer`; Quit asks the engine to quit.
class NullPlatformServices final : public PlatformServices {
 public:
  explicit NullPlatformServices(engine::Engine& engine) : engine_(engine) {}

  AlertButton alertAnswer = AlertButton::Second;

  void ShowAlert(const AlertRequest& request, std::function<void(AlertButton)> onClosed) override;
  void Quit() override;
  bool OpenUrl(const std::string& url) override;
  bool SetClipboardText(const std::string& text) override;
  [[nodiscard]] std::string GetClipboardText() override { return clipboard_; }
  void Vibrate(int milliseconds) override { vibrations_.push_back(milliseconds); }
  [[nodiscard]] bool CanVibrate() const override { return false; }

  [[nodiscard]] const std::vector<AlertRequest>& Alerts() const { return alerts_; }
  [[nodiscard]] const std::vector<std::string>& OpenedUrls() const { return urls_; }
  [[nodiscard]] const std::vector<int>& Vibrations() const { return vibrations_; }

 private:
  engine::Engine& engine_;
  std::vector<AlertRequest> alerts_;
  std::vector<std::string> urls_;
  std::vector<int> vibrations_;
  std::string clipboard_;
};

// The engine service game code reaches the services through: engine.Get<Platform>().Services().
// Null until a platform installs its own.
class Platform final : public engine::Service {
 public:
  explicit Platform(engine::Engine& engine)
      : engine_(engine), services_(std::make_unique<NullPlatformServices>(engine)) {}

  [[nodiscard]] PlatformServices& Services() { return *services_; }
  // Null puts the null services back.
  void SetServices(std::unique_ptr<PlatformServices> services);

 private:
  engine::Engine& engine_;
  std::unique_ptr<PlatformServices> services_;
};

// True for an http:// or https:// address with a host and no spaces or control characters: the
// only kind the game opens, and one a browser launcher cannot mistake for an option or a file.
[[nodiscard]] bool IsWebUrl(const std::string& url);

}  // namespace platform
