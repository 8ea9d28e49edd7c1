// SoundManager: the music, the sound effects and the two stored switches (music, sounds).
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace tessera {

struct Sound {
  engine::AudioClipPtr clip;
  int simultaneousPlayCount = 0;
};

enum class PlayingState : int32_t { Playing = 0, Paused = 1, Stopped = 2 };

class SoundManager : public engine::Component {
 public:
  static inline SoundManager* Instance = nullptr;

  int maxSimultaneousSounds = 7;
  Sound background, button, coin, gameOver, tick, rewarded, unlock, paint, bombPaint, magnifiers;
  // Played when the last cube of a model is painted and its rebuild begins.
  Sound complete;
  // Played with the confetti when the rebuild of a freshly finished model is over.
  Sound celebration;

  static inline engine::Event<bool> MusicStatusChanged;
  static inline engine::Event<bool> SoundStatusChanged;
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    Instance = nullptr;
    MusicStatusChanged.Reset();
    SoundStatusChanged.Reset();
  }

  engine::Ref<engine::AudioSource> bgmSource;
  engine::Ref<engine::AudioSource> sfxSource;
  engine::Ref<engine::AudioSource> specialSfxSource;
  PlayingState musicState = PlayingState::Stopped;

  static constexpr const char* MUSIC_PREF_KEY = "MusicPreference";
  static constexpr int MUSIC_ON = 1;
  static constexpr int MUSIC_OFF = 0;
  static constexpr const char* SOUND_PREF_KEY = "SoundPreference";
  static constexpr int SOUND_ON = 1;
  static constexpr int SOUND_OFF = 0;
  static constexpr const char* MUTE_PREF_KEY = "MutePreference";
  static constexpr int MUTED = 1;
  static constexpr int UN_MUTED = 0;

  void PlaySound(Sound& sound, bool isSpecialSound = false, bool autoScaleVolume = true,
                 float maxVolumeScale = 1.0f);
  void PlayMusic(Sound& music, bool loop = true);
  void PauseMusic();
  void ResumeMusic();
  void StopMusic();
  [[nodiscard]] bool IsMusicOff();
  [[nodiscard]] bool IsSoundOff();
  void SetMusicOn(bool isOn);
  void SetSoundOn(bool isOn);
  void ToggleMusic();
  void ToggleSound();
  // The click every button plays.
  void ButtonClickSound() { PlaySound(button); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task CRPlaySound(Sound* sound, bool isSpecialSound, bool autoScaleVolume,
                           float maxVolumeScale);
};

}  // namespace tessera
