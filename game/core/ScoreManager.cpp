/*
 * Counts the score of one game and raises the stored best score as soon as it is passed.
 * GameManager::Start calls Reset, which must come before AddScore because it loads the best score
 * to compare with.
 */
#include "game/core/ScoreManager.h"

#include "game/core/KeepFirstInstance.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/io/Settings.h"

namespace tessera {

void ScoreManager::Awake() {
  KeepFirstInstance(Instance, this);
}

void ScoreManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ScoreManager::Reset() {
  score_ = 0;
  highScore_ = GetEngine().GetSettings().GetInt(HIGHSCORE, 0);
  hasNewHighScore_ = false;
}

// With a best of 10 and a score of 8, adding 5 gives 13, which is stored as the new best and sets
// the flag. Adding 0 next clears the flag, since 13 is not above 13.
void ScoreManager::AddScore(int amount) {
  score_ += amount;
  ScoreUpdated.Raise(score_);
  if (score_ > highScore_) {
    UpdateHighScore(score_);
    hasNewHighScore_ = true;
  } else {
    hasNewHighScore_ = false;
  }
}

void ScoreManager::UpdateHighScore(int newHighScore) {
  if (newHighScore <= highScore_) return;
  highScore_ = newHighScore;
  GetEngine().GetSettings().SetInt(HIGHSCORE, highScore_);
  HighscoreUpdated.Raise(highScore_);
}

}  // namespace tessera
