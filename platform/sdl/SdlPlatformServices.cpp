/*
 * Carries the engine's device requests to SDL and, for choosing files, to an external program. The
 * constructor settles once which haptic device and chooser program exist, and later calls test
 * those results instead of probing again. An alert blocks and runs its callback before returning,
 * while a file choice is only started by OpenFileChooser and completed through BeginFrame, so
 * frames must keep coming for the answer to arrive. Failed alert, browser and clipboard calls are
 * logged with SDL's error text.
 */
#include "platform/sdl/SdlPlatformServices.h"

#include <cstdlib>

#include "engine/base/Log.h"

namespace platform::sdl {

SdlPlatformServices::SdlPlatformServices(SDL_Window* window)
    : window_(window), chooserProgram_(DesktopFileChooser::FindFromEnvironment()) {
  // Without haptics the object still works: haptic_ stays null, which makes Vibrate do nothing.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
  hapticInit_ = true;
  for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
    SDL_Haptic* h = SDL_HapticOpen(i);
    if (!h) continue;
    // The first device that both supports and initialises rumble is kept and ends the loop;
    // rejected ones are closed at once.
    if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0)
      haptic_ = h;
    else
      SDL_HapticClose(h);
  }
}

SdlPlatformServices::~SdlPlatformServices() {
  // The device must be closed before its subsystem shuts down, and the subsystem is released only
  // if this object started it.
  if (haptic_) SDL_HapticClose(haptic_);
  if (hapticInit_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

void SdlPlatformServices::ShowAlert(const std::string& title, const std::string& message,
                                    const std::string& firstButton, const std::string& secondButton,
                                    std::function<void(bool first)> onClose) {
  // Return picks the first button, Escape the second, as on a phone's dialog.
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 0, firstButton.c_str()},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, secondButton.c_str()},
  };
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = window_;
  box.title = title.c_str();
  box.message = message.c_str();
  box.numbuttons = 2;
  box.buttons = buttons;
  int pressed = -1;
  bool first = false;
  // Only button id 0 counts as the first button. A box that cannot be shown leaves `first` false,
  // so the caller still gets an answer, the second button's.
  if (SDL_ShowMessageBox(&box, &pressed) != 0)
    engine::LogWarning("Alert '", title, "' cannot be shown (", SDL_GetError(), ")");
  else
    first = pressed == 0;
  if (onClose) onClose(first);
}

bool SdlPlatformServices::OpenUrl(const std::string& url) {
  // Only web pages: the launcher would take other text for a file to open or for its options.
  if (!engine::IsWebUrl(url)) {
    engine::LogWarning("OpenUrl: refusing '", url, "': not an http(s) address");
    return false;
  }
  if (SDL_OpenURL(url.c_str()) != 0) {
    engine::LogWarning("OpenUrl: cannot open '", url, "' (", SDL_GetError(), ")");
    return false;
  }
  return true;
}

bool SdlPlatformServices::SetClipboardText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    engine::LogWarning("Clipboard: cannot set the text (", SDL_GetError(), ")");
    return false;
  }
  return true;
}

void SdlPlatformServices::Vibrate() {
  if (haptic_) SDL_HapticRumblePlay(haptic_, 0.75f, VIBRATION_MS);
}

}  // namespace platform::sdl

namespace platform::sdl {

bool SdlPlatformServices::OpenFileChooser(const std::string& title,
                                          const std::vector<std::string>& extensions,
                                          std::function<void(const engine::FileChoice&)> onChosen) {
  record.push_back("choosefile:" + title);
  // On this early return `onChosen` is dropped without being called, so the caller has to act on
  // the false result. The check also makes the dereference of chooserProgram_ below valid.
  if (!chooserProgram_ || chooser_.Running()) return false;
  // getenv gives null when HOME is unset, and a std::string must not be built from null.
  const char* home = std::getenv("HOME");
  return chooser_.Start(
      DesktopFileChooser::CommandLine(*chooserProgram_, title, extensions, home ? home : ""),
      std::move(onChosen));
}

void SdlPlatformServices::BeginFrame() {
  chooser_.Poll();
}

}  // namespace platform::sdl
