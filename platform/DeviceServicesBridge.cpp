#include "platform/DeviceServicesBridge.h"

#include <memory>

#include "platform/PlatformServices.h"

namespace platform {

namespace {
constexpr int kVibrationMs = 40;  // a short tick when painting starts
}

void DeviceServicesBridge::ShowAlert(const std::string& title, const std::string& message,
                                     const std::string& firstButton, const std::string& secondButton,
                                     std::function<void(bool first)> onClose) {
  engine_.Get<Platform>().Services().ShowAlert(
      AlertRequest{title, message, firstButton, secondButton},
      [onClose = std::move(onClose)](AlertButton button) {
        if (onClose) onClose(button == AlertButton::First);
      });
}

void DeviceServicesBridge::Vibrate() { engine_.Get<Platform>().Services().Vibrate(kVibrationMs); }

bool DeviceServicesBridge::OpenUrl(const std::string& url) {
  return engine_.Get<Platform>().Services().OpenUrl(url);
}

bool DeviceServicesBridge::SetClipboardText(const std::string& text) {
  return engine_.Get<Platform>().Services().SetClipboardText(text);
}

void InstallDeviceServicesBridge(engine::Engine& engine) {
  engine.Install<engine::DeviceServices>(std::make_unique<DeviceServicesBridge>(engine));
}

}  // namespace platform
