// SdlPlatformServices: the device services on desktop through SDL — a modal two-button message
// box, the system browser for http(s) pages, the clipboard, rumble on the first haptic device
// there is, and the desktop's file chooser where one is installed (DesktopFileChooser). SdlApp
// installs it as the engine's DeviceServices while its window is open. Does not own the window it
// puts the box over.
#pragma once

#include <SDL.h>

#include <optional>

#include "engine/core/Engine.h"
#include "engine/device/DeviceServices.h"
#include "platform/sdl/DesktopFileChooser.h"

namespace platform::sdl {

class SdlPlatformServices final : public engine::DeviceServices {
 public:
  // A short tick when painting starts.
  static constexpr int VIBRATION_MS = 40;

  explicit SdlPlatformServices(SDL_Window* window);
  ~SdlPlatformServices() override;
  SdlPlatformServices(const SdlPlatformServices&) = delete;
  SdlPlatformServices& operator=(const SdlPlatformServices&) = delete;

  void ShowAlert(const std::string& title, const std::string& message,
                 const std::string& firstButton, const std::string& secondButton,
                 std::function<void(bool first)> onClose) override;
  void Vibrate() override;
  bool OpenUrl(const std::string& url) override;
  bool SetClipboardText(const std::string& text) override;
  [[nodiscard]] bool CanChooseFiles() const override { return chooserProgram_.has_value(); }
  // Not modal: the frame loop goes on, and `onChosen` runs from a later frame's BeginFrame.
  bool OpenFileChooser(const std::string& title, const std::vector<std::string>& extensions,
                       std::function<void(const engine::FileChoice&)> onChosen) override;
  void BeginFrame() override;

  [[nodiscard]] bool CanVibrate() const { return haptic_ != nullptr; }

 private:
  SDL_Window* window_;
  SDL_Haptic* haptic_ = nullptr;
  bool hapticInit_ = false;
  std::optional<DesktopFileChooser::Program> chooserProgram_;
  DesktopFileChooser chooser_;
};

}  // namespace platform::sdl
