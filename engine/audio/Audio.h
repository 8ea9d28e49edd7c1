// Audio: clips, sources (music with loop/pause/resume/stop/mute, overlapping one-shot effects
// with a volume scale) and the device interface a platform implements. The default device is
// silent and records what was asked of it, so tests can assert the plays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {

struct AudioClip {
  std::string name;
  float length = 0;  // seconds
  std::shared_ptr<void> deviceData;  // the device's decoded form
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual AudioClipPtr LoadClip(const std::string& path) = 0;
  virtual int CreateSource() = 0;
  virtual void DestroySource(int source) = 0;
  virtual void Play(int source, const AudioClip& clip, bool loop) = 0;
  virtual void Pause(int source) = 0;
  virtual void Resume(int source) = 0;
  virtual void Stop(int source) = 0;
  virtual void SetMute(int source, bool mute) = 0;
  virtual void SetVolume(int source, float volume) = 0;
  virtual void PlayOneShot(int source, const AudioClip& clip, float volumeScale) = 0;
  [[nodiscard]] virtual bool IsPlaying(int source) const = 0;
};

// Plays nothing; remembers every request.
class SilentAudioDevice final : public AudioDevice {
 public:
  struct Call {
    std::string op;  // "play", "pause", "resume", "stop", "mute", "unmute", "volume", "oneshot"
    int source;
    std::string clip;
    float value;  // volume scale, volume, or loop (1/0)
  };

  AudioClipPtr LoadClip(const std::string& path) override;
  int CreateSource() override { return nextSource_++; }
  void DestroySource(int) override {}
  void Play(int source, const AudioClip& clip, bool loop) override;
  void Pause(int source) override;
  void Resume(int source) override;
  void Stop(int source) override;
  void SetMute(int source, bool mute) override;
  void SetVolume(int source, float volume) override;
  void PlayOneShot(int source, const AudioClip& clip, float volumeScale) override;
  [[nodiscard]] bool IsPlaying(int source) const override;

  [[nodiscard]] const std::vector<Call>& Calls() const { return calls_; }
  [[nodiscard]] int Count(const std::string& op, const std::string& clip = {}) const;
  void ClearCalls() { calls_.clear(); }

 private:
  std::vector<Call> calls_;
  std::vector<int> playing_;
  int nextSource_ = 1;
};

// The engine's audio service: holds the device (silent unless a platform installs one).
class Audio final : public Service {
 public:
  explicit Audio(Engine&) : device_(std::make_unique<SilentAudioDevice>()) {}
  [[nodiscard]] AudioDevice& Device() { return *device_; }
  void SetDevice(std::unique_ptr<AudioDevice> device) { device_ = std::move(device); }
  // Loads a clip from a WAV/OGG file (length from the file); a missing file gives nullptr and
  // a warning, so a game without its sounds still runs.
  AudioClipPtr LoadClip(const std::string& path);

 private:
  std::unique_ptr<AudioDevice> device_;
};

// Reads the duration of a RIFF/WAVE file; 0 when it is not one.
float WavDuration(const std::vector<uint8_t>& bytes);
// A clip with a known length and no sound: for tests and for missing files.
AudioClipPtr MakeSilentClip(std::string name, float length);

class AudioSource final : public Component {
 public:
  AudioClipPtr clip;
  bool loop = false;

  void Play();
  void Pause();
  void UnPause();
  void Stop();
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
  [[nodiscard]] bool IsPlaying() const;
  [[nodiscard]] bool Mute() const { return mute_; }
  void SetMute(bool mute);
  [[nodiscard]] float Volume() const { return volume_; }
  void SetVolume(float volume);
  [[nodiscard]] int SourceId() const { return source_; }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  AudioDevice& Device() const;
  int source_ = 0;
  bool mute_ = false;
  float volume_ = 1.0f;
};

}  // namespace engine
