// ScrollViewController: fills a palette list. On the numbered list it makes one button per colour
// group of the current model; on the picker it makes the authored-colour button and 123 swatches.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Color.h"
#include "game/ui/ObjectTemplate.h"

namespace tessera {

class ScrollViewController : public engine::Component {
 public:
  // Number of entries the picker holds: authored-colour button, 85 hues, 19 reds, 19 greys.
  static constexpr int PICKER_ENTRY_COUNT = 124;

  engine::Ref<engine::SceneObject> currentModel;
  ObjectTemplate imageColor;           // one picker swatch (Image + ColorSelect)
  ObjectTemplate colorNumberTemplate;  // one numbered button (ColorButtonController)
  ObjectTemplate defaultButton;        // the picker's "authored colour" button (ColorSelect)
  bool isColorScroll = false;

  // Rebuilds the numbered buttons for the painting controller's current model.
  void CreateColorNumber();
  // Builds the picker entries and hides the picker panel (two levels up).
  void CreateListColor();

  // Numbered list: scrolls the strip the least that brings button `colorIndex` fully into view.
  void ScrollToColor(int colorIndex);

  // The swatch colours in picker order, without the authored-colour button (123 entries).
  static std::vector<engine::Color> PickerColors();

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Connection changeCurrent_;
};

}  // namespace tessera
