// The SDL_mixer audio device on SDL's dummy driver: clips load with their length, a source's clip
// plays, pauses, resumes and stops, one-shots take the volume scale times the source volume,
// muting silences a source's sounds only, and a missing sound device leaves the game silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/io/Files.h"
#include "platform/sdl/SdlAudioDevice.h"
#include "support/EngineFixture.h"

namespace platform_tests {
namespace {

// A 16-bit mono sine wave file.
std::vector<uint8_t> SineWav(float seconds, int rate = 22050) {
  const auto samples = static_cast<uint32_t>(seconds * static_cast<float>(rate));
  const uint32_t dataBytes = samples * 2;
  std::vector<uint8_t> bytes(44 + dataBytes);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  std::memcpy(&bytes[0], "RIFF", 4);
  put32(4, 36 + dataBytes);
  std::memcpy(&bytes[8], "WAVEfmt ", 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 1);
  put32(24, static_cast<uint32_t>(rate));
  put32(28, static_cast<uint32_t>(rate) * 2);
  put16(32, 2);
  put16(34, 16);
  std::memcpy(&bytes[36], "data", 4);
  put32(40, dataBytes);
  for (uint32_t i = 0; i < samples; ++i)
    put16(44 + i * 2, static_cast<uint16_t>(static_cast<int16_t>(
                          8000 * std::sin(6.2831853f * 440.0f * static_cast<float>(i) / static_cast<float>(rate)))));
  return bytes;
}

class SdlAudioTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    auto opened = platform::sdl::SdlAudioDevice::Open();
    ASSERT_TRUE(opened.Ok()) << opened.ErrorMessage();
    device = std::move(*opened);
    const std::string path = dataDir.File("tone.wav");
    ASSERT_TRUE(engine::files::WriteBytes(path, SineWav(0.5f)).Ok());
    clip = device->LoadClip(path);
    ASSERT_TRUE(clip);
  }
  void TearDown() override {
    clip.reset();
    device.reset();
  }

  std::unique_ptr<platform::sdl::SdlAudioDevice> device;
  engine::AudioClipPtr clip;
};

TEST_F(SdlAudioTest, ClipLoadsWithItsLengthAndMissingFilesGiveNothing) {
  EXPECT_NEAR(clip->length, 0.5f, 0.01f);
  EXPECT_EQ(clip->name, "tone.wav");
  EXPECT_EQ(device->LoadClip(dataDir.File("missing.wav")), nullptr);
  ASSERT_TRUE(engine::files::WriteText(dataDir.File("noise.wav"), "not a sound").Ok());
  EXPECT_EQ(device->LoadClip(dataDir.File("noise.wav")), nullptr);
}

TEST_F(SdlAudioTest, SourcePlaysPausesResumesAndStops) {
  const int music = device->CreateSource();
  EXPECT_FALSE(device->IsPlaying(music));
  device->Play(music, *clip, true);
  EXPECT_TRUE(device->IsPlaying(music));
  device->Pause(music);
  EXPECT_FALSE(device->IsPlaying(music));
  device->Resume(music);
  EXPECT_TRUE(device->IsPlaying(music));
  device->Stop(music);
  EXPECT_FALSE(device->IsPlaying(music));

  // A clip loaded by another device (the silent one) plays nothing and breaks nothing.
  auto foreign = engine::MakeSilentClip("silent", 1.0f);
  device->Play(music, *foreign, true);
  EXPECT_FALSE(device->IsPlaying(music));
  device->PlayOneShot(music, *foreign, 1.0f);
  EXPECT_TRUE(device->OneShotVolumes(music).empty());
}

TEST_F(SdlAudioTest, OneShotsOverlapAtScaleTimesVolumeAndMuteSilencesOnlyTheirSource) {
  const int effects = device->CreateSource();
  const int music = device->CreateSource();
  device->Play(music, *clip, true);
  device->SetVolume(effects, 0.5f);
  device->PlayOneShot(effects, *clip, 1.0f);
  device->PlayOneShot(effects, *clip, 0.5f);
  EXPECT_EQ(device->OneShotVolumes(effects), (std::vector<int>{64, 32}));

  device->SetMute(effects, true);
  EXPECT_EQ(device->OneShotVolumes(effects), (std::vector<int>{0, 0}));
  device->PlayOneShot(effects, *clip, 1.0f);  // still plays (and counts), silently
  EXPECT_EQ(device->OneShotVolumes(effects), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(device->SourceChannelVolume(music), 128);

  device->SetMute(effects, false);
  EXPECT_EQ(device->OneShotVolumes(effects), (std::vector<int>{64, 32, 64}));
  device->SetMute(music, true);
  EXPECT_EQ(device->SourceChannelVolume(music), 0);
  EXPECT_TRUE(device->IsPlaying(music));  // muted, not stopped

  // Ids the device never made (sources made on the silent device before it was installed)
  // work as sources of their own.
  device->PlayOneShot(4711, *clip, 1.0f);
  EXPECT_EQ(device->OneShotVolumes(4711), (std::vector<int>{128}));
}

TEST(SdlAudioInstallTest, WithoutASoundDeviceTheGameRunsSilentWithOneWarning) {
  testing_support::TempDir dir;
  engine::paths::SetPersistentDataPath(dir.Path());
  engine::log::SetStderrEnabled(false);
  engine::LogCapture logs;
  {
    engine::Engine engine;
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(platform::sdl::InstallSdlAudio(engine));
    if (old) setenv("SDL_AUDIODRIVER", saved.c_str(), 1); else unsetenv("SDL_AUDIODRIVER");
    EXPECT_NE(dynamic_cast<engine::SilentAudioDevice*>(&engine.Get<engine::Audio>().Device()), nullptr);
    int warnings = 0;
    for (const auto& e : logs.Entries()) warnings += e.level == engine::LogLevel::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(logs.Contains(engine::LogLevel::Warning, "silent"));

    // With the dummy driver the real device goes in.
    EXPECT_TRUE(platform::sdl::InstallSdlAudio(engine));
    EXPECT_NE(dynamic_cast<platform::sdl::SdlAudioDevice*>(&engine.Get<engine::Audio>().Device()), nullptr);
  }
  engine::log::SetStderrEnabled(true);
}

}  // namespace
}  // namespace platform_tests
