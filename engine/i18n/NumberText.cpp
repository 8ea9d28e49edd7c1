#include "engine/i18n/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace engine {

std::string ShortestNumberText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The fewest significant digits that read back: printf rounds correctly, so the first
  // precision that round-trips gives the digits nearest the value among the shortest.
  char text[48];
  for (int precision = 0; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  // text: [-]d[.ddd]e(+|-)xx
  std::string sign, digits;
  const char* p = text;
  if (*p == '-') {
    sign = "-";
    ++p;
  }
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string scientific = sign + digits[0];
  if (digits.size() > 1) scientific += "." + digits.substr(1);
  const int magnitude = std::abs(exponent);
  scientific += exponent < 0 ? "e-" : "e+";
  if (magnitude < 10) scientific += '0';
  scientific += std::to_string(magnitude);

  std::string fixed = sign;
  if (exponent >= 0) {
    const auto whole = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      // A whole number: its exact digits (no longer than zeros after the shortest ones, and
      // the nearest of that length, which is what the standard asks for).
      char exact[320];  // DBL_MAX has 309 digits
      std::snprintf(exact, sizeof exact, "%.0f", std::fabs(value));
      fixed += exact;
    } else {
      fixed += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  } else {
    fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return fixed.size() <= scientific.size() ? fixed : scientific;
}

}  // namespace engine
