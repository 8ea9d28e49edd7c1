/*
 * Holds a booster count in memory and mirrors it to the settings and the badge. Load only fills
 * the memory, so ShowState has to follow it, while Change does all three steps.
 */
#include "game/economy/BoosterStock.h"

#include "engine/core/Engine.h"
#include "engine/io/Settings.h"

#include <string>

namespace tessera {

void BoosterStock::UpdateCountText(int count) {
  if (auto* text = countText.Get()) text->SetText(std::to_string(count));
  // The badge disappears at 0 instead of showing a zero.
  if (auto* container = countContainer.Get()) container->SetActive(count > 0);
}

void BoosterStock::DisplayHighLight(bool isHightLight) {
  if (auto* image = highlightImg.Get()) image->SetEnabled(isHightLight);
}

void BoosterStock::Load(int initial) {
  engine::Settings& settings = GetEngine().GetSettings();
  // Asking for the key first tells a player who has used up the stock (stored 0) from a new one,
  // who gets `initial`.
  int count = settings.HasKey(key_) ? settings.GetInt(key_) : initial;
  if (count < 0) {
    // A stock never goes below 0: the file is damaged. Its copy keeps the number.
    settings.KeepCopyAside(std::string("'") + key_ + "' holds " + std::to_string(count) + ", below 0");
    count = initial;
  }
  SetCount(count);
}

void BoosterStock::Change(int amount) {
  // A stock of 5 with amount -1 becomes 4, and that same 4 is then stored and shown.
  SetCount(Count() + amount);
  GetEngine().GetSettings().SetInt(key_, Count());
  UpdateCountText(Count());
}

void BoosterStock::ShowState() {
  UpdateCountText(Count());
  DisplayHighLight(false);
}

}  // namespace tessera
