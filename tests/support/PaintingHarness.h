// Headless painting harness: the part of the game scene that painting needs — game state, sound,
// save store, a pack list whose model assets live in a private assets folder, the main camera rig
// with its thumbnail capture, the booster stocks and the painting controller with its screens —
// plus helpers to open a model, step frames on the fixed clock and put fingers on cubes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "authoring/ModelBuilder.h"
#include "engine/audio/Audio.h"
#include "engine/core/Core.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraMovement.h"
#include "game/camera/CameraRig.h"
#include "game/core/GameManager.h"
#include "game/economy/BombManager.h"
#include "game/economy/MagnifierManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/CharacterSelectManager.h"
#include "game/model/ColorController.h"
#include "game/model/CubeController.h"
#include "game/model/Model.h"
#include "game/model/ModelAsset.h"
#include "game/painting/AndroidBackButtonHandler.h"
#include "game/painting/PlayerController.h"
#include "game/painting/TakeScreenShot.h"
#include "game/persistence/DataController.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace testing_support {

// What the harness builds; a test may change it before calling Build().
struct PaintingSceneOptions {
  // Models of pack 0, by name; each gets an asset file unless its asset is left empty.
  std::vector<std::pair<std::string, tessera::ModelAsset>> models;
  int initialBombs = 5;
  int initialMagnifiers = 5;
  bool withBoosters = true;
};

class PaintingHarness : public EngineFixture {
 protected:
  static constexpr const char* PACK_FOLDER = "fixtures/";
  // Cubes large enough to be told apart on screen: 30 pixels at the start zoom.
  static constexpr float CUBE_SIZE = 0.1f;

  PaintingHarness() : previousAssets_(engine::paths::AssetsPath()) {
    engine::paths::SetAssetsPath(assetsDir.Path());
    tessera::PlayerController::showDebugLog = false;  // no save texts in the captured log
  }
  ~PaintingHarness() override {
    engine.reset();  // the scene goes before the assets folder is given back
    engine::paths::SetAssetsPath(previousAssets_);
  }

  // A fixture model: groups of the given sizes, each one block, in rows of ten.
  static tessera::ModelAsset Grid(const std::vector<int>& cubesPerGroup) {
    tessera::ModelAsset asset = tessera::ModelBuilder::Grid(cubesPerGroup, CUBE_SIZE);
    asset.delayTime = 0;  // set-up batches on consecutive frames
    return asset;
  }

  void WriteAsset(const std::string& name, const tessera::ModelAsset& asset) {
    const std::string folder = engine::files::Join(assetsDir.Path(), PACK_FOLDER);
    ASSERT_TRUE(engine::files::CreateDirectories(folder));
    const std::string path = engine::files::Join(folder, name + std::string(tessera::ModelAsset::EXTENSION));
    auto written = asset.WriteFile(path);
    ASSERT_TRUE(written) << written.ErrorMessage();
  }

  void Build(PaintingSceneOptions options) {
    for (const auto& [name, asset] : options.models)
      if (!asset.groups.empty()) WriteAsset(name, asset);

    gm = scene().CreateObject("GameManager")->AddComponent<tessera::GameManager>();
    gm->initialBombs = options.initialBombs;
    gm->initialMagnifiers = options.initialMagnifiers;
    BuildSound();
    (void)tessera::DataController::Instance();

    packs = scene().CreateObject("CharacterManager")->AddComponent<tessera::CharacterManager>();
    tessera::CharacterPack pack{"Fixtures", PACK_FOLDER, {}};
    for (const auto& entry : options.models) pack.charactersInPack.push_back({entry.first, "", true});
    packs->characterPacks = {pack};

    rig = tessera::BuildCameraRig(scene());
    thumbnailCamera = scene().CreateObject("ThumbnailCamera");
    thumbnailCamera->AddComponent<engine::Camera>();
    thumbnailCamera->SetActive(false);
    shot = rig.camera->AddComponent<tessera::TakeScreenShot>();
    shot->cameraObject = thumbnailCamera;
    shot->resolutionWidth = 32;

    if (options.withBoosters) {
      bombs = scene().CreateObject("BombStock")->AddComponent<tessera::BombManager>();
      magnifiers = scene().CreateObject("MagnifierStock")->AddComponent<tessera::MagnifierManager>();
      bombHighlight = scene().CreateObject("BombHighlight")->AddComponent<engine::ui::Image>();
      bombs->highlightImg = bombHighlight;
    }

    selectUI = scene().CreateObject("SelectUI");
    gameplayUI = scene().CreateObject("GameplayUI");
    gameplayUI->SetActive(false);
    completeUI = scene().CreateObject("CompleteUI");
    completeUI->SetActive(false);
    badge = scene().CreateObject("RemainCubeContainer");
    badgeText = scene().CreateObject("NumberCube", badge)->AddComponent<engine::ui::Text>();
    badgeImage = scene().CreateObject("ImgCube", badge)->AddComponent<engine::ui::Image>();
    hintMarker = scene().CreateObject("PointEffect")->AddComponent<engine::ParticleSystem>();
    hintMarker->Owner()->SetActive(false);
    paintBurst = scene().CreateObject("CubePainted")->AddComponent<engine::ParticleSystem>();
    paintBurst->Owner()->SetActive(false);

    auto* playerObject = scene().CreateObject("PlayerController");
    player = playerObject->AddComponent<tessera::PlayerController>();
    player->showDebug = false;
    player->selectUI = selectUI;
    player->gameplayUI = gameplayUI;
    player->completeUI = completeUI;
    player->remainCubeContainer = badge;
    player->numberCube = badgeText;
    player->imgCube = badgeImage;
    player->pointEffect = hintMarker;
    player->cubePainted = paintBurst;
    gm->playerController = player;
    scene().CreateObject("BackKey")->AddComponent<tessera::AndroidBackButtonHandler>();
    Step();  // starts: frame-rate target, camera, controller tunables
  }

  // The real sound manager with the shipped clips, on the engine's silent device.
  void BuildSound() {
    auto* object = scene().CreateObject("SoundManager");
    sound = object->AddComponent<tessera::SoundManager>();
    sound->bgmSource = scene().CreateObject("Music", object)->AddComponent<engine::AudioSource>();
    sound->sfxSource = scene().CreateObject("Effects", object)->AddComponent<engine::AudioSource>();
    auto& audio = engine->Get<engine::Audio>();
    const std::string folder = engine::files::Join(previousAssets_, "sounds");
    for (auto [s, file] : {std::pair{&sound->paint, "paint.wav"}, std::pair{&sound->bombPaint, "bomb_paint.wav"},
                           std::pair{&sound->magnifiers, "magnifier.wav"}, std::pair{&sound->complete, "complete.wav"},
                           std::pair{&sound->button, "button.wav"}, std::pair{&sound->background, "music.wav"}})
      s->clip = audio.LoadClip(engine::files::Join(folder, file));
  }
  // How many times the sound from file `clip` (say "paint.wav") was started on the effects.
  int SoundRequests(const std::string& clip) {
    return dynamic_cast<engine::SilentAudioDevice&>(engine->Get<engine::Audio>().Device()).Count("oneshot", clip);
  }

  // --- Picking and loading -----------------------------------------------------------------
  void Pick(int modelIndex) {
    packs->SetCurrentCharacterPackIndex(0);
    packs->SetCurrentCharacterIndex(modelIndex);
  }
  // What a gallery tap on model `modelIndex` of pack 0 does, then frames until painting is live.
  bool Open(int modelIndex, int maxFrames = 200) {
    const bool same = packs->CurrentCharacterIndex() == modelIndex;
    Pick(modelIndex);
    tessera::CharacterSelectManager::hasSelect = true;
    gm->Loading();
    if (!player->hasCreateModel)
      player->CreateModel();
    else if (same && tessera::PlayerController::currentModel.Get())
      player->ContinuePlaying();
    else
      player->ChangeModel();
    const bool live = StepUntil([] { return tessera::PlayerController::isPlay; }, maxFrames);
    Step();  // the badge refreshes at the end of the next frame
    return live;
  }
  template <typename Fn>
  bool StepUntil(Fn done, int maxFrames = 200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  void StepSeconds(double seconds) { engine->StepSeconds(seconds); }

  // --- The model on screen -----------------------------------------------------------------
  static engine::SceneObject* Root() { return tessera::PlayerController::currentModel.Get(); }
  static tessera::ColorController* Group(int g) {
    return Root()->GetChild(static_cast<size_t>(g))->GetComponent<tessera::ColorController>();
  }
  static tessera::CubeController* Cube(int g, int c) {
    return Root()->GetChild(static_cast<size_t>(g))->GetChild(static_cast<size_t>(c))->GetComponent<tessera::CubeController>();
  }
  static int CubeCount(int g) {
    int n = 0;
    for (const auto& child : Root()->GetChild(static_cast<size_t>(g))->Children())
      if (child->GetComponent<tessera::CubeController>()) ++n;
    return n;
  }

  // Where a cube's top face shows on screen: a ray through it meets that cube before any other.
  glm::vec2 ScreenOf(const tessera::CubeController* cube) {
    const engine::Transform& t = cube->GetTransform();
    const glm::vec3 top = t.Position() + glm::vec3(0.0f, 0.45f * t.LossyScale().y, 0.0f);
    return glm::vec2(rig.view->WorldToScreenPoint(top));
  }

  // --- Touches -----------------------------------------------------------------------------
  // Finger 0 down on the cube, kept still for `seconds`; stays down.
  void PressAndHold(const tessera::CubeController* cube, double seconds) {
    input.Press(0, ScreenOf(cube));
    input.HoldSeconds(seconds);
  }
  // Holds on the first cube until painting takes the touch, then moves over the others one
  // frame each, then lifts.
  void HoldAndDrag(const std::vector<tessera::CubeController*>& path, int framesPerCube = 1) {
    PressAndHold(path.front(), 0.2);
    for (size_t i = 1; i < path.size(); ++i) {
      input.MoveTo(0, ScreenOf(path[i]));
      if (framesPerCube > 1) input.Hold(framesPerCube - 1);
    }
    input.Release(0);
  }
  void TapCube(const tessera::CubeController* cube) { input.Tap(0, ScreenOf(cube)); }

  // Paints every remaining cube of the selected colour with one stroke.
  void PaintSelectedColour() {
    tessera::ColorController* group = Group(player->currentColorIndex);
    std::vector<tessera::CubeController*> path;
    for (const auto& ref : group->listCubeRemains)
      if (ref.Get()) path.push_back(ref.Get());
    ASSERT_FALSE(path.empty());
    HoldAndDrag(path);
  }

  std::string SaveFile(int modelIndex) const {
    return tessera::DataController::GetSaveDataFilePath(modelIndex + 1, 1);
  }
  std::string ThumbnailFile(int modelIndex) const { return tessera::PlayerController::ThumbnailPath(0, modelIndex); }

  TempDir assetsDir;
  engine::ScriptedInput input{*engine};
  tessera::GameManager* gm = nullptr;
  tessera::CharacterManager* packs = nullptr;
  tessera::CameraRig rig;
  engine::SceneObject* thumbnailCamera = nullptr;
  tessera::TakeScreenShot* shot = nullptr;
  tessera::BombManager* bombs = nullptr;
  tessera::MagnifierManager* magnifiers = nullptr;
  engine::ui::Image* bombHighlight = nullptr;
  engine::SceneObject* selectUI = nullptr;
  engine::SceneObject* gameplayUI = nullptr;
  engine::SceneObject* completeUI = nullptr;
  engine::SceneObject* badge = nullptr;
  engine::ui::Text* badgeText = nullptr;
  engine::ui::Image* badgeImage = nullptr;
  engine::ParticleSystem* hintMarker = nullptr;
  engine::ParticleSystem* paintBurst = nullptr;
  tessera::PlayerController* player = nullptr;
  tessera::SoundManager* sound = nullptr;

 private:
  std::string previousAssets_;
};

}  // namespace testing_support
