#include "game/ui/ScrollViewController.h"

#include <string>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/model/ColorController.h"
#include "game/ui/ColorButtonController.h"
#include "game/ui/ColorSelect.h"
#include "game/ui/PaintingLink.h"

namespace tessera {
void ScrollViewController::Awake() {
  if (isColorScroll) CreateListColor();
}

std::vector<engine::Color> ScrollViewController::PickerColors() {
  std::vector<engine::Color> colors;
  colors.reserve(PICKER_ENTRY_COUNT - 1);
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
  if (!model) return;
  PlayerController* pc = PlayerController::Current();
  // The root's last child is the ground plate, not a colour group.
  const int groups = static_cast<int>(model->ChildCount()) - 1;
  for (int i = 0; i < groups; ++i) {
    engine::SceneObject* buttonObject = InstantiateTemplate(colorNumberTemplate, scene, content);
    if (!buttonObject) return;
    auto* controller = buttonObject->GetComponentInChildren<ColorButtonController>();
    if (!controller) continue;
    if (auto* button = controller->button.Get()) {
      engine::Ref<PlayerController> pcRef(pc);
      button->onClick.AddListener([pcRef, i] { painting_link::ChangeColorIndex(pcRef.Get(), i); });
      button->onClick.AddListener([pcRef] { painting_link::ShowColorScroll(pcRef.Get(), false); });
    }
    auto* group = model->GetChild(static_cast<size_t>(i))->GetComponent<ColorController>();
    controller->SetColor(group ? group->currentColor : engine::Color::White());
    if (auto* label = controller->indexText.Get()) label->SetText(std::to_string(i + 1));
    controller->UnHighlight();
    controller->index = i;
    if (group) group->thisColorBtnController = controller;
  }
}

void ScrollViewController::CreateListColor() {
  engine::SceneObject* content = Owner();
  auto& scene = GetScene();
  InstantiateTemplate(defaultButton, scene, content);
  for (const engine::Color& c : PickerColors()) {
    engine::SceneObject* swatch = InstantiateTemplate(imageColor, scene, content);
    if (!swatch) break;
    if (auto* image = swatch->GetComponent<engine::ui::Image>()) image->SetColor(c);
  }
  // The picker panel sits two levels above its content and starts hidden.
  if (engine::SceneObject* viewport = content->Parent())
    if (engine::SceneObject* panel = viewport->Parent()) panel->SetActive(false);
}

}  // namespace tessera
