#include "app/scene/GameScene.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/ScoreManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/gallery/PackList.h"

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
  const std::string folder = engine::files::Join(engine::paths::AssetsPath(), "sounds");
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
}

void Build(engine::Scene& scene, const GameSceneOptions& options) {
  scene.CreateObject("ScoreManager")->AddComponent<ScoreManager>();
  BuildSound(scene, options);

  auto* packs = scene.CreateObject("CharacterManager")->AddComponent<CharacterManager>();
  packs->characterPacks = LoadPackList(engine::paths::AssetsPath());

  auto* gm = scene.CreateObject("GameManager")->AddComponent<GameManager>();
  gm->targetFrameRate = 30;
}

}  // namespace

void BuildGameScene(engine::Engine& engine, const GameSceneOptions& options) {
  auto& scene = engine.GetScene();
  scene.RegisterBuilder(GAME_SCENE, [options](engine::Scene& s) { Build(s, options); });
  scene.BuildNow(GAME_SCENE);
}

}  // namespace tessera
