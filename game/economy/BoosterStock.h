// BoosterStock: what the bomb and the magnifier stocks share — a count kept in the stored
// settings under one key, the badge that shows it and the button's highlight.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace tessera {

class BoosterStock : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> countContainer;
  engine::Ref<engine::ui::Text> countText;
  engine::Ref<engine::ui::Image> highlightImg;

  void UpdateCountText(int count);
  void DisplayHighLight(bool isHightLight);

 protected:
  explicit BoosterStock(const char* settingsKey) : key_(settingsKey) {}

  [[nodiscard]] int Count() const { return count_; }
  void SetCount(int value) { count_ = value; }
  // The stored count, or `initial` for a new player.
  void Load(int initial);
  // Adds (or with a negative amount removes), stores and shows the new count.
  void Change(int amount);
  void ShowState();  // badge and highlight as a fresh start shows them

 private:
  const char* key_;
  int count_ = 0;
};

}  // namespace tessera
