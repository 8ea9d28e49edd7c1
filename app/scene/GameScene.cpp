#include "app/scene/GameScene.h"

#include <glm/gtc/quaternion.hpp>

#include "app/scene/GameUi.h"
#include "app/scene/RewardUi.h"
#include "app/scene/TutorialShareUi.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/camera/CameraRig.h"
#include "game/core/GameManager.h"
#include "game/core/GameStatics.h"
#include "game/core/ScoreManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/PackList.h"
#include "game/gallery/UserModels.h"
#include "game/model/NumberMaterials.h"
#include "game/painting/AndroidBackButtonHandler.h"
#include "game/painting/PlayerController.h"
#include "game/painting/TakeScreenShot.h"
#include "game/persistence/DataController.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/LoadingUIController.h"
#include "game/ui/ScrollViewController.h"

namespace tessera {
namespace {

void BuildSound(engine::Scene& scene, const GameSceneOptions& options) {
  auto* object = scene.CreateObject("SoundManager");
  auto* sound = object->AddComponent<SoundManager>();
  auto makeSource = [&](const char* name) {
    return scene.CreateObject(name, object)->AddComponent<engine::AudioSource>();
  };
  sound->bgmSource = makeSource("Music");
  sound->sfxSource = makeSource("Effects");
  sound->specialSfxSource = makeSource("SpecialEffects");
  if (!options.loadSounds) return;
  auto& audio = scene.GetEngine().Get<engine::Audio>();
  const std::string folder = options.soundsFolder.empty()
                                 ? engine::files::Join(engine::paths::AssetsPath(), "sounds")
                                 : options.soundsFolder;
  auto load = [&](Sound& s, const char* file) {
    const std::string path = engine::files::Join(folder, file);
    if (engine::files::Exists(path)) s.clip = audio.LoadClip(path);
  };
  load(sound->background, "music.wav");
  load(sound->button, "button.wav");
  load(sound->coin, "coin.wav");
  load(sound->gameOver, "game_over.wav");
  load(sound->tick, "tick.wav");
  load(sound->rewarded, "rewarded.wav");
  load(sound->unlock, "unlock.wav");
  load(sound->paint, "paint.wav");
  load(sound->bombPaint, "bomb_paint.wav");
  load(sound->magnifiers, "magnifier.wav");
  load(sound->complete, "complete.wav");
  load(sound->celebration, "celebration.wav");
}

// The painting controller's scene-set fields.
void WirePainting(PlayerController* pc, const GameUi& ui) {
  pc->loadingUIController = ui.loading;
  NumberMaterials::Ensure(pc->numberMaterials, 1);
  if (!pc->colorMaterial) pc->colorMaterial = NumberMaterials::MakeColorMaterial();
  if (!pc->lodMaterial) pc->lodMaterial = NumberMaterials::MakeLodMaterial();
  pc->completeUI = ui.completeUI;
  pc->colorNumberScrollView = ui.colorNumbers->Owner();
  pc->selectUI = ui.selectionUi;
  pc->gameplayUI = ui.gameplayUi;
  pc->colorScrollView = ui.colorScrollView;
  pc->remainCubeContainer = ui.remainCubeContainer;
  pc->numberCube = ui.numberCube->GetComponentInChildren<engine::ui::Text>(/*includeInactive=*/true);
  pc->imgCube = ui.imgCube->GetComponent<engine::ui::Image>();
  pc->boosterButtons = {ui.magnifierButton, ui.bombButton};
}

void Build(engine::Scene& scene, const GameSceneOptions& options) {
  engine::Scene::CreationBatch batch(scene);
  scene.CreateObject("ScoreManager")->AddComponent<ScoreManager>();
  BuildSound(scene, options);

  auto* packs = scene.CreateObject("CharacterManager")->AddComponent<CharacterManager>();
  packs->characterPacks =
      options.packs ? *options.packs : LoadPackList(engine::paths::AssetsPath());
  // The player's own models after the shipped ones, unless the packs given hold them already; so
  // a model made in the game is there when the scene is built again around it.
  bool hasOwn = false;
  for (const CharacterPack& p : packs->characterPacks)
    hasOwn = hasOwn || p.packName == MY_MODELS_PACK_NAME;
  if (!hasOwn) UserModels::AppendPack(packs->characterPacks);
  (void)DataController::Instance();

  const CameraRig rig = BuildCameraRig(scene);
  // The thumbnail camera: the start view of the painting camera, closer in; used only while capturing.
  auto* thumbnailCamera = scene.CreateObject("ThumbnailCamera");
  auto* thumbnailView = thumbnailCamera->AddComponent<engine::Camera>();
  thumbnailView->SetOrthographicSize(0.8f);
  thumbnailView->SetBackgroundColor(engine::Color{0.93f, 0.93f, 0.95f, 1});
  const glm::quat view = glm::quat(glm::radians(glm::vec3(20.0f, 45.0f, 0.0f)));
  thumbnailCamera->GetTransform().SetLocalPositionAndRotation(view * glm::vec3(0, 0, -6) + glm::vec3(0, 0.3f, 0), view);
  thumbnailCamera->SetActive(false);
  auto* shot = rig.camera->AddComponent<TakeScreenShot>();
  shot->cameraObject = thumbnailCamera;
  shot->resolutionWidth = options.thumbnailSize;
  scene.CreateObject("TutorialManager")->AddComponent<TutorialManager>();

  auto* gm = scene.CreateObject("GameManager")->AddComponent<GameManager>();
  gm->targetFrameRate = 30;
  // Unpainted cubes of the selected colour stand out in warm amber against the white numbers.
  gm->numberSelectedColor = engine::Color{1.0f, 0.8f, 0.35f, 1.0f};

  auto* pc = scene.CreateObject("PlayerController")->AddComponent<PlayerController>();
  gm->playerController = pc;
  pc->showDebug = false;  // the save-file log lines (whole files) are for development
  pc->loadInBackground = options.loadModelsInBackground;

  // The hint marker keeps sparkling on its cube (cubes are about 0.02 across) until it is painted
  // or the player turns away.
  auto* hint = scene.CreateObject("PointEffect")->AddComponent<engine::ParticleSystem>();
  hint->startColor = engine::Color{1.0f, 0.45f, 0.2f, 1.0f};
  hint->startLifetime = 0.7f;
  hint->startSpeed = 0.02f;
  hint->startSize = 0.016f;
  hint->endSizeScale = 0.5f;
  hint->shapeRadius = 0.004f;
  hint->burstCount = 6;
  hint->rateOverTime = 14;
  hint->duration = 1;
  hint->loop = true;
  hint->Owner()->SetActive(false);
  pc->pointEffect = hint;
  // The paint burst stays within about a cube of the painted one and is gone quickly, so it never
  // hides the cubes the stroke is about to reach.
  auto* burst = scene.CreateObject("CubePainted")->AddComponent<engine::ParticleSystem>();
  burst->startLifetime = 0.25f;
  burst->startSpeed = 0.12f;
  burst->startSize = 0.012f;
  burst->endSizeScale = 0.2f;
  burst->burstCount = 8;
  burst->duration = 0.25f;
  burst->Owner()->SetActive(false);
  pc->cubePainted = burst;
  scene.CreateObject("BackKey")->AddComponent<AndroidBackButtonHandler>();

  const GameUi ui = BuildGameUi(scene);
  ui.importSheet->startImport = options.startImport;
  (void)BuildRewardUi(scene, ui);
  WirePainting(pc, ui);
  BuildTutorialShareUi(scene, ui, rig.movement, options.tutorial);
}

}  // namespace

void BuildGameScene(engine::Engine& engine, const GameSceneOptions& options) {
  // The game starts as a new process would; a reload of the scene keeps the statics, as the
  // game relies on (a restart, the gallery's pick).
  ResetGameStatics();
  auto& scene = engine.GetScene();
  scene.RegisterBuilder(GAME_SCENE, [options](engine::Scene& s) { Build(s, options); });
  scene.BuildNow(GAME_SCENE);
}

}  // namespace tessera
