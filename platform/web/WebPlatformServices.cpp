#include "platform/web/WebPlatformServices.h"

#include <emscripten.h>

#include <utility>

namespace {

// The page's dialog (index.html styles it); buttons report back through tessera_alert_closed.
EM_JS(void, ShowDialogJs,
      (int id, const char* title, const char* message, const char* first, const char* second), {
        const old = document.getElementById('tessera-dialog');
        if (old) old.tesseraClose(false);
        const box = document.createElement('div');
        box.id = 'tessera-dialog';
        box.setAttribute('role', 'alertdialog');
        const card = document.createElement('div');
        card.className = 'card';
        const h = document.createElement('h2');
        h.textContent = UTF8ToString(title);
        const p = document.createElement('p');
        p.textContent = UTF8ToString(message);
        const row = document.createElement('div');
        row.className = 'buttons';
        let closed = false;
        box.tesseraClose = (pickedFirst) = > {
          if (closed) return;
          closed = true;
          box.remove();
          Module._tessera_alert_closed(id, pickedFirst ? 1 : 0);
        };
        // (No destructuring here: this emscripten's optimiser mangles it.)
        const buttons = [
          {label : UTF8ToString(second), pickedFirst : false},
          {label : UTF8ToString(first), pickedFirst : true}
        ];
        for (let i = 0; i < buttons.length; ++i) {
          const label = buttons[i].label;
          const pickedFirst = buttons[i].pickedFirst;
          if (!label) continue;
          const b = document.createElement('button');
          b.textContent = label;
          if (pickedFirst) b.className = 'primary';
          b.addEventListener('click', () = > box.tesseraClose(pickedFirst));
          row.appendChild(b);
        }
        card.append(h, p, row);
        box.appendChild(card);
        document.body.appendChild(box);
      });

EM_JS(int, VibrateJs, (int ms),
      { return typeof navigator.vibrate == = 'function' && navigator.vibrate(ms) ? 1 : 0; });

EM_JS(int, OpenTabJs, (const char* url),
      { return window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer') ? 1 : 0; });

EM_JS(int, ClipboardJs, (const char* text), {
  if (!window.isSecureContext || !navigator.clipboard) return 0;
  navigator.clipboard.writeText(UTF8ToString(text)).catch(() = > {});
  return 1;
});

// The picture leaves the page's memory file system as a file for the share sheet, or as a
// download where the browser cannot share files.
EM_JS(int, ShareJs, (const char* path, const char* message), {
  let bytes;
  try {
    bytes = FS.readFile(UTF8ToString(path));
  } catch (e) {
    return 0;
  }
  const name = UTF8ToString(path).split('/').pop();
  const text = UTF8ToString(message);
  const file = new File([bytes], name, {
    type:
      'image/png'
  });
  const download = () = > {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(file);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() = > URL.revokeObjectURL(a.href), 10000);
  };
  if (navigator.canShare && navigator.canShare({files : [file]})) {
    navigator.share({files : [file], text}).catch((e) = > {
      if (e&& e.name != = 'AbortError') download();
    });
  } else {
    download();
  }
  Module.tesseraShared = (Module.tesseraShared || 0) + 1;
  return 1;
});

}  // namespace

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
  ShowDialogJs(id, title.c_str(), message.c_str(), firstButton.c_str(), secondButton.c_str());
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
  (void)VibrateJs(VIBRATION_MS);
}

bool WebPlatformServices::OpenUrl(const std::string& url) {
  record.push_back("url:" + url);
  return engine::IsWebUrl(url) && OpenTabJs(url.c_str()) != 0;
}

bool WebPlatformServices::SetClipboardText(const std::string& text) {
  record.push_back("clipboard:" + text);
  return ClipboardJs(text.c_str()) != 0;
}

bool WebPlatformServices::SharePicture(const std::string& path, const std::string& message) {
  record.push_back("share:" + path);
  return ShareJs(path.c_str(), message.c_str()) != 0;
}

}  // namespace platform::web
