/*
 * Fills a palette list in one of two ways, chosen by isColorScroll. The picker builds its swatches
 * once in Awake and hides its panel; the numbered list is rebuilt by CreateColorNumber, with
 * button i standing for child i of the model. That shared index also reaches the click listeners,
 * the symbols and ScrollToColor. While enabled, the numbered list follows the controller's
 * colour-change event.
 */
#include "game/ui/ScrollViewController.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiSystem.h"
#include "game/model/ColorController.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/ColorSelect.h"
#include "game/ui/ColourBlindMode.h"
#include "game/ui/ColourSymbols.h"
#include "engine/io/Settings.h"
#include "game/ui/PaintingLink.h"

namespace tessera {
void ScrollViewController::Awake() {
  if (isColorScroll) CreateListColor();
}

std::vector<engine::Color> ScrollViewController::PickerColors() {
  std::vector<engine::Color> colors;
  colors.reserve(PICKER_ENTRY_COUNT - 1);
  // h runs 0, 3, ... 252, which gives 85 hues; 255 is left out because hue 1 is the same red as
  // hue 0.
  for (int h = 0; h < 255; h += 3) colors.push_back(engine::HSVToRGB(static_cast<float>(h) / 255.0f, 1, 1));
  const engine::Color red{1, 0, 0, 1}, black{0, 0, 0, 1}, white{1, 1, 1, 1};
  // Accumulated in floats on purpose: the last step lands just under 1 and is kept.
  for (float t = 0.05f; t < 1.0f; t += 0.05f) colors.push_back(engine::Lerp(red, black, t));
  for (float t = 0.05f; t < 1.0f; t += 0.05f) colors.push_back(engine::Lerp(black, white, t));
  return colors;
}

void ScrollViewController::CreateColorNumber() {
  engine::SceneObject* content = Owner();
  auto& scene = GetScene();
  for (size_t i = 0; i < content->ChildCount(); ++i) scene.Destroy(content->GetChild(i));

  currentModel = PlayerController::currentModel;
  engine::SceneObject* model = currentModel.Get();
  // The old buttons have been handed to Destroy by now, so without a model no new ones follow.
  if (!model) return;
  PlayerController* pc = PlayerController::Current();
  // The root's last child is the ground plate, not a colour group.
  const int groups = static_cast<int>(model->ChildCount()) - 1;
  // Colour-blind shapes, chosen from the authored colours so that they stay put on a recolour.
  std::vector<engine::Color> authored;
  // A child without a colour group still adds a white entry, so that symbols[i] keeps matching
  // child i. A model with no children gives groups = -1, and both loops are skipped.
  for (int i = 0; i < groups; ++i) {
    auto* g = model->GetChild(static_cast<size_t>(i))->GetComponent<ColorController>();
    authored.push_back(g ? g->originalColor : engine::Color::White());
  }
  const std::vector<int> symbols = colour_symbols::Assign(authored);
  // Read before the cubes are marked; the handler connected in OnEnable tests this same flag
  // later.
  ColourBlindMode::enabled = GetEngine().GetSettings().GetInt(ColourBlindMode::PPK_COLOUR_BLIND) != 0;
  ColourBlindMode::ShowOnCubes(model, symbols);
  for (int i = 0; i < groups; ++i) {
    engine::SceneObject* buttonObject = InstantiateTemplate(colorNumberTemplate, scene, content);
    if (!buttonObject) return;
    auto* controller = buttonObject->GetComponentInChildren<ColorButtonController>();
    if (!controller) continue;
    if (auto* button = controller->button.Get()) {
      // The listeners hold a Ref and resolve it at each click; painting_link accepts a null
      // result. One click both selects the colour and closes the picker.
      engine::Ref<PlayerController> pcRef(pc);
      button->onClick.AddListener([pcRef, i] { painting_link::ChangeColorIndex(pcRef.Get(), i); });
      button->onClick.AddListener([pcRef] { painting_link::ShowColorScroll(pcRef.Get(), false); });
    }
    auto* group = model->GetChild(static_cast<size_t>(i))->GetComponent<ColorController>();
    controller->SetColor(group ? group->currentColor : engine::Color::White());
    if (auto* label = controller->indexText.Get()) label->SetText(std::to_string(i + 1));
    if (auto* symbol = controller->symbolText.Get())
      symbol->SetText(colour_symbols::Shapes()[static_cast<size_t>(symbols[static_cast<size_t>(i)])]);
    controller->UnHighlight();
    controller->index = i;
    // Ties the two together: the group can reach its button, and the button carries the group's
    // index.
    if (group) {
      group->thisColorBtnController = controller;
      group->UpdateButtonProgress();
    }
  }
}

void ScrollViewController::OnEnable() {
  if (isColorScroll) return;
  changeCurrent_ = PlayerController::ChangeCurrentColorEvent.Connect([this](int current) {
    ScrollToColor(current);
    // Colour-blind mode marks the selected colour's cubes with a pattern too.
    if (ColourBlindMode::enabled)
      ColourBlindMode::ShowOnCubes(PlayerController::currentModel.Get());
  });
  // Changes made while the list was disabled were not heard, so it catches up with the present
  // selection here.
  if (PlayerController* pc = PlayerController::Current()) ScrollToColor(pc->currentColorIndex);
}

// The handler holds this, so it must not stay connected once the list is off.
void ScrollViewController::OnDisable() { changeCurrent_.Disconnect(); }

void ScrollViewController::ScrollToColor(int colorIndex) {
  engine::SceneObject* content = Owner();
  auto* layout = content->GetComponent<engine::ui::LayoutGroup>();
  engine::SceneObject* viewport = content->Parent();
  auto* scroll = viewport ? viewport->GetComponent<engine::ui::ScrollView>() : nullptr;
  if (!layout || !scroll || colorIndex < 0 || colorIndex >= static_cast<int>(content->ChildCount())) return;
  const bool vertical = scroll->vertical;
  const float cell = vertical ? layout->cellSize.y : layout->cellSize.x;
  const float gap = vertical ? layout->spacing.y : layout->spacing.x;
  const float lead = vertical ? layout->padding.top : layout->padding.left;
  const float trail = vertical ? layout->padding.bottom : layout->padding.right;
  const engine::ui::Rect view = GetEngine().Get<engine::ui::UiSystem>().LocalRectOf(viewport);
  const float length = vertical ? view.Height() : view.Width();
  // With lead 20, cell 100 and gap 10, button 3 starts at 20 + 3 * 110 = 350 and ends at 450.
  const float start = lead + static_cast<float>(colorIndex) * (cell + gap);
  const float end = start + cell;
  const float at = scroll->ScrollPosition();
  // The padding is brought into view with the button, so the first one scrolls to 0. For a button
  // from 350 to 450, padding 20 and a view 300 long: from position 0 it moves to 450 + 20 - 300 =
  // 170, from 400 back to 350 - 20 = 330, and from 200 it stays.
  if (start - lead < at)
    scroll->SetScrollPosition(start - lead);
  else if (end + trail > at + length)
    scroll->SetScrollPosition(end + trail - length);
}

void ScrollViewController::CreateListColor() {
  engine::SceneObject* content = Owner();
  auto& scene = GetScene();
  // Made before the swatches so that the authored-colour button precedes them in the list.
  InstantiateTemplate(defaultButton, scene, content);
  for (const engine::Color& c : PickerColors()) {
    engine::SceneObject* swatch = InstantiateTemplate(imageColor, scene, content);
    // An empty template would give null for the remaining colours too, so the loop stops at the
    // first.
    if (!swatch) break;
    if (auto* image = swatch->GetComponent<engine::ui::Image>()) image->SetColor(c);
  }
  // The picker panel sits two levels above its content and starts hidden.
  if (engine::SceneObject* viewport = content->Parent())
    if (engine::SceneObject* panel = viewport->Parent()) panel->SetActive(false);
}

}  // namespace tessera
