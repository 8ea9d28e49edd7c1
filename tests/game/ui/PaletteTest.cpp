// The palette on the real painting screen: one numbered button per colour group of the model on
// screen, selection and highlight through taps, recolouring through the picker, and the picker.
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/model/ColorController.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/ColorSelect.h"
#include "support/GameHarness.h"

namespace {

using tessera::ColorButtonController;
using tessera::PlayerController;
using tessera::ScrollViewController;
using testing_support::GameHarness;

// Fixture with a single model already open for painting, so a test starts with a filled palette
// and a current PlayerController.
class PaletteTest : public GameHarness {
 protected:
  void SetUp() override {
    Build(Packs({1}));
    ASSERT_TRUE(OpenFromGallery(tessera::CharacterSelectManager::ALL_LIST_KEY, 0));
    Step();
  }
  // Buttons in child order, so a position in the result equals the colour's index. The pointers
  // hold only until the palette is rebuilt.
  std::vector<ColorButtonController*> Buttons() {
    std::vector<ColorButtonController*> out;
    engine::SceneObject* content = Palette(false)->Owner();
    for (size_t i = 0; i < content->ChildCount(); ++i)
      if (auto* b = content->GetChild(i)->GetComponent<ColorButtonController>()) out.push_back(b);
    return out;
  }
  static tessera::ColorController* Group(int i) {
    return PlayerController::currentModel->GetChild(static_cast<size_t>(i))->GetComponent<tessera::ColorController>();
  }
};

TEST_F(PaletteTest, OneNumberedButtonPerColourGroupInChildOrder) {
  const auto buttons = Buttons();
  const size_t groups = PlayerController::currentModel->ChildCount() - 1;  // the last child is the plate
  ASSERT_EQ(buttons.size(), groups);
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->index, static_cast<int>(i));
    EXPECT_EQ(buttons[i]->indexText->GetText(), std::to_string(i + 1));
    EXPECT_EQ(buttons[i]->btnImg->GetColor(), Group(static_cast<int>(i))->currentColor);
    // The link also runs the other way: the group knows its button, which lets a recoloured group
    // update it.
    EXPECT_EQ(Group(static_cast<int>(i))->thisColorBtnController.Get(), buttons[i]);
  }
}

TEST_F(PaletteTest, ATapSelectsThatColourAndHighlightsOnlyItsButton) {
  const auto buttons = Buttons();
  // The picks below go up to index 2, so fewer than three buttons must end the test here.
  ASSERT_GE(buttons.size(), 3u);
  // Two picks in a row, because the second also shows that the button highlighted by the first is
  // released.
  for (int pick : {2, 1}) {
    buttons[static_cast<size_t>(pick)]->button->Click();
    EXPECT_EQ(PlayerController::Current()->currentColorIndex, pick);
    for (size_t i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(buttons[i]->IsHighlighted(), static_cast<int>(i) == pick) << "pick " << pick << " button " << i;
    EXPECT_EQ(buttons[static_cast<size_t>(pick)]->highlightImg->GetColor(),
              buttons[static_cast<size_t>(pick)]->btnImg->GetColor());
  }
}

TEST_F(PaletteTest, APickerSwatchRecoloursTheSelectedGroupAndItsButton) {
  const auto buttons = Buttons();
  buttons[1]->button->Click();
  auto* picker = Palette(true);
  // The picker's component sits on the scrolled content; the panel that is shown and hidden is two
  // levels above it.
  engine::SceneObject* panel = picker->Owner()->Parent()->Parent();
  EXPECT_FALSE(panel->ActiveSelf());  // the picker starts hidden
  // The swatches act on the selected colour, so button 1 is tapped before the picker is opened.
  PlayerController::Current()->ShowColorScroll(true);
  EXPECT_TRUE(panel->ActiveSelf());

  // An entry from the hue range. Entry 0 is different: it brings back the model's own colour.
  engine::SceneObject* swatch = picker->Owner()->GetChild(10);
  const engine::Color chosen = swatch->GetComponent<engine::ui::Image>()->GetColor();
  swatch->GetComponent<engine::ui::Button>()->Click();
  EXPECT_EQ(Group(1)->currentColor, chosen);
  EXPECT_EQ(buttons[1]->btnImg->GetColor(), chosen);
  EXPECT_EQ(buttons[1]->highlightImg->GetColor(), chosen);
  // The remaining-cubes badge of the selected colour follows at once, not at the next cube.
  PlayerController& player = *PlayerController::Current();
  // The badge must be showing, otherwise its colour would say nothing about what the player sees.
  ASSERT_TRUE(player.remainCubeContainer->ActiveSelf());
  EXPECT_EQ(player.imgCube->GetColor(), chosen);

  picker->Owner()->GetChild(0)->GetComponent<engine::ui::Button>()->Click();  // authored colour
  EXPECT_EQ(Group(1)->currentColor, Group(1)->originalColor);
  EXPECT_EQ(buttons[1]->btnImg->GetColor(), Group(1)->originalColor);
  EXPECT_EQ(player.imgCube->GetColor(), Group(1)->originalColor);

  // A numbered button also closes the picker.
  buttons[0]->button->Click();
  EXPECT_FALSE(panel->ActiveSelf());
}

// Entry 0 is the authored colour, 1 to 85 are hues, 86 to 104 darkening reds and 105 to 123 greys
// from dark to light. The checks take the ends of each range, where an offset of one entry would
// show.
TEST_F(PaletteTest, ThePickerHoldsTheAuthoredButtonThenHuesRedsAndGreys) {
  engine::SceneObject* content = Palette(true)->Owner();
  // Fatal, because the lookups below index the children directly.
  ASSERT_EQ(content->ChildCount(), static_cast<size_t>(ScrollViewController::PICKER_ENTRY_COUNT));
  EXPECT_EQ(content->GetChild(0)->Name(), "AuthoredColor");
  auto colorAt = [&](size_t i) { return content->GetChild(i)->GetComponent<engine::ui::Image>()->GetColor(); };
  EXPECT_TRUE(engine::ApproxEqual(colorAt(1), engine::Color::Red()));
  // Hues advance by 3/255 per entry from red at entry 1, so entry 85 is 84 steps on, at 252/255.
  EXPECT_TRUE(engine::ApproxEqual(colorAt(85), engine::HSVToRGB(252.0f / 255.0f, 1, 1)));
  EXPECT_TRUE(engine::ApproxEqual(colorAt(86), engine::Color{0.95f, 0, 0, 1}));   // red, 5 % dark
  // Reds lose 0.05 per entry: 0.95 at entry 86, and 18 entries later 0.05.
  EXPECT_TRUE(engine::ApproxEqual(colorAt(104), engine::Color{0.05f, 0, 0, 1}));  // nearly black
  EXPECT_TRUE(engine::ApproxEqual(colorAt(105), engine::Color{0.05f, 0.05f, 0.05f, 1}));
  EXPECT_TRUE(engine::ApproxEqual(colorAt(123), engine::Color{0.95f, 0.95f, 0.95f, 1}));
}

TEST_F(PaletteTest, AnotherModelRebuildsTheButtonsFromScratch) {
  const auto before = Buttons();
  ASSERT_FALSE(before.empty());
  // A Ref becomes empty when its object is destroyed, which a raw pointer cannot show. After the
  // Step, the pointers in the earlier list must not be followed; only its size is used.
  engine::Ref<ColorButtonController> old = before[0];
  // Rebuilds for the model already open, so the button count must come out the same; leftover old
  // buttons would raise it.
  Palette(false)->CreateColorNumber();
  Step();  // the old buttons go at the end of the frame
  EXPECT_FALSE(old);
  EXPECT_EQ(Buttons().size(), before.size());
}

}  // namespace
