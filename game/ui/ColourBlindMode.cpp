#include "game/ui/ColourBlindMode.h"

#include "engine/core/Engine.h"
#include "engine/io/Settings.h"

namespace tessera {

void ColourBlindMode::Start() {
  enabled = GetEngine().GetSettings().GetInt(PPK_COLOUR_BLIND) != 0;
  ShowState();
}

void ColourBlindMode::Toggle() { Set(!enabled); }

void ColourBlindMode::Set(bool on) {
  enabled = on;
  GetEngine().GetSettings().SetInt(PPK_COLOUR_BLIND, on ? 1 : 0);
  ShowState();
}

void ColourBlindMode::ShowState() {
  if (auto* o = onBtn.Get()) o->SetActive(enabled);
  if (auto* o = offBtn.Get()) o->SetActive(!enabled);
}

}  // namespace tessera
