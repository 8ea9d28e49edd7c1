/*
 * Celebrates a finished model with a fanfare and a burst of square confetti in the model's own
 * colours. Celebrate starts a coroutine that lets a frame pass, plays the sound, measures the
 * model on screen and emits one batch of pieces per colour. The particle effect is made once if
 * the scene gives none and then reused; its place, size, speed and gravity are set from the
 * model's bounds on each run.
 */
#include "game/painting/CompletionCelebration.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/image/Image.h"
#include "engine/math/Bounds.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraRig.h"
#include "game/model/ColorController.h"
#include "game/painting/PlayerController.h"

namespace tessera {

void CompletionCelebration::Awake() {
  (void)Confetti();
}

// An effect already in the reference is returned untouched, so the settings below apply only to
// one made here.
engine::ParticleSystem* CompletionCelebration::Confetti() {
  if (auto* effect = confetti.Get()) return effect;
  engine::SceneObject* object = GetScene().CreateObject("Confetti", Owner());
  auto* effect = object->AddComponent<engine::ParticleSystem>();
  effect->startLifetime = 1.3f;  // gone before it fades into specks
  effect->endSizeScale = 0.8f;
  effect->burstCount = 0;  // colour by colour, from Celebrate
  effect->duration = 1.3f;
  effect->maxParticles = 400;
  effect->randomSeed = 7;
  // A plain white square: paper pieces rather than the soft dots of the painting sparkle.
  auto material = std::make_shared<engine::Material>("Confetti", engine::MaterialKind::Unlit);
  engine::Image white(4, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) white.SetPixel(x, y, engine::Color::White());
  material->SetMainTexture(std::make_shared<engine::Texture>(std::move(white), "ConfettiPiece"));
  effect->material = material;
  confetti = effect;
  return effect;
}

// A call during a running celebration replaces it: the old coroutine is stopped so that two do not
// drive the one effect, while count_ counts both.
void CompletionCelebration::Celebrate() {
  ++count_;
  if (task_.Running()) StopCoroutine(task_);
  task_ = StartCoroutine(CR_Celebrate());
}

engine::Task CompletionCelebration::CR_Celebrate() {
  co_await engine::NextFrame{};
  if (auto* sounds = SoundManager::Instance; sounds && sounds->celebration.clip)
    sounds->PlaySound(sounds->celebration);
  engine::SceneObject* model = PlayerController::currentModel.Get();
  engine::ParticleSystem* effect = Confetti();
  engine::Bounds bounds;
  if (!model || !effect || !ModelColliderBounds(model, bounds)) co_return;

  // With the default limits, 9 group colours plus 3 fixed ones at 14 pieces each make 168, within
  // maxParticles.
  std::vector<engine::Color> colors;
  for (const auto& child : model->Children())
    if (auto* group = child->GetComponent<ColorController>();
        group && static_cast<int>(colors.size()) < maxConfettiColors) {
      engine::Color c = group->originalColor;
      c.a = 1;
      colors.push_back(c);
    }
  // Festive whatever the model: a few bright ones beside its own.
  for (const engine::Color& c :
       {engine::Color{1.0f, 0.78f, 0.2f, 1}, engine::Color{0.98f, 0.36f, 0.45f, 1},
        engine::Color{0.3f, 0.75f, 0.95f, 1}})
    colors.push_back(c);

  // The largest half-size scales the whole burst, with a floor of 0.05 for tiny models. Extents of
  // (1, 2, 0.5) give reach 2: speed 5.2, gravity 6.4 and pieces of 0.12.
  const float reach = std::max({bounds.extents.x, bounds.extents.y, bounds.extents.z, 0.05f});
  // From just over the model's top, thrown out all round and falling back past it.
  effect->GetTransform().SetPosition(bounds.center +
                                     glm::vec3(0.0f, bounds.extents.y * 0.8f, 0.0f));
  effect->shapeRadius = reach * 0.35f;
  effect->startSpeed = reach * 2.6f;
  effect->gravity = reach * 3.2f;
  effect->startSize = reach * 0.06f;
  effect->Stop(/*clear=*/true);
  effect->Play();
  for (const engine::Color& c : colors) {
    effect->startColor = c;
    effect->Emit(confettiPerColor);
  }
}

}  // namespace tessera
