/*
 * Keeps the colour-blind switch in a static flag, the stored settings and the shared number
 * materials. Start only reads the setting and updates the buttons and flags; Set also saves it and
 * redraws the current model. ShowOnCubes derives one shape per colour group from the authored
 * colours, then applies it to the material with the same index.
 */
#include "game/ui/ColourBlindMode.h"

#include "engine/core/Engine.h"
#include "engine/io/Settings.h"
#include "game/model/ColorController.h"
#include "game/model/NumberMaterials.h"
#include "game/model/SharedMaterials.h"
#include "game/painting/PlayerController.h"
#include "game/ui/ColourSymbols.h"

namespace tessera {

void ColourBlindMode::Start() {
  enabled = GetEngine().GetSettings().GetInt(PPK_COLOUR_BLIND) != 0;
  NumberMaterials::withShapes = enabled;
  ShowState();
}

void ColourBlindMode::Toggle() { Set(!enabled); }

void ColourBlindMode::Set(bool on) {
  enabled = on;
  GetEngine().GetSettings().SetInt(PPK_COLOUR_BLIND, on ? 1 : 0);
  ShowState();
  ShowOnCubes(PlayerController::currentModel.Get());
}

void ColourBlindMode::ShowOnCubes(engine::SceneObject* model) {
  if (!model) return;
  // The root's last child is the ground plate, not a colour group.
  std::vector<engine::Color> authored;
  // Writing the bound as i + 1 also keeps an empty model from wrapping the unsigned count.
  for (size_t i = 0; i + 1 < model->ChildCount(); ++i) {
    auto* g = model->GetChild(i)->GetComponent<ColorController>();
    // A child without a controller still gets an entry, because shapes are looked up by child
    // index later.
    authored.push_back(g ? g->originalColor : engine::Color::White());
  }
  ShowOnCubes(model, colour_symbols::Assign(authored));
}

void ColourBlindMode::ShowOnCubes(engine::SceneObject* model, const std::vector<int>& shapes) {
  // Set before the null check, so the flag follows the switch even when no model is open.
  NumberMaterials::withShapes = enabled;
  if (!model) return;
  const SharedMaterials materials = SharedMaterials::Current();
  const PlayerController* player = PlayerController::Current();
  // A model other than the one being painted gets -1, which matches no group and so shows no
  // stripes.
  const int selected =
      player && PlayerController::currentModel.Get() == model ? player->currentColorIndex : -1;
  for (size_t i = 0; i + 1 < model->ChildCount() && i < shapes.size(); ++i) {
    auto* group = model->GetChild(i)->GetComponent<ColorController>();
    if (!group) continue;
    // The group's renderers hold its number material: the one its colour index names.
    if (engine::MaterialPtr material = materials.Number(static_cast<int>(i)))
      NumberMaterials::ShowShape(*material, static_cast<int>(i),
                                 enabled ? shapes[i] % NumberMaterials::SHAPE_COUNT : -1,
                                 enabled && static_cast<int>(i) == selected);
  }
}

void ColourBlindMode::ShowState() {
  if (auto* o = onBtn.Get()) o->SetActive(enabled);
  if (auto* o = offBtn.Get()) o->SetActive(!enabled);
}

}  // namespace tessera
