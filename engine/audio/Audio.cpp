/*
 * Sound requests travel from a component through the engine's Audio service to whichever device it
 * holds; the silent device here answers them by logging playback calls and tracking which source
 * ids count as playing. AudioSource gets its id from the device in Awake and gives it up in
 * OnDestroy. While the id is 0 its requests reach no device, though mute and volume are still
 * remembered. WavDuration gives the silent device its clip lengths by walking the chunks of a WAV
 * file.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/io/Files.h"

namespace engine {

AudioClipPtr SilentAudioDevice::LoadClip(const std::string& path) {
  auto bytes = files::ReadBytes(path);
  if (!bytes) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name; "a/b/hit.wav" gives
  // "hit.wav".
  clip->name = path.substr(path.find_last_of('/') + 1);
  clip->length = WavDuration(*bytes);
  return clip;
}

void SilentAudioDevice::Play(int source, const AudioClip& clip, bool loop) {
  calls_.push_back({"play", source, clip.name, loop ? 1.0f : 0.0f});
  if (std::find(playing_.begin(), playing_.end(), source) == playing_.end()) playing_.push_back(source);
}
void SilentAudioDevice::Pause(int source) {
  calls_.push_back({"pause", source, {}, 0});
  std::erase(playing_, source);
}
void SilentAudioDevice::Resume(int source) {
  calls_.push_back({"resume", source, {}, 0});
  if (std::find(playing_.begin(), playing_.end(), source) == playing_.end()) playing_.push_back(source);
}
void SilentAudioDevice::Stop(int source) {
  calls_.push_back({"stop", source, {}, 0});
  std::erase(playing_, source);
}
void SilentAudioDevice::SetMute(int source, bool mute) {
  calls_.push_back({mute ? "mute" : "unmute", source, {}, 0});
}
void SilentAudioDevice::SetVolume(int source, float volume) {
  calls_.push_back({"volume", source, {}, volume});
}
void SilentAudioDevice::PlayOneShot(int source, const AudioClip& clip, float volumeScale) {
  // One-shots leave playing_ alone, so IsPlaying reports only what Play or Resume started.
  calls_.push_back({"oneshot", source, clip.name, volumeScale});
}
bool SilentAudioDevice::IsPlaying(int source) const {
  return std::find(playing_.begin(), playing_.end(), source) != playing_.end();
}
// An empty clip matches calls for any clip, including those such as "stop" that carry no clip
// name.
int SilentAudioDevice::Count(const std::string& op, const std::string& clip) const {
  return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) {
    return c.op == op && (clip.empty() || c.clip == clip);
  }));
}

AudioClipPtr Audio::LoadClip(const std::string& path) {
  auto clip = device_->LoadClip(path);
  if (!clip) LogWarning("Audio: cannot load '", path, "'; the sound stays silent");
  return clip;
}

// With a 16-byte "fmt " chunk at 12, the byte rate is read at 28 and the next chunk starts at 36;
// 88200 data bytes at 176400 bytes per second then give 0.5.
float WavDuration(const std::vector<uint8_t>& bytes) {
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  auto u16 = [&](size_t at) {
    uint16_t v;
    std::memcpy(&v, bytes.data() + at, 2);
    return v;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return 0;
  uint32_t byteRate = 0;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint32_t size = u32(at + 4);
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && at + 20 <= bytes.size()) {
      (void)u16(at + 8);
      byteRate = u32(at + 16);
    } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      // A data size larger than the file is cut to the bytes present; the loop condition keeps
      // this subtraction from going below zero.
      const uint32_t dataSize = std::min<uint32_t>(size, static_cast<uint32_t>(bytes.size() - at - 8));
      return byteRate ? static_cast<float>(dataSize) / static_cast<float>(byteRate) : 0;
    }
    // Chunk bodies are padded to an even length, so a 5-byte body advances by 8 + 5 + 1 = 14.
    at += 8 + size + (size & 1);
  }
  return 0;
}

AudioClipPtr MakeSilentClip(std::string name, float length) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->length = length;
  return clip;
}

AudioDevice& AudioSource::Device() const { return GetEngine().Get<Audio>().Device(); }

void AudioSource::Awake() {
  source_ = Device().CreateSource();
  // A volume or mute set before Awake had no source to go to, so it is sent now.
  Device().SetVolume(source_, volume_);
  if (mute_) Device().SetMute(source_, true);
}

void AudioSource::OnDestroy() {
  if (source_) Device().DestroySource(source_);
  source_ = 0;
}

void AudioSource::Play() {
  // The loop flag is read only here, so changing it during playback has no effect until the next
  // Play.
  if (clip && source_) Device().Play(source_, *clip, loop);
}
void AudioSource::Pause() {
  if (source_) Device().Pause(source_);
}
void AudioSource::UnPause() {
  if (source_) Device().Resume(source_);
}
void AudioSource::Stop() {
  if (source_) Device().Stop(source_);
}
void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
  if (oneShot && source_) Device().PlayOneShot(source_, *oneShot, volumeScale);
}
bool AudioSource::IsPlaying() const { return source_ && Device().IsPlaying(source_); }
void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (source_) Device().SetMute(source_, mute);
}
void AudioSource::SetVolume(float volume) {
  volume_ = volume;
  if (source_) Device().SetVolume(source_, volume);
}

}  // namespace engine
