// LocalizedText: keeps a label showing one phrase in the current language; refreshes when the
// language changes. Does not format arguments: labels with numbers are written by their owners.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace tessera {

class LocalizedText : public engine::Component {
 public:
  std::string phraseName;

  void Refresh();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Connection languageChanged_;
};

}  // namespace tessera
