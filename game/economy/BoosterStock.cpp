#include "game/economy/BoosterStock.h"

#include "engine/core/Engine.h"
#include "engine/io/Settings.h"

namespace tessera {

void BoosterStock::UpdateCountText(int count) {
  if (auto* text = countText.Get()) text->SetText(std::to_string(count));
  if (auto* container = countContainer.Get()) container->SetActive(count > 0);
}

void BoosterStock::DisplayHighLight(bool isHightLight) {
  if (auto* image = highlightImg.Get()) image->SetEnabled(isHightLight);
}

void BoosterStock::Load(int initial) {
  engine::Settings& settings = GetEngine().GetSettings();
  SetCount(settings.HasKey(key_) ? settings.GetInt(key_) : initial);
}

void BoosterStock::Change(int amount) {
  SetCount(Count() + amount);
  GetEngine().GetSettings().SetInt(key_, Count());
  UpdateCountText(Count());
}

void BoosterStock::ShowState() {
  UpdateCountText(Count());
  DisplayHighLight(false);
}

}  // namespace tessera
