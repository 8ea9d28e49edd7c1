#include "platform/web/WebPlatformServices.h"

#include <emscripten.h>

#include <utility>

// platform/web/library.js
extern "C" {
void tessera_web_show_dialog(int id, const char* title, const char* message, const char* first,
                             const char* second);
int tessera_web_vibrate(int ms);
int tessera_web_open_tab(const char* url);
int tessera_web_clipboard(const char* text);
int tessera_web_share(const char* path, const char* message);
}

extern "C" EMSCRIPTEN_KEEPALIVE void tessera_alert_closed(int id, int first) {
  platform::web::WebPlatformServices::AlertClosed(id, first != 0);
}

namespace platform::web {

WebPlatformServices::~WebPlatformServices() {
  if (current_ == this) current_ = nullptr;
}

void WebPlatformServices::ShowAlert(const std::string& title, const std::string& message,
                                    const std::string& firstButton, const std::string& secondButton,
                                    std::function<void(bool first)> onClose) {
  record.push_back("alert:" + title);
  current_ = this;
  const int id = nextAlert_++;
  pending_[id] = std::move(onClose);
  tessera_web_show_dialog(id, title.c_str(), message.c_str(), firstButton.c_str(),
                          secondButton.c_str());
}

void WebPlatformServices::AlertClosed(int id, bool first) {
  if (!current_) return;
  auto it = current_->pending_.find(id);
  if (it == current_->pending_.end()) return;
  std::function<void(bool)> onClose = std::move(it->second);
  current_->pending_.erase(it);
  if (onClose) onClose(first);
}

void WebPlatformServices::Vibrate() {
  record.push_back("vibrate");
  (void)tessera_web_vibrate(VIBRATION_MS);
}

bool WebPlatformServices::OpenUrl(const std::string& url) {
  record.push_back("url:" + url);
  return engine::IsWebUrl(url) && tessera_web_open_tab(url.c_str()) != 0;
}

bool WebPlatformServices::SetClipboardText(const std::string& text) {
  record.push_back("clipboard:" + text);
  return tessera_web_clipboard(text.c_str()) != 0;
}

bool WebPlatformServices::SharePicture(const std::string& path, const std::string& message) {
  record.push_back("share:" + path);
  return tessera_web_share(path.c_str(), message.c_str()) != 0;
}

}  // namespace platform::web
