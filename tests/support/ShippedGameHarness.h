// Headless game harness over the shipped content: the real game scene with the assets folder's
// pack list and model assets, UI routing on, played through scripted input; plus the on-screen
// rectangles of UI controls so that taps land where a player's finger would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/scene/GameScene.h"
#include "engine/audio/Audio.h"
#include "engine/core/Core.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraMovement.h"
#include "game/core/GameManager.h"
#include "game/core/GameStatics.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/PackList.h"
#include "game/model/Model.h"
#include "game/model/ModelAsset.h"
#include "game/painting/PlayerController.h"
#include "game/services/AdDisplayer.h"
#include "support/EngineFixture.h"

namespace testing_support {

// One model of the shipped pack list, with the path of its asset file.
struct ShippedModel {
  int pack = 0;
  int model = 0;
  std::string packName;
  std::string modelName;
  std::string assetPath;
};

inline void PrintTo(const ShippedModel& m, std::ostream* os) {
  *os << m.packName << "/" << m.modelName;
}

inline std::vector<ShippedModel> ShippedModels() {
  std::vector<ShippedModel> out;
  const std::string assets = engine::paths::AssetsPath();
  const auto packs = tessera::LoadPackList(assets);
  for (size_t p = 0; p < packs.size(); ++p)
    for (size_t m = 0; m < packs[p].charactersInPack.size(); ++m) {
      const auto& entry = packs[p].charactersInPack[m];
      out.push_back({static_cast<int>(p), static_cast<int>(m), packs[p].packName, entry.modelName,
                     engine::files::Join(assets, packs[p].resourcesPath + entry.modelName +
                                                     std::string(tessera::ModelAsset::EXTENSION))});
    }
  return out;
}

class ShippedGameHarness : public EngineFixture {
 protected:
  ~ShippedGameHarness() override {
    input.reset();
    engine.reset();
  }

  // The scene over the shipped packs; taps reach buttons through the input, as on a device.
  void Build(bool tutorial) {
    engine->Get<engine::ui::UiSystem>().routeInput = true;
    tessera::GameSceneOptions options;
    options.tutorial = tutorial;  // the real sounds, on the engine's silent device
    options.thumbnailSize = 32;
    tessera::BuildGameScene(*engine, options);
    Step(2);
  }

  // Quits and starts the game again on the same data folder, as a player closing the app would.
  void Relaunch(bool tutorial) {
    input.reset();
    engine.reset();  // quits: the stored settings are flushed
    tessera::ResetGameStatics();  // a new process
    engine = std::make_unique<engine::Engine>();
    input = std::make_unique<engine::ScriptedInput>(*engine);
    Build(tutorial);
  }

  engine::ui::UiSystem& Ui() { return engine->Get<engine::ui::UiSystem>(); }
  glm::vec2 ScreenSize() { return Ui().ScreenSize(); }

  // The screen rectangle (pixels, y up) that bounds a UI object.
  engine::ui::Rect ScreenRectOf(engine::SceneObject* object) {
    const engine::ui::Rect local = Ui().LocalRectOf(object);
    const glm::mat4 m = Ui().ScreenMatrixOf(object);
    engine::ui::Rect out{glm::vec2(1e30f), glm::vec2(-1e30f)};
    for (const glm::vec2 corner : {local.min, local.max, glm::vec2(local.min.x, local.max.y),
                                   glm::vec2(local.max.x, local.min.y)}) {
      const glm::vec2 p(m * glm::vec4(corner, 0.0f, 1.0f));
      out.min = glm::min(out.min, p);
      out.max = glm::max(out.max, p);
    }
    return out;
  }

  // The topmost UI object at the point is the object or one of its descendants.
  bool IsOnTop(engine::SceneObject* object, glm::vec2 point) {
    for (engine::SceneObject* hit = Ui().Raycast(point); hit; hit = hit->Parent())
      if (hit == object) return true;
    return false;
  }

  // Buttons a player could tap now: active, enabled, interactable, on screen and not covered at
  // their centre.
  std::vector<engine::ui::Button*> TappableButtons() {
    std::vector<engine::ui::Button*> out;
    const glm::vec2 screen = ScreenSize();
    for (engine::ui::Button* b : scene().FindObjectsOfType<engine::ui::Button>(false)) {
      if (!b->Enabled() || !b->Owner()->ActiveInHierarchy() || !b->IsInteractableInHierarchy())
        continue;
      const glm::vec2 c = ScreenRectOf(b->Owner()).Center();
      if (c.x < 0 || c.y < 0 || c.x >= screen.x || c.y >= screen.y) continue;
      if (IsOnTop(b->Owner(), c)) out.push_back(b);
    }
    return out;
  }

  // How many times the sound from file `clip` (say "paint.wav") was started on the effects.
  int SoundRequests(const std::string& clip) {
    return dynamic_cast<engine::SilentAudioDevice&>(engine->Get<engine::Audio>().Device()).Count("oneshot", clip);
  }

  std::unique_ptr<engine::ScriptedInput> input = std::make_unique<engine::ScriptedInput>(*engine);

 private:
};

}  // namespace testing_support
