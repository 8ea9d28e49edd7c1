/*
 * Passes the engine's device requests to JavaScript functions of the page and brings the page's
 * later answers back. Links, clipboard and sharing report success at once, nonzero from the script
 * meaning true. Alerts and file choices store a callback that runs when the page calls in through
 * AlertClosed or FileChosen. Those two are static and reach the object through current_, which
 * ShowAlert and OpenFileChooser set and the destructor clears.
 */
#include "platform/web/WebPlatformServices.h"

#include <emscripten.h>

#include <utility>

// platform/web/library.js
extern "C" {
// The page hands `id` back through tessera_alert_closed, which pairs the answer with its callback.
void tessera_web_show_dialog(int id, const char* title, const char* message, const char* first,
                             const char* second);
int tessera_web_vibrate(int ms);
int tessera_web_open_tab(const char* url);
int tessera_web_clipboard(const char* text);
int tessera_web_share(const char* path, const char* message);
void tessera_web_choose_file(const char* accept);
}

// Called from JavaScript: extern "C" keeps the name unmangled, and EMSCRIPTEN_KEEPALIVE stops the
// linker from dropping a function no C++ code calls.
extern "C" EMSCRIPTEN_KEEPALIVE void tessera_alert_closed(int id, int first) {
  platform::web::WebPlatformServices::AlertClosed(id, first != 0);
}

namespace platform::web {

WebPlatformServices::~WebPlatformServices() {
  // Another instance may have become current since, and must stay so.
  if (current_ == this) current_ = nullptr;
}

void WebPlatformServices::ShowAlert(const std::string& title, const std::string& message,
                                    const std::string& firstButton, const std::string& secondButton,
                                    std::function<void(bool first)> onClose) {
  record.push_back("alert:" + title);
  current_ = this;
  const int id = nextAlert_++;
  // Stored before the dialog is shown, so the callback is in place whenever the answer comes.
  pending_[id] = std::move(onClose);
  tessera_web_show_dialog(id, title.c_str(), message.c_str(), firstButton.c_str(),
                          secondButton.c_str());
}

void WebPlatformServices::AlertClosed(int id, bool first) {
  if (!current_) return;
  auto it = current_->pending_.find(id);
  // An id already answered is no longer in the map, so a repeated answer does nothing.
  if (it == current_->pending_.end()) return;
  std::function<void(bool)> onClose = std::move(it->second);
  // Erased before the callback runs, so the callback may open another alert and change pending_.
  current_->pending_.erase(it);
  if (onClose) onClose(first);
}

void WebPlatformServices::Vibrate() {
  record.push_back("vibrate");
  (void)tessera_web_vibrate(VIBRATION_MS);
}

bool WebPlatformServices::OpenUrl(const std::string& url) {
  record.push_back("url:" + url);
  // The address test comes first: anything but a web address returns false without reaching the
  // page.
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

bool WebPlatformServices::OpenFileChooser(const std::string& title,
                                          const std::vector<std::string>& extensions,
                                          std::function<void(const engine::FileChoice&)> onChosen) {
  record.push_back("choosefile:" + title);
  current_ = this;
  if (auto older = std::move(chooser_)) older(engine::FileChoice{});
  chooser_ = std::move(onChosen);
  std::string accept;
  // Builds a comma-separated list with dots: {"png", "jpg"} becomes ".png,.jpg".
  for (const std::string& e : extensions) accept += (accept.empty() ? "." : ",.") + e;
  tessera_web_choose_file(accept.c_str());
  return true;
}

bool WebPlatformServices::FileChosen(const std::string& path) {
  if (!current_ || !current_->chooser_) return false;
  auto answer = std::move(current_->chooser_);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; otherwise a
  // later file could seem to answer a finished request.
  current_->chooser_ = nullptr;
  engine::FileChoice choice;
  if (!path.empty()) {
    choice.outcome = engine::FileChoice::Outcome::Chosen;
    choice.path = path;
  }
  answer(choice);
  return true;
}

}  // namespace platform::web
