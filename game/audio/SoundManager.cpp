/*
 * Plays effects through a coroutine that counts overlapping plays of each Sound, and drives the
 * music source alongside its own play state. The two switches live in the engine settings; their
 * setters store the value, mute the matching sources and raise an event on a change. A missing
 * source is skipped, while counts, states and settings still advance.
 */
#include "game/audio/SoundManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"

namespace tessera {

void SoundManager::Awake() {
  KeepFirstInstance(Instance, this);
}

void SoundManager::OnDestroy() {
  // Destroying another instance must leave the registered one reachable.
  if (Instance == this) Instance = nullptr;
}

// Both calls write back the value just read, so they apply the mutes without raising an event.
void SoundManager::Start() {
  SetMusicOn(!IsMusicOff());
  SetSoundOn(!IsSoundOff());
}

void SoundManager::PlaySound(Sound& sound, bool isSpecialSound, bool autoScaleVolume,
                             float maxVolumeScale) {
  StartCoroutine(CRPlaySound(&sound, isSpecialSound, autoScaleVolume, maxVolumeScale));
}

// Keeps a pointer to the Sound across the wait, so the Sound must outlive the coroutine. With the
// defaults, a third overlapping play gets volume 1/3 and an eighth is dropped.
engine::Task SoundManager::CRPlaySound(Sound* sound, bool isSpecialSound, bool autoScaleVolume,
                                       float maxVolumeScale) {
  if (sound->simultaneousPlayCount >= maxSimultaneousSounds) co_return;
  sound->simultaneousPlayCount += 1;
  float volume = maxVolumeScale;
  if (autoScaleVolume) volume = maxVolumeScale / static_cast<float>(sound->simultaneousPlayCount);
  engine::AudioSource* source =
      isSpecialSound && specialSfxSource ? specialSfxSource.Get() : sfxSource.Get();
  if (source) source->PlayOneShot(sound->clip, volume);
  const float length = sound->clip ? sound->clip->length : 0.0f;
  // The slot is freed after 70% of the clip: a 2 s clip counts for 1.4 s, and its tail no longer
  // lowers later plays.
  co_await engine::WaitForSeconds{0.7f * length};
  sound->simultaneousPlayCount -= 1;
}

void SoundManager::PlayMusic(Sound& music, bool loop) {
  if (auto* source = bgmSource.Get()) {
    source->clip = music.clip;
    source->loop = loop;
    source->Play();
  }
  musicState = PlayingState::Playing;
}

void SoundManager::PauseMusic() {
  if (musicState != PlayingState::Playing) return;
  if (auto* source = bgmSource.Get()) source->Pause();
  musicState = PlayingState::Paused;
}

void SoundManager::ResumeMusic() {
  if (musicState != PlayingState::Paused) return;
  if (auto* source = bgmSource.Get()) source->UnPause();
  musicState = PlayingState::Playing;
}

void SoundManager::StopMusic() {
  if (auto* source = bgmSource.Get()) source->Stop();
  musicState = PlayingState::Stopped;
}

bool SoundManager::IsMusicOff() {
  return GetEngine().GetSettings().GetInt(MUSIC_PREF_KEY, MUSIC_ON) == MUSIC_OFF;
}

bool SoundManager::IsSoundOff() {
  return GetEngine().GetSettings().GetInt(SOUND_PREF_KEY, SOUND_ON) == SOUND_OFF;
}

void SoundManager::SetMusicOn(bool isOn) {
  auto& settings = GetEngine().GetSettings();
  // Read before the store below; afterwards it would equal isOn and no listener would be told.
  const bool old = settings.GetInt(MUSIC_PREF_KEY, MUSIC_ON) != MUSIC_OFF;
  settings.SetInt(MUSIC_PREF_KEY, isOn ? MUSIC_ON : MUSIC_OFF);
  if (auto* source = bgmSource.Get()) source->SetMute(!isOn);
  if (old != isOn && MusicStatusChanged.HasListeners()) MusicStatusChanged.Raise(isOn);
}

void SoundManager::SetSoundOn(bool isOn) {
  auto& settings = GetEngine().GetSettings();
  const bool old = settings.GetInt(SOUND_PREF_KEY, SOUND_ON) != SOUND_OFF;
  settings.SetInt(SOUND_PREF_KEY, isOn ? SOUND_ON : SOUND_OFF);
  if (auto* source = sfxSource.Get()) source->SetMute(!isOn);
  if (auto* special = specialSfxSource.Get()) special->SetMute(!isOn);
  if (old != isOn && SoundStatusChanged.HasListeners()) SoundStatusChanged.Raise(isOn);
}

// ResumeMusic acts only on Paused, so switching on after StopMusic unmutes but starts nothing.
void SoundManager::ToggleMusic() {
  if (IsMusicOff()) {
    SetMusicOn(true);
    ResumeMusic();
  } else {
    SetMusicOn(false);
    PauseMusic();
  }
}

void SoundManager::ToggleSound() { SetSoundOn(IsSoundOff()); }

}  // namespace tessera
