// ScoreManager: the current score and the best score kept in the stored settings.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace tessera {

class ScoreManager : public engine::Component {
 public:
  static inline ScoreManager* Instance = nullptr;
  static inline engine::Event<int> ScoreUpdated{engine::kNoOpListener};
  static inline engine::Event<int> HighscoreUpdated{engine::kNoOpListener};
  static constexpr const char* HIGHSCORE = "HIGHSCORE";
  // The statics back to their fresh-process values (see game/core/GameStatics.h).
  static void ResetStatics() {
    Instance = nullptr;
    ScoreUpdated.Reset();
    HighscoreUpdated.Reset();
  }

  [[nodiscard]] int Score() const { return score_; }
  [[nodiscard]] int HighScore() const { return highScore_; }
  [[nodiscard]] bool HasNewHighScore() const { return hasNewHighScore_; }

  void Reset();
  void AddScore(int amount);
  void UpdateHighScore(int newHighScore);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  int score_ = 0;
  int highScore_ = 0;
  bool hasNewHighScore_ = false;
};

}  // namespace tessera
