// LocalizedText: keeps a label showing one phrase in the current language; refreshes when the
// language changes. Fills one "{0}" with `argument` when that is set; labels with numbers are
// written by their owners.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace tessera {

class LocalizedText : public engine::Component {
 public:
  std::string phraseName;
  std::string argument;

  void Refresh();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Connection languageChanged_;
};

}  // namespace tessera
