#include "game/model/SharedMaterials.h"

#include "game/model/NumberMaterials.h"
#include "game/painting/PlayerController.h"

namespace tessera {
namespace {

struct FallbackSet {
  std::vector<engine::MaterialPtr> numbers;
  engine::MaterialPtr color;
  engine::MaterialPtr lod;
};

// Per thread: a background import builds its model with materials of its own.
FallbackSet& Fallback() {
  thread_local FallbackSet set;
  return set;
}

}  // namespace

SharedMaterials SharedMaterials::Current() {
  // On a worker thread there is no painting controller (see WorkerThread).
  if (PlayerController* player = PlayerController::Current())
    return {&player->numberMaterials, &player->colorMaterial, &player->lodMaterial};
  FallbackSet& set = Fallback();
  return {&set.numbers, &set.color, &set.lod};
}

void SharedMaterials::ResetStatics() {
  Fallback() = {};
}

engine::MaterialPtr SharedMaterials::Number(int colorIndex) const {
  if (colorIndex < 0) return nullptr;
  EnsureNumbers(colorIndex + 1);
  return (*numbers_)[static_cast<size_t>(colorIndex)];
}

engine::MaterialPtr SharedMaterials::Color() const {
  if (!*color_) *color_ = NumberMaterials::MakeColorMaterial();
  return *color_;
}

engine::MaterialPtr SharedMaterials::Lod() const {
  if (!*lod_) *lod_ = NumberMaterials::MakeLodMaterial();
  return *lod_;
}

void SharedMaterials::EnsureNumbers(int count) const { NumberMaterials::Ensure(*numbers_, count); }

}  // namespace tessera
