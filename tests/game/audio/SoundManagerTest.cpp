// Sound manager: stored switches, overlapping plays and their volume, music states.
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "game/audio/SoundManager.h"
#include "support/EngineFixture.h"

using namespace tessera;

namespace {

class SoundManagerTest : public testing_support::EngineFixture {
 protected:
  void Build() {
    engine::Scene::CreationBatch batch(scene());
    auto* o = scene().CreateObject("SoundManager");
    sound = o->AddComponent<SoundManager>();
    sound->bgmSource = scene().CreateObject("Music", o)->AddComponent<engine::AudioSource>();
    sound->sfxSource = scene().CreateObject("Effects", o)->AddComponent<engine::AudioSource>();
    sound->background.clip = engine::MakeSilentClip("music", 60);
    sound->paint.clip = engine::MakeSilentClip("paint", 1.0f);
  }
  engine::SilentAudioDevice& device() {
    return static_cast<engine::SilentAudioDevice&>(engine->Get<engine::Audio>().Device());
  }
  std::vector<float> OneShotVolumes(const std::string& clip) {
    std::vector<float> v;
    for (auto& c : device().Calls())
      if (c.op == "oneshot" && c.clip == clip) v.push_back(c.value);
    return v;
  }
  SoundManager* sound = nullptr;
};

}  // namespace

TEST_F(SoundManagerTest, FirstStartReadsBothSwitchesOnAndRaisesNothing) {
  int events = 0;
  auto a = SoundManager::MusicStatusChanged.Connect([&](bool) { ++events; });
  auto b = SoundManager::SoundStatusChanged.Connect([&](bool) { ++events; });
  Build();
  Step();
  EXPECT_FALSE(sound->IsMusicOff());
  EXPECT_FALSE(sound->IsSoundOff());
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(sound->bgmSource->Mute());
}

TEST_F(SoundManagerTest, StoredSwitchesMuteTheSourcesAtStart) {
  settings().SetInt(SoundManager::MUSIC_PREF_KEY, 0);
  Build();
  Step();
  EXPECT_TRUE(sound->bgmSource->Mute());
  EXPECT_FALSE(sound->sfxSource->Mute());
}

TEST_F(SoundManagerTest, OverlappingPlaysShareTheVolumeAndTheEighthIsDropped) {
  Build();
  Step();
  for (int i = 0; i < 8; ++i) sound->PlaySound(sound->paint);
  const auto volumes = OneShotVolumes("paint");
  ASSERT_EQ(volumes.size(), 7u);
  EXPECT_FLOAT_EQ(volumes[0], 1.0f);
  EXPECT_FLOAT_EQ(volumes[1], 0.5f);
  EXPECT_FLOAT_EQ(volumes[2], 1.0f / 3);
  EXPECT_EQ(sound->paint.simultaneousPlayCount, 7);
  engine->StepSeconds(0.75);  // 0.7 × the clip's length
  EXPECT_EQ(sound->paint.simultaneousPlayCount, 0);
  sound->PlaySound(sound->paint);
  EXPECT_FLOAT_EQ(OneShotVolumes("paint").back(), 1.0f);
}

TEST_F(SoundManagerTest, MutedEffectsStillCountPlays) {
  Build();
  Step();
  sound->SetSoundOn(false);
  sound->PlaySound(sound->paint);
  EXPECT_EQ(sound->paint.simultaneousPlayCount, 1);
  EXPECT_TRUE(sound->sfxSource->Mute());
}

TEST_F(SoundManagerTest, ToggleMusicPausesAndResumesOnlyWhatPlayed) {
  Build();
  Step();
  sound->ToggleMusic();  // stopped: stores and mutes, starts nothing
  EXPECT_TRUE(sound->IsMusicOff());
  EXPECT_EQ(sound->musicState, PlayingState::Stopped);
  sound->ToggleMusic();
  EXPECT_EQ(sound->musicState, PlayingState::Stopped);
  EXPECT_EQ(device().Count("play") + device().Count("resume"), 0);

  sound->PlayMusic(sound->background, true);
  sound->ToggleMusic();
  EXPECT_EQ(sound->musicState, PlayingState::Paused);
  sound->ToggleMusic();
  EXPECT_EQ(sound->musicState, PlayingState::Playing);
  EXPECT_EQ(device().Count("resume"), 1);
}

TEST_F(SoundManagerTest, SettingTheSameSwitchStoresAgainWithoutEvent) {
  Build();
  Step();
  int events = 0;
  auto a = SoundManager::SoundStatusChanged.Connect([&](bool) { ++events; });
  settings().DeleteKey(SoundManager::SOUND_PREF_KEY);
  sound->SetSoundOn(true);
  EXPECT_TRUE(settings().HasKey(SoundManager::SOUND_PREF_KEY));
  EXPECT_EQ(events, 0);
  sound->SetSoundOn(false);
  EXPECT_EQ(events, 1);
}
