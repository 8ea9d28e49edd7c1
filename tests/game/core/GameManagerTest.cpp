// Game state, game count, restart through a scene reload, singletons of the game flow.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/ui/RecyclingList.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/core/InitOnStart.h"
#include "game/core/ScoreManager.h"
#include "game/gallery/CharacterManager.h"
#include "game/painting/PlayerController.h"
#include "support/EngineFixture.h"

using namespace tessera;
using engine::Scene;

namespace {

// Checks game states, the game count, score keeping and scene restart against a small scene built
// in code, with an audio device that records its calls instead of playing. The constructor
// registers the scene's builder and runs it once, so a restart goes through the same lambda and
// shows up in the build counter. Tests then step the engine to let first-frame work happen before
// they read the managers through their static instances. The restart flag and the game count are
// static, so the fixture sets them before the managers exist.
class GameManagerTest : public testing_support::EngineFixture {
 protected:
  GameManagerTest() {
    GameManager::isRestart = false;
    GameManager::SetGameCount(0);
    scene().RegisterBuilder("Game", [this](Scene& s) {
      ++builds;
      // A reload runs this again while the first SoundManager is still alive; the restart test
      // checks that the first one stays the instance.
      auto* soundObject = s.CreateObject("SoundManager");
      auto* sound = soundObject->AddComponent<SoundManager>();
      sound->bgmSource = s.CreateObject("Music", soundObject)->AddComponent<engine::AudioSource>();
      sound->sfxSource = s.CreateObject("Effects", soundObject)->AddComponent<engine::AudioSource>();
      // The clip names are what the tests pass to the device's Count() to pick out one sound.
      sound->background.clip = engine::MakeSilentClip("music", 30);
      sound->gameOver.clip = engine::MakeSilentClip("gameover", 1);
      s.CreateObject("ScoreManager")->AddComponent<ScoreManager>();
      auto* gm = s.CreateObject("GameManager")->AddComponent<GameManager>();
      // Assigned after AddComponent has returned, so the inversion to 1/500 = 0.002 has to happen
      // later than this line, or the test would read 500.
      gm->speedRebuildModel = 500;
      gm->targetFrameRate = 30;
    });
    scene().BuildNow("Game");
  }
  // The flag outlives the fixture, so a test that stops early with it set must not pass it on.
  ~GameManagerTest() override { GameManager::isRestart = false; }

  engine::SilentAudioDevice& device() {
    // The cast is unchecked: it holds only while EngineFixture runs the engine on a silent device.
    return static_cast<engine::SilentAudioDevice&>(engine->Get<engine::Audio>().Device());
  }

  // 1 once the constructor is done, 2 after one reload.
  int builds = 0;
};

}  // namespace

TEST_F(GameManagerTest, StartsInPrepareAndSetsTheFrameRateTarget) {
  Step();
  ASSERT_NE(GameManager::Instance, nullptr);
  EXPECT_EQ(GameManager::Instance->GameState(), GameState::Prepare);
  EXPECT_EQ(engine->time.targetFrameRate, 30);
  EXPECT_FLOAT_EQ(GameManager::Instance->speedRebuildModel, 1.0f / 500) << "inverted at creation";
}

TEST_F(GameManagerTest, StateChangesRaiseNewThenOldAndRepeatsRaiseNothing) {
  Step();
  std::vector<std::pair<GameState, GameState>> seen;
  auto c = GameManager::GameStateChanged.Connect(
      [&](GameState now, GameState old) { seen.emplace_back(now, old); });
  auto* gm = GameManager::Instance;
  gm->StartGame();
  // Already Playing, so neither this call nor PlayGame raises anything: four calls give two
  // events.
  gm->StartGame();
  gm->PlayGame();
  gm->GameOver();
  EXPECT_EQ(seen, (std::vector<std::pair<GameState, GameState>>{
                      {GameState::Playing, GameState::Prepare},
                      {GameState::GameOver, GameState::Playing}}));
}

TEST_F(GameManagerTest, GameOverCountsWithoutEventIncreaseCountsWithIt) {
  Step();
  std::vector<int> raised;
  auto c = GameManager::AddGameCount.Connect([&](int n) { raised.push_back(n); });
  GameManager::Instance->GameOver();
  EXPECT_EQ(GameManager::GameCount(), 1);
  EXPECT_TRUE(raised.empty());
  // GameOver has silently taken the count from 0 to 1, so this raises the new total, 2, and not
  // the step.
  GameManager::Instance->IncreaseGameCount();
  EXPECT_EQ(GameManager::GameCount(), 2);
  EXPECT_EQ(raised, std::vector<int>{2});
  EXPECT_EQ(device().Count("stop"), 1) << "game over stops the music";
  EXPECT_EQ(device().Count("oneshot", "gameover"), 1);
}

TEST_F(GameManagerTest, PlayerDiedEndsTheGame) {
  Step();
  GameManager::Instance->StartGame();
  // No method of GameManager is called here; it reacts through its own subscription to this static
  // event.
  PlayerController::PlayerDied.Raise();
  EXPECT_EQ(GameManager::Instance->GameState(), GameState::GameOver);
}

TEST_F(GameManagerTest, NewerInstanceReplacesTheOlderOne) {
  Step();
  // A Ref turns false once its object is destroyed, where a raw pointer would dangle. No Step
  // follows, so a deferred destruction would fail the check.
  engine::Ref<engine::SceneObject> older(GameManager::Instance->Owner());
  auto* newer = scene().CreateObject("GameManager2")->AddComponent<GameManager>();
  EXPECT_FALSE(older) << "the older object is destroyed at once";
  EXPECT_EQ(GameManager::Instance, newer);
}

TEST_F(GameManagerTest, RestartReloadsTheSceneStraightIntoPlayingWithMusic) {
  Step();
  GameManager::Instance->StartGame();
  engine::Ref<SoundManager> sound(SoundManager::Instance);
  engine::Ref<GameManager> before(GameManager::Instance);
  // Drops the calls made so far, so the single "play" counted at the end belongs to the restart.
  device().ClearCalls();
  GameManager::Instance->RestartGame(0.2f);
  engine->StepSeconds(0.1);
  EXPECT_EQ(builds, 1) << "waits the delay";
  // 0.1 + 0.2 = 0.3 seconds in total, past the 0.2 delay.
  engine->StepSeconds(0.2);
  Step();
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(before);
  ASSERT_NE(GameManager::Instance, nullptr);
  EXPECT_EQ(GameManager::Instance->GameState(), GameState::Playing);
  EXPECT_FALSE(GameManager::isRestart);
  EXPECT_TRUE(sound) << "the sound manager survives the reload";
  EXPECT_EQ(SoundManager::Instance, sound.Get()) << "and keeps the first instance";
  EXPECT_EQ(device().Count("play", "music"), 1);
}

TEST_F(GameManagerTest, ScoreKeeperReadsTheStoredBestAndOnlyBeatsIt) {
  // Stored before the first Step because the score keeper picks up the best in that frame's reset,
  // not when the scene is built.
  settings().SetInt(ScoreManager::HIGHSCORE, 10);
  Step();  // GameManager's first frame resets the score keeper
  auto* score = ScoreManager::Instance;
  EXPECT_EQ(score->HighScore(), 10);
  int scoreEvents = 0, bestEvents = 0;
  auto a = ScoreManager::ScoreUpdated.Connect([&](int) { ++scoreEvents; });
  auto b = ScoreManager::HighscoreUpdated.Connect([&](int) { ++bestEvents; });
  score->AddScore(0);
  EXPECT_EQ(scoreEvents, 1) << "raised even for 0";
  EXPECT_FALSE(score->HasNewHighScore());
  score->AddScore(10);
  EXPECT_EQ(bestEvents, 0) << "equal is no new best";
  EXPECT_FALSE(score->HasNewHighScore());
  // The score goes from 10 to 11, past the stored 10, so the new best is saved and raised once.
  score->AddScore(1);
  EXPECT_TRUE(score->HasNewHighScore());
  EXPECT_EQ(settings().GetInt(ScoreManager::HIGHSCORE), 11);
  EXPECT_EQ(bestEvents, 1);
}

TEST_F(GameManagerTest, FirstStartHasNoBestScore) {
  Step();
  EXPECT_EQ(ScoreManager::Instance->HighScore(), 0);
  EXPECT_EQ(ScoreManager::Instance->Score(), 0);
}

TEST_F(GameManagerTest, InitOnStartSizesListsFromThePacks) {
  auto* packs = scene().CreateObject("CharacterManager")->AddComponent<CharacterManager>();
  packs->characterPacks.resize(3);
  packs->characterPacks[1].charactersInPack.resize(2);
  // With three packs, the pack list expects 3 + 1 = 4 items; the list for pack 1 expects its 2
  // characters; the all tab keeps its preset 11.
  struct Case {
    bool isAllTab, isCharacterPacks;
    int packIndex, preset, expected;
  } cases[] = {{false, true, 0, -1, 4}, {false, false, 1, -1, 2}, {true, false, -1, 11, 11}};
  for (const auto& c : cases) {
    // The batch lasts until the end of the iteration, so the fields of init are filled in before
    // it closes.
    engine::Scene::CreationBatch batch(scene());
    auto* o = scene().CreateObject("list");
    auto* list = o->AddComponent<engine::ui::RecyclingList>();
    auto* init = o->AddComponent<InitOnStart>();
    init->isAllTab = c.isAllTab;
    init->isCharacterPacks = c.isCharacterPacks;
    init->packIndex = c.packIndex;
    init->totalCount = c.preset;
    (void)list;
  }
  Step();
  auto lists = scene().FindObjectsOfType<engine::ui::RecyclingList>();
  ASSERT_EQ(lists.size(), 3u);
  // Lists are matched to cases by index, which relies on the search returning them in creation
  // order.
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(lists[i]->totalCount, cases[i].expected) << "case " << i;
    EXPECT_EQ(lists[i]->RefillCount(), 1);
    EXPECT_EQ(lists[i]->FirstItem(), 0);
  }
}
