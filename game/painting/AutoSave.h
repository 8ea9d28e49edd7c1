// AutoSave: when the painting controller's progress reaches the disk besides leaving the model
// and completing it. While painting, the record is written at most once every
// AUTOSAVE_INTERVAL_SECONDS of real time after it changed, by the file writer's worker from a
// copy (the frame pays for the copy only), so a crash loses at most that much painting. After a
// bomb the record is written at once and then the stored settings: a crash between the two can
// hand the player the bomb back, never take it without its cubes. When the game quits or loses
// the player's attention, the whole save (thumbnail and record) is made before anything else
// can stop the process. Nothing is written when nothing changed. Lives beside the controller.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"

namespace tessera {

class JsonData;
class PlayerController;

class AutoSave : public engine::Component {
 public:
  static constexpr double AUTOSAVE_INTERVAL_SECONDS = 2.0;
  using Clock = std::chrono::steady_clock;

  // Real time, not game time: headless runs step the game far faster than the clock.
  std::function<Clock::time_point()> clock = [] { return Clock::now(); };

  // Writes the record on the main thread now (SaveGame's write; `pictured`: its thumbnail was
  // just taken); false when there is no record or the write failed.
  bool WriteRecordNow(bool pictured = false);
  // A booster was paid for what was just painted: the record first, then the settings.
  void SaveAfterBooster();
  // The periodic autosave, run every frame: queues a background write when the record changed
  // and the last write is old enough. True when it queued one.
  bool Tick();
  // Whether the record differs from what was last written (for a record never written: from
  // what it held when the model was set up, which is what its file holds).
  [[nodiscard]] bool Changed() const;

 protected:
  void Update() override;
  void OnApplicationQuit() override;
  void OnApplicationFocus(bool hasFocus) override;

 private:
  // What tells two states of a record apart without comparing it: painting only appends to the
  // lists, and recolouring changes a group's colour.
  struct Fingerprint {
    const JsonData* record = nullptr;
    uint64_t hash = 0;
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
  };
  [[nodiscard]] static Fingerprint Take();
  [[nodiscard]] PlayerController* Player() const;
  // The save made when the game may be stopped: thumbnail and record, if anything changed.
  void SaveBeforeStop(bool keepPlaying);
  // The gallery's figure of the model on screen goes with each save of it.
  void StoreProgress();

  Fingerprint written_;     // the record as last written (or as loaded)
  Fingerprint pictured_;    // the record when the thumbnail was last taken with it
  Clock::time_point lastWrite_{};
  bool everWritten_ = false;
};

}  // namespace tessera
