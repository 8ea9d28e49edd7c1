// DeviceServicesBridge: the engine's DeviceServices (what game code calls) answered by the
// platform's services (what the operating system offers). Install it once a platform is up.
#pragma once

#include "engine/device/DeviceServices.h"

namespace platform {

class DeviceServicesBridge final : public engine::DeviceServices {
 public:
  explicit DeviceServicesBridge(engine::Engine& engine) : engine_(engine) {}

  void ShowAlert(const std::string& title, const std::string& message, const std::string& firstButton,
                 const std::string& secondButton, std::function<void(bool first)> onClose) override;
  void Vibrate() override;
  bool OpenUrl(const std::string& url) override;
  bool SetClipboardText(const std::string& text) override;

 private:
  engine::Engine& engine_;
};

// Replaces the engine's DeviceServices with the bridge.
void InstallDeviceServicesBridge(engine::Engine& engine);

}  // namespace platform
