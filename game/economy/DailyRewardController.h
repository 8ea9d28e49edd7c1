// DailyRewardController: when the next daily reward may be taken, kept in the stored settings as
// the decimal text of a 64-bit local date-time (UTC ticks of 100 ns since 0001-01-01 with the
// "local" kind bits), and the random reward amount. Does not pay: the screen manager does.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"

namespace tessera {

class DailyRewardController : public engine::Component {
 public:
  using Clock = std::chrono::system_clock;
  using TimePoint = Clock::time_point;
  using Duration = std::chrono::system_clock::duration;

  static inline DailyRewardController* Instance = nullptr;
  static constexpr const char* NextRewardTimePPK = "ORBEN_NEXT_DAILY_REWARD_TIME";
  static constexpr const char* COUNTDOWN_PATTERN = "REWARD IN {0:00}:{1:00}:{2:00}";

  bool disable = false;
  int32_t rewardIntervalHours = 6;
  int32_t rewardIntervalMinutes = 0;
  int32_t rewardIntervalSeconds = 0;
  int32_t minRewardValue = 20;
  int32_t maxRewardValue = 50;

  // The device clock; tests put their own here.
  std::function<TimePoint()> clock;

  [[nodiscard]] TimePoint Now() const { return clock ? clock() : Clock::now(); }
  [[nodiscard]] TimePoint NextRewardTime();
  [[nodiscard]] Duration TimeUntilReward();
  [[nodiscard]] bool CanRewardNow();
  [[nodiscard]] int32_t GetRandomReward() const;
  void ResetNextRewardTime();
  void StoreNextRewardTime(TimePoint time);

  // The stored form: bits 0-61 the instant as UTC ticks, bit 63 set (a local time).
  [[nodiscard]] static int64_t ToBinary(TimePoint time);
  // Reads all three kinds a stored date-time may have (unspecified, UTC, local); empty on text
  // that is not such a number.
  [[nodiscard]] static std::optional<TimePoint> FromBinary(const std::string& text);
  // "REWARD IN hh:mm:ss" with the hours within the day, as the daily reward button shows it.
  // `pattern` is the phrase's text: {0} hours, {1} minutes, {2} seconds ("{0:00}" pads to two digits).
  [[nodiscard]] static std::string CountdownText(Duration timeUntilReward,
                                                 std::string_view pattern = COUNTDOWN_PATTERN);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool warnedBadTime_ = false;
};

}  // namespace tessera
