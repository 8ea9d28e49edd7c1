// SdlPlatformServices: the platform services on desktop through SDL — a modal two-button message
// box, quit through the engine, the system browser for http(s) pages, the clipboard, and rumble
// on the first haptic device there is. Does not own the window it puts the box over.
#pragma once

#include <SDL.h>

#include "engine/core/Engine.h"
#include "platform/PlatformServices.h"

namespace platform::sdl {

class SdlPlatformServices final : public PlatformServices {
 public:
  SdlPlatformServices(engine::Engine& engine, SDL_Window* window);
  ~SdlPlatformServices() override;
  SdlPlatformServices(const SdlPlatformServices&) = delete;
  SdlPlatformServices& operator=(const SdlPlatformServices&) = delete;

  void ShowAlert(const AlertRequest& request, std::function<void(AlertButton)> onClosed) override;
  void Quit() override;
  bool OpenUrl(const std::string& url) override;
  bool SetClipboardText(const std::string& text) override;
  [[nodiscard]] std::string GetClipboardText() override;
  void Vibrate(int milliseconds) override;
  [[nodiscard]] bool CanVibrate() const override { return haptic_ != nullptr; }

 private:
  engine::Engine& engine_;
  SDL_Window* window_;
  SDL_Haptic* haptic_ = nullptr;
  bool hapticInit_ = false;
};

}  // namespace platform::sdl
