/*
 * Holds engine::ShortestNumberText to the text that std::to_chars gives for the same double. A
 * table fixes the spelling of chosen values, among them signed zero and both ends of the range,
 * and compares each with the library as well. Two sweeps then widen the check, one over seeded
 * random bit patterns and one over amounts with two decimals. The random sweep also reads the text
 * back and expects the same double.
 */
#include "engine/i18n/NumberText.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Called without a precision, to_chars picks the shortest text that reads back exactly. It writes
// no terminating zero, so the string is cut at the returned end.
std::string StandardText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc());
  return std::string(buffer, end);
}

TEST(NumberText, TableOfValues) {
  struct Case {
    double value;
    const char* text;
  };
  // The shorter of plain and exponent form wins, and plain wins a tie: 0.001 and 1e-03 both take
  // five characters, while 0.0001 takes six against five for 1e-04.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {100.0, "100"},
      {123456.0, "123456"},
      {1e20, "1e+20"},
      {1.5e-7, "1.5e-07"},
      {0.0001, "1e-04"},
      {0.001, "0.001"},
      {12345678901234567890.0, "12345678901234567168"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.30000000000000004, "0.30000000000000004"},
      {2.0 / 3.0, "0.6666666666666666"},
      {9.5, "9.5"},
      {1e100, "1e+100"},
      {123.456, "123.456"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::ShortestNumberText(c.value), c.text) << c.text;
    EXPECT_EQ(engine::ShortestNumberText(c.value), StandardText(c.value)) << c.text;
  }
  EXPECT_EQ(engine::ShortestNumberText(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(engine::ShortestNumberText(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(engine::ShortestNumberText(std::numeric_limits<double>::quiet_NaN()), "nan");
}

// Random bit patterns cover every exponent; values a player sees (percentages, prices) are
// short decimals.
TEST(NumberText, MatchesTheStandardLibraryAndReadsBack) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // A NaN never equals itself, so the read-back comparison below would fail for it.
    if (!std::isfinite(value)) continue;
    const std::string text = engine::ShortestNumberText(value);
    ASSERT_EQ(text, StandardText(value)) << bits;
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
  for (int cents = -100000; cents <= 100000; cents += 7) {
    const double value = cents / 100.0;
    ASSERT_EQ(engine::ShortestNumberText(value), StandardText(value)) << cents;
  }
}

}  // namespace
