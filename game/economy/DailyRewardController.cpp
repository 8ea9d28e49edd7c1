/*
 * Decides whether the daily reward is due by comparing the clock with a time kept as text in the
 * settings. Queries run from CanRewardNow through TimeUntilReward to NextRewardTimeAt, which
 * decodes the text with FromBinary. ResetNextRewardTime goes the other way, encoding with ToBinary
 * and flushing. A missing or unreadable time counts as due now.
 */
#include "game/economy/DailyRewardController.h"

#include "game/core/KeepFirstInstance.h"

#include <charconv>
#include <cstdio>
#include <ctime>

#include "engine/base/Log.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/i18n/Localization.h"
#include "engine/io/Settings.h"
#include "engine/math/Random.h"

namespace tessera {
namespace {

using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
// Ticks from 0001-01-01 00:00 to 1970-01-01 00:00.
constexpr int64_t EPOCH_TICKS = 621'355'968'000'000'000;
constexpr int64_t TICKS_PER_DAY = 864'000'000'000;
// The low 62 bits carry the ticks and the top two the kind: 01 for UTC, 10 for local, 00 for none.
constexpr uint64_t TICKS_MASK = 0x3FFF'FFFF'FFFF'FFFFull;
constexpr uint64_t TICKS_CEILING = 0x4000'0000'0000'0000ull;
constexpr uint64_t KIND_UTC = 0x4000'0000'0000'0000ull;
constexpr uint64_t KIND_LOCAL = 0x8000'0000'0000'0000ull;

int64_t UtcTicks(DailyRewardController::TimePoint time) {
  // Rounds down on both sides of 1970, where a plain cast would round towards zero: -150 ns
  // becomes -2 ticks, not -1. One second after the epoch gives 621,355,968,010,000,000.
  return std::chrono::floor<Ticks>(time.time_since_epoch()).count() + EPOCH_TICKS;
}

DailyRewardController::TimePoint FromUtcTicks(int64_t ticks) {
  return DailyRewardController::TimePoint(
      std::chrono::duration_cast<DailyRewardController::Duration>(Ticks(ticks - EPOCH_TICKS)));
}

// Seconds the local clock is ahead of UTC around `utcSeconds`.
long LocalOffsetSeconds(std::time_t utcSeconds) {
  std::tm local{};
  localtime_r(&utcSeconds, &local);
  // Positive east of UTC, so local time minus this offset is UTC.
  return local.tm_gmtoff;
}

}  // namespace

void DailyRewardController::Awake() {
  KeepFirstInstance(Instance, this);
}

void DailyRewardController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

int64_t DailyRewardController::ToBinary(TimePoint time) {
  uint64_t ticks = static_cast<uint64_t>(UtcTicks(time));
  ticks &= TICKS_MASK;
  // Bit 63 is the sign bit, so the stored text is a negative number. The ticks stay in UTC despite
  // the local kind, so a change of time zone does not move the reward.
  return static_cast<int64_t>(ticks | KIND_LOCAL);
}

std::optional<DailyRewardController::TimePoint> DailyRewardController::FromBinary(
    const std::string& text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text has to be one number in range: empty text, "12x" and a leading space are all
  // refused.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  // Back to unsigned, so that the kind bits of a negative number can be tested as they were
  // written.
  const uint64_t bits = static_cast<uint64_t>(value);
  int64_t ticks = static_cast<int64_t>(bits & TICKS_MASK);
  // Tested before the UTC bit, so a value with both bits set is read as local.
  if (bits & KIND_LOCAL) {
    // A UTC instant; times just before year 1 were wrapped around the ceiling when written.
    if (static_cast<uint64_t>(ticks) > TICKS_CEILING - TICKS_PER_DAY)
      ticks -= static_cast<int64_t>(TICKS_CEILING);
    return FromUtcTicks(ticks);
  }
  if (bits & KIND_UTC) return FromUtcTicks(ticks);
  // No kind: the ticks are a wall-clock reading of this device.
  const TimePoint asUtc = FromUtcTicks(ticks);
  const long offset = LocalOffsetSeconds(Clock::to_time_t(asUtc));
  // A reading of 12:00 on a device two hours ahead (offset 7200) becomes 10:00 UTC.
  return asUtc - std::chrono::seconds(offset);
}

DailyRewardController::TimePoint DailyRewardController::NextRewardTime() { return NextRewardTimeAt(Now()); }

DailyRewardController::TimePoint DailyRewardController::NextRewardTimeAt(TimePoint now) {
  engine::Settings& settings = GetEngine().GetSettings();
  if (!settings.HasKey(NextRewardTimePPK)) return now;
  const std::string text = settings.GetString(NextRewardTimePPK);
  if (text.empty()) return now;
  if (auto time = FromBinary(text)) return *time;
  // Unreadable: offer the reward rather than lock it away for good; the next grab rewrites it.
  if (!warnedBadTime_) {
    engine::LogWarning("Daily reward: stored next reward time '", text, "' under ",
                       NextRewardTimePPK, " is not a date-time; the reward is offered now");
    // Queries may come often, so one bad text is reported once per component until a new time is
    // stored.
    warnedBadTime_ = true;
  }
  return now;
}

// One reading of the clock per query: two readings would put a missing time a little in the
// future and lock a new player out.
DailyRewardController::Duration DailyRewardController::TimeUntilReward() {
  const TimePoint now = Now();
  // Negative once the time has passed, and exactly zero when no time is stored.
  return NextRewardTimeAt(now) - now;
}

bool DailyRewardController::CanRewardNow() {
  // Zero has to count as due: it is what a new player without a stored time gets.
  return TimeUntilReward() <= Duration::zero();
}

int32_t DailyRewardController::GetRandomReward() const {
  return engine::Random::Range(minRewardValue, maxRewardValue + 1);
}

void DailyRewardController::ResetNextRewardTime() {
  // Counts from the moment of the call, not from the time that was due. With the default 6 hours,
  // a reward taken at 14:10 is next due at 20:10 however long it had been waiting, so missed
  // rewards do not pile up.
  StoreNextRewardTime(Now() + std::chrono::hours(rewardIntervalHours) +
                      std::chrono::minutes(rewardIntervalMinutes) +
                      std::chrono::seconds(rewardIntervalSeconds));
}

void DailyRewardController::StoreNextRewardTime(TimePoint time) {
  engine::Settings& settings = GetEngine().GetSettings();
  settings.SetString(NextRewardTimePPK, std::to_string(ToBinary(time)));
  // The unreadable text, if there was one, has just been overwritten, so a later bad one deserves
  // its own warning.
  warnedBadTime_ = false;
  if (auto flushed = settings.Flush(); !flushed)
    engine::LogError("Daily reward: could not save the next reward time: ", flushed.ErrorMessage());
}

std::string DailyRewardController::CountdownText(Duration timeUntilReward, std::string_view pattern) {
  // An overdue reward shows zeros instead of negative parts.
  if (timeUntilReward < Duration::zero()) timeUntilReward = Duration::zero();
  const auto totalSeconds =
      std::chrono::duration_cast<std::chrono::seconds>(timeUntilReward).count();
  // 3725.9 s is cut to 3725 and gives 1, 2 and 5. Whole days drop out: 25 hours, 90,000 s, shows
  // as 1 hour.
  const long long hours = (totalSeconds / 3600) % 24;
  const long long minutes = (totalSeconds / 60) % 60;
  const long long seconds = totalSeconds % 60;
  return engine::FormatText(pattern, {hours, minutes, seconds});
}

}  // namespace tessera
