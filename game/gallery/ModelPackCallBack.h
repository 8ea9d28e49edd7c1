// ModelPackCallBack: one tab of the gallery's pack strip; tab 0 is the ALL tab, tab i is pack i-1.
// Tapping shows that tab's model list and moves the highlight.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ListCell.h"
#include "engine/ui/Text.h"

namespace tessera {

class ModelPackCallBack : public engine::Component, public engine::ui::ListCell {
 public:
  engine::Ref<engine::ui::Text> text;
  engine::Ref<engine::ui::Image> highlightImg;
  engine::Color originalColor = engine::Color::Black();
  engine::Color highlightColor = engine::Color::White();
  bool first = true;
  bool firstClick = false;
  engine::Ref<engine::ui::Button> btnComponent;

  void ScrollCellIndex(int packIndex) override;
  void ChangePack(int Index);
  void ResetBtn();
  void OnChangeCurrentTab();
  // What the tab stands for: `allTabName` or the pack's `packName`. Tabs are matched by it, so
  // the shown label may be in any language.
  [[nodiscard]] const std::string& LabelName() const { return labelName_; }
  // The text a tab with that name shows: the "MainMenu/ALL" or "Packs/<packName>" phrase, else the name.
  [[nodiscard]] static std::string ShownLabel(engine::Engine& engine, const std::string& name, bool allTab);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowLabel();

  engine::Connection changeTab_;
  engine::Connection languageChanged_;
  std::string labelName_;
  bool allTab_ = false;
};

}  // namespace tessera
