// SdlAudioDevice: the engine's audio device on SDL_mixer — each source has a channel of its own
// for its clip (music, looping or not) and plays one-shot effects on free channels, at the
// one-shot's volume scale times the source's volume, silenced while the source is muted.
// InstallSdlAudio keeps the engine's silent device (with one warning) when no sound can be
// opened, so the game runs silent rather than stops. Does not decode on the fly: clips load whole.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/base/Result.h"
#include "engine/core/Engine.h"

namespace platform::sdl {

class SdlAudioDevice final : public engine::AudioDevice {
 public:
  static constexpr int DEFAULT_CHANNELS = 32;

  // Opens SDL's audio and the mixer (44.1 kHz stereo); the error says why not.
  static engine::Result<std::unique_ptr<SdlAudioDevice>> Open(int channels = DEFAULT_CHANNELS);
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // WAV or OGG; null when the file is missing or not a sound.
  engine::AudioClipPtr LoadClip(const std::string& path) override;
  int CreateSource() override;
  void DestroySource(int source) override;
  void Play(int source, const engine::AudioClip& clip, bool loop) override;
  void Pause(int source) override;
  void Resume(int source) override;
  void Stop(int source) override;
  void SetMute(int source, bool mute) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const engine::AudioClip& clip, float volumeScale) override;
  [[nodiscard]] bool IsPlaying(int source) const override;

  // For tests: the mixer volume (0..128) of the source's own channel (-1 when it has none), and
  // of the channels its one-shots are playing on.
  [[nodiscard]] int SourceChannelVolume(int source) const;
  [[nodiscard]] std::vector<int> OneShotVolumes(int source) const;

 private:
  struct Source {
    int channel = -1;  // its own channel, once it has played a clip
    float volume = 1;
    bool mute = false;
  };
  struct Registry;

  SdlAudioDevice(int channels);
  Source& SourceFor(int id);
  [[nodiscard]] int MixerVolume(const Source& s, float scale) const;
  void ApplyVolumes(int sourceId);
  int OwnChannel(Source& s);
  [[nodiscard]] const void* ChunkOf(const engine::AudioClip& clip) const;
  template <typename F>
  void ForChannelsOf(int sourceId, F&& f);

  std::unordered_map<int, Source> sources_;
  int nextSource_ = 1;
  int channelCount_;
  int reserved_ = 0;                  // channels 0 .. reserved_-1 belong to sources
  std::vector<int> freeReserved_;     // reserved channels whose source went away
  std::vector<int> channelOwner_;     // source of the sound on each channel, 0 for none
  std::vector<float> channelScale_;   // the one-shot volume scale playing on each channel
  std::shared_ptr<Registry> registry_;
};

// Installs the SDL_mixer device on the engine's Audio service. Without a sound device (no card,
// a broken driver) the silent device stays, one warning is logged and false is returned.
bool InstallSdlAudio(engine::Engine& engine);

}  // namespace platform::sdl
