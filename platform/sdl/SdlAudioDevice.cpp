/*
 * Plays clips through SDL_mixer by keeping its own table of which source each mixer channel
 * belongs to. Channels below reserved_ are handed out one per source on its first Play, and a
 * one-shot searches those from reserved_ up for a free one. Pause, stop, mute and volume walk
 * channelOwner_, so they reach a source's clip and its one-shots alike. A clip carries its chunk
 * in deviceData, and the registry tells whether that pointer was made here before anything reads
 * through it.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace platform::sdl {

// The chunks this device made, so that a clip loaded by another device (the silent one, before
// this one was installed) is recognised and skipped rather than read as a chunk.
struct SdlAudioDevice::Registry {
  std::unordered_set<const void*> chunks;
};

namespace {

struct ClipData {
  Mix_Chunk* chunk = nullptr;
};

// Mix_LoadWAV converts a sound to the opened output format, so the byte length is divided by the
// device's byte rate, not the file's. For 16-bit stereo at 44100 Hz a second takes 44100 * 2 * 2 =
// 176400 bytes, so 352800 bytes give 2 s. Returns 0 without a chunk or an open mixer.
float ChunkSeconds(const Mix_Chunk* chunk) {
  int frequency = 0, channels = 0;
  Uint16 format = 0;
  if (!chunk || Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0)
    return 0;
  const int bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
  if (bytesPerSample <= 0) return 0;
  return static_cast<float>(chunk->alen) /
         static_cast<float>(frequency * channels * bytesPerSample);
}

}  // namespace

engine::Result<std::unique_ptr<SdlAudioDevice>> SdlAudioDevice::Open(int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    return engine::MakeError(std::string("SDL audio: ") + SDL_GetError());
  Mix_Init(MIX_INIT_OGG);
  // The steps that succeeded are undone here, since no device exists yet whose destructor would do
  // it. The message is copied before the clean-up calls can replace the error text.
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::string message = std::string("SDL_mixer: ") + Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return engine::MakeError(std::move(message));
  }
  // At least two channels, so that one can be reserved for a source and one is left for one-shots.
  // The constructor expects the mixer to be open already.
  return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::max(channels, 2)));
}

SdlAudioDevice::SdlAudioDevice(int channels)
    : channelCount_(channels),
      channelOwner_(static_cast<size_t>(channels), 0),
      channelScale_(static_cast<size_t>(channels), 1.0f),
      registry_(std::make_shared<Registry>()) {
  Mix_AllocateChannels(channelCount_);
  Mix_ReserveChannels(0);
}

SdlAudioDevice::~SdlAudioDevice() {
  Mix_HaltChannel(-1);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

engine::AudioClipPtr SdlAudioDevice::LoadClip(const std::string& path) {
  Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
  if (!chunk) return nullptr;
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = path.substr(path.find_last_of('/') + 1);
  clip->length = ChunkSeconds(chunk);
  auto* data = new ClipData{chunk};
  registry_->chunks.insert(data);
  // A clip may outlive the device, so its deleter holds the registry weakly: once the device is
  // gone there is no set to erase from, and only the chunk and its wrapper are freed.
  std::weak_ptr<Registry> registry = registry_;
  clip->deviceData = std::shared_ptr<void>(data, [registry](void* p) {
    auto* d = static_cast<ClipData*>(p);
    if (auto r = registry.lock()) r->chunks.erase(d);
    // Halts any channel still playing it; safe after the mixer closed too.
    Mix_FreeChunk(d->chunk);
    delete d;
  });
  return clip;
}

const void* SdlAudioDevice::ChunkOf(const engine::AudioClip& clip) const {
  const void* data = clip.deviceData.get();
  if (!data || !registry_->chunks.count(data)) return nullptr;
  return static_cast<const ClipData*>(data)->chunk;
}

// Ids start at 1 because 0 in channelOwner_ means no source. The loop passes over ids that
// SourceFor has already entered for sources it did not know.
int SdlAudioDevice::CreateSource() {
  while (sources_.count(nextSource_)) ++nextSource_;
  sources_.emplace(nextSource_, Source{});
  return nextSource_++;
}

// Sources made on the silent device before this one was installed keep their ids: an unknown id
// is taken as a new source rather than refused.
SdlAudioDevice::Source& SdlAudioDevice::SourceFor(int id) { return sources_[id]; }

void SdlAudioDevice::DestroySource(int source) {
  auto it = sources_.find(source);
  if (it == sources_.end()) return;
  // The halt comes before the owners are cleared, as ownership is how the channels are found. The
  // source's own channel stays in the reserved range and waits in freeReserved_ for another
  // source.
  ForChannelsOf(source, [](int channel) { Mix_HaltChannel(channel); });
  for (int& owner : channelOwner_)
    if (owner == source) owner = 0;
  if (it->second.channel >= 0) freeReserved_.push_back(it->second.channel);
  sources_.erase(it);
}

int SdlAudioDevice::MixerVolume(const Source& s, float scale) const {
  if (s.mute) return 0;
  // A volume of 0.5 with a scale of 0.5 gives 0.25 * 128 = 32; products above 1 are capped at full
  // volume.
  const float v = std::clamp(s.volume * scale, 0.0f, 1.0f);
  return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

// A channel keeps its owner after its sound has ended, until it is reassigned or the source is
// destroyed, so f may also be called for silent channels.
template <typename F>
void SdlAudioDevice::ForChannelsOf(int sourceId, F&& f) {
  for (int channel = 0; channel < channelCount_; ++channel)
    if (channelOwner_[static_cast<size_t>(channel)] == sourceId) f(channel);
}

void SdlAudioDevice::ApplyVolumes(int sourceId) {
  const Source& s = SourceFor(sourceId);
  ForChannelsOf(sourceId, [&](int channel) {
    Mix_Volume(channel, MixerVolume(s, channelScale_[static_cast<size_t>(channel)]));
  });
}

int SdlAudioDevice::OwnChannel(Source& s) {
  if (s.channel >= 0) return s.channel;
  if (!freeReserved_.empty()) {
    s.channel = freeReserved_.back();
    freeReserved_.pop_back();
    return s.channel;
  }
  // Reserve one more channel at the front for this source (one-shots keep the rest).
  if (reserved_ + 1 >= channelCount_) {
    // Growing this early keeps a channel free for one-shots: with 32 channels and 31 reserved, the
    // count becomes 64 before channel 31 is handed out.
    channelCount_ *= 2;
    Mix_AllocateChannels(channelCount_);
    channelOwner_.resize(static_cast<size_t>(channelCount_), 0);
    channelScale_.resize(static_cast<size_t>(channelCount_), 1.0f);
  }
  // A one-shot may be using the channel right now: let it go before the source takes it.
  const int channel = reserved_++;
  Mix_HaltChannel(channel);
  // Cleared so that the one-shot's old source can no longer pause the channel or change its
  // volume.
  channelOwner_[static_cast<size_t>(channel)] = 0;
  Mix_ReserveChannels(reserved_);
  s.channel = channel;
  return channel;
}

void SdlAudioDevice::Play(int source, const engine::AudioClip& clip, bool loop) {
  const void* chunk = ChunkOf(clip);
  Source& s = SourceFor(source);
  const int channel = OwnChannel(s);
  if (!chunk) {
    Mix_HaltChannel(channel);
    return;
  }
  channelOwner_[static_cast<size_t>(channel)] = source;
  channelScale_[static_cast<size_t>(channel)] = 1.0f;
  Mix_Volume(channel, MixerVolume(s, 1.0f));
  Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(const_cast<void*>(chunk)), loop ? -1 : 0);
}

void SdlAudioDevice::Pause(int source) {
  ForChannelsOf(source, [](int channel) { Mix_Pause(channel); });
}

void SdlAudioDevice::Resume(int source) {
  ForChannelsOf(source, [](int channel) { Mix_Resume(channel); });
}

void SdlAudioDevice::Stop(int source) {
  ForChannelsOf(source, [](int channel) { Mix_HaltChannel(channel); });
}

void SdlAudioDevice::SetMute(int source, bool mute) {
  SourceFor(source).mute = mute;
  ApplyVolumes(source);
}

void SdlAudioDevice::SetVolume(int source, float volume) {
  SourceFor(source).volume = volume;
  ApplyVolumes(source);
}

void SdlAudioDevice::PlayOneShot(int source, const engine::AudioClip& clip, float volumeScale) {
  const void* chunk = ChunkOf(clip);
  if (!chunk) return;
  const Source& s = SourceFor(source);
  // A free channel past the reserved ones; the volume is set before the sound starts.
  for (int channel = reserved_; channel < channelCount_; ++channel) {
    // SDL_mixer counts a paused channel as playing, so a paused one-shot keeps its channel.
    if (Mix_Playing(channel)) continue;
    channelOwner_[static_cast<size_t>(channel)] = source;
    channelScale_[static_cast<size_t>(channel)] = volumeScale;
    Mix_Volume(channel, MixerVolume(s, volumeScale));
    Mix_PlayChannel(channel, static_cast<Mix_Chunk*>(const_cast<void*>(chunk)), 0);
    return;
  }
  // Every channel busy: this effect is dropped, as a full mixer on any device would.
}

// Looks at the source's own channel alone: one-shots don't count, and a paused clip is reported as
// not playing.
bool SdlAudioDevice::IsPlaying(int source) const {
  auto it = sources_.find(source);
  if (it == sources_.end() || it->second.channel < 0) return false;
  const int channel = it->second.channel;
  return channelOwner_[static_cast<size_t>(channel)] == source && Mix_Playing(channel) &&
         !Mix_Paused(channel);
}

int SdlAudioDevice::SourceChannelVolume(int source) const {
  auto it = sources_.find(source);
  if (it == sources_.end() || it->second.channel < 0) return -1;
  return Mix_Volume(it->second.channel, -1);
}

std::vector<int> SdlAudioDevice::OneShotVolumes(int source) const {
  std::vector<int> volumes;
  for (int channel = reserved_; channel < channelCount_; ++channel)
    if (channelOwner_[static_cast<size_t>(channel)] == source && Mix_Playing(channel))
      volumes.push_back(Mix_Volume(channel, -1));
  return volumes;
}

bool InstallSdlAudio(engine::Engine& engine) {
  auto device = SdlAudioDevice::Open();
  if (!device) {
    engine::LogWarning("Audio: no sound device (", device.ErrorMessage(), "); the game runs silent");
    return false;
  }
  engine.Get<engine::Audio>().SetDevice(std::move(*device));
  return true;
}

}  // namespace platform::sdl
