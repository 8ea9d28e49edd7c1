// Headless game harness: the real game scene from app/scene (every screen, the painting
// controller, the camera rig), on packs the test describes whose model assets live in a private
// assets folder; plus helpers to reach the gallery lists and their placed cells, and to step frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/scene/GameScene.h"
#include "authoring/ModelBuilder.h"
#include "engine/audio/Audio.h"
#include "engine/core/Core.h"
#include "engine/i18n/Localization.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/ui/RecyclingList.h"
#include "engine/ui/UiSystem.h"
#include "game/camera/CameraMovement.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/gallery/ModelCallBack.h"
#include "game/gallery/PopUpController.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelAsset.h"
#include "game/painting/PlayerController.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/ScrollViewController.h"
#include "game/ui/UIManager.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace testing_support {

class GameHarness : public EngineFixture {
 protected:
  static constexpr const char* PACK_FOLDER = "fixtures/";
  static constexpr const char* STOCK_PICTURE = "pictures/stock.png";

  GameHarness() : previousAssets_(engine::paths::AssetsPath()) {
    // Stock pictures and phrases come from the shipped assets; models from the private folder.
    shippedAssets = previousAssets_;
    (void)engine->Get<engine::Localization>();  // loads the shipped phrase tables
    engine::paths::SetAssetsPath(assetsDir.Path());
  }
  ~GameHarness() override {
    engine.reset();  // the scene goes before the assets folder is given back
    engine::paths::SetAssetsPath(previousAssets_);
  }

  // Packs of the given sizes; model m of pack p is named "P<p>M<m>" and is a small grid of
  // `groups` colour groups; every model is free unless listed in `locked` as (pack, model).
  static std::vector<tessera::CharacterPack> Packs(const std::vector<int>& sizes,
                                                   const std::vector<std::pair<int, int>>& locked = {}) {
    std::vector<tessera::CharacterPack> packs;
    for (size_t p = 0; p < sizes.size(); ++p) {
      tessera::CharacterPack pack{"Pack" + std::to_string(p), PACK_FOLDER, {}};
      for (int m = 0; m < sizes[p]; ++m) {
        const bool isLocked =
            std::find(locked.begin(), locked.end(), std::pair<int, int>(static_cast<int>(p), m)) != locked.end();
        pack.charactersInPack.push_back({ModelName(static_cast<int>(p), m), STOCK_PICTURE, !isLocked});
      }
      packs.push_back(std::move(pack));
    }
    return packs;
  }
  static std::string ModelName(int pack, int model) { return "P" + std::to_string(pack) + "M" + std::to_string(model); }

  // Writes every pack model's asset: `groups` colour groups of two cubes.
  void WriteAssets(const std::vector<tessera::CharacterPack>& packs, int groups = 3) {
    const std::string folder = engine::files::Join(assetsDir.Path(), PACK_FOLDER);
    ASSERT_TRUE(engine::files::CreateDirectories(folder));
    ASSERT_TRUE(engine::files::CreateDirectories(engine::files::Join(assetsDir.Path(), "pictures")));
    auto stock = engine::files::ReadBytes(engine::files::Join(shippedAssets, "pictures/Duck.png"));
    ASSERT_TRUE(stock) << stock.ErrorMessage();
    ASSERT_TRUE(engine::files::WriteBytes(engine::files::Join(assetsDir.Path(), STOCK_PICTURE), *stock));
    for (const auto& pack : packs)
      for (const auto& model : pack.charactersInPack) {
        tessera::ModelAsset asset = tessera::ModelBuilder::Grid(std::vector<int>(static_cast<size_t>(groups), 2), 0.1f);
        asset.delayTime = 0;
        auto written =
            asset.WriteFile(engine::files::Join(folder, model.modelName + std::string(tessera::ModelAsset::EXTENSION)));
        ASSERT_TRUE(written) << written.ErrorMessage();
      }
  }

  void Build(std::vector<tessera::CharacterPack> packs, int groups = 3) {
    WriteAssets(packs, groups);
    engine->Get<engine::ui::UiSystem>().routeInput = false;
    tessera::GameSceneOptions options;
    // The real sounds on the engine's silent device, which records what was asked of it.
    options.soundsFolder = engine::files::Join(shippedAssets, "sounds");
    options.tutorial = false;
    options.packs = std::move(packs);
    options.thumbnailSize = 32;
    tessera::BuildGameScene(*engine, options);
    Step(2);  // starts: lists sized and filled
  }

  template <typename Fn>
  bool StepUntil(Fn done, int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  static tessera::CharacterSelectManager& Gallery() { return *tessera::CharacterSelectManager::Instance; }
  static tessera::PlayerController& Player() { return *tessera::PlayerController::Current(); }
  static tessera::UIManager& Screens() { return *tessera::UIManager::Instance; }
  static tessera::PopUpController& Popup() { return *tessera::PopUpController::Instance; }

  static engine::ui::RecyclingList* ListOf(int key) {
    auto& g = Gallery();
    engine::SceneObject* o = key == tessera::CharacterSelectManager::COLORED_LIST_KEY ? g.coloredObjectTab.Get()
                                                                                      : g.modelScrollTab.at(key).Get();
    return o ? o->GetComponent<engine::ui::RecyclingList>() : nullptr;
  }
  // The placed cell of item `item` in a list, or null.
  static tessera::ModelCallBack* CellFor(engine::ui::RecyclingList* list, int item) {
    for (size_t i = 0; i < list->Cells().size(); ++i)
      if (list->ItemOfCell(i) == item)
        if (auto* cell = list->Cells()[i].Get()) return cell->GetComponent<tessera::ModelCallBack>();
    return nullptr;
  }

  // The painting screen's two palette builders.
  tessera::ScrollViewController* Palette(bool picker) {
    for (auto* s : scene().FindObjectsOfType<tessera::ScrollViewController>(true))
      if (s->isColorScroll == picker) return s;
    return nullptr;
  }

  // Picks through the gallery cell of item `item` of list `key` and waits until painting is live.
  bool OpenFromGallery(int key, int item) {
    auto* cell = CellFor(ListOf(key), item);
    if (!cell) return false;
    cell->btnComponent->Click();
    return StepUntil([] { return tessera::PlayerController::isPlay; });
  }

  // How many times the sound from file `clip` (say "paint.wav") was started on the effects.
  int SoundRequests(const std::string& clip) { return SilentDevice().Count("oneshot", clip); }
  engine::SilentAudioDevice& SilentDevice() {
    return dynamic_cast<engine::SilentAudioDevice&>(engine->Get<engine::Audio>().Device());
  }

  // Paints one cube of the selected colour with a held touch, as a player starts a model.
  void PaintACube() {
    auto* root = tessera::PlayerController::currentModel.Get();
    ASSERT_NE(root, nullptr);
    auto* group = root->GetChild(static_cast<size_t>(Player().currentColorIndex))->GetComponent<tessera::ColorController>();
    ASSERT_TRUE(group && !group->listCubeRemains.empty());
    tessera::CubeController* cube = group->listCubeRemains.front().Get();
    const engine::Transform& t = cube->GetTransform();
    auto* view = tessera::CameraMovement::Instance->Owner()->GetComponent<engine::Camera>();
    const glm::vec2 at(view->WorldToScreenPoint(t.Position() + glm::vec3(0, 0.45f * t.LossyScale().y, 0)));
    engine::ScriptedInput finger(*engine);
    finger.Press(0, at);
    finger.HoldSeconds(0.2);
    finger.Release(0);
    ASSERT_TRUE(cube->hasColored);
  }

  TempDir assetsDir;
  std::string shippedAssets;

 private:
  std::string previousAssets_;
};

}  // namespace testing_support
