// ColourBlindMode: the settings switch that adds a shape to every colour number (palette and
// unpainted cubes), so that colours are told apart by more than their hue. Kept in the stored
// settings.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace tessera {

class ColourBlindMode : public engine::Component {
 public:
  static constexpr const char* PPK_COLOUR_BLIND = "TESSERA_COLOUR_BLIND_MODE";
  // The switch as last read or set; what the palette buttons show.
  static inline bool enabled = false;
  static void ResetStatics() { enabled = false; }

  engine::Ref<engine::SceneObject> onBtn;   // shown while the mode is on
  engine::Ref<engine::SceneObject> offBtn;  // shown while it is off

  void Toggle();
  void Set(bool on);
  // The shapes of the model's colours (colour_symbols::Assign of its authored colours), drawn
  // beside the numbers on its unpainted cubes while the mode is on, and stripes on the selected
  // colour's; taken off while it is off. Works on the shared number materials, so every mesh
  // that shows a number follows. Called again when the selection moves.
  static void ShowOnCubes(engine::SceneObject* model, const std::vector<int>& shapes);
  static void ShowOnCubes(engine::SceneObject* model);

 protected:
  void Start() override;

 private:
  void ShowState();
};

}  // namespace tessera
