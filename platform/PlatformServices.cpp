#include "platform/PlatformServices.h"

#include "engine/core/Log.h"

namespace platform {

void NullPlatformServices::ShowAlert(const AlertRequest& request,
                                     std::function<void(AlertButton)> onClosed) {
  alerts_.push_back(request);
  if (onClosed) onClosed(alertAnswer);
}

void NullPlatformServices::Quit() { engine_.Quit(); }

bool NullPlatformServices::OpenUrl(const std::string& url) {
  if (!IsWebUrl(url)) {
    engine::LogWarning("OpenUrl: refusing '", url, "': not an http(s) address");
    return false;
  }
  urls_.push_back(url);
  return true;
}

bool NullPlatformServices::SetClipboardText(const std::string& text) {
  clipboard_ = text;
  return true;
}

void Platform::SetServices(std::unique_ptr<PlatformServices> services) {
  services_ = services ? std::move(services) : std::make_unique<NullPlatformServices>(engine_);
}

bool IsWebUrl(const std::string& url) {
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

}  // namespace platform
