// The shortest text of a double that reads back as the same double, in the form std::to_chars
// gives without a format: fixed or scientific, whichever is shorter (fixed on a tie); "inf",
// "-inf", "nan". Written out because not every standard library has the floating to_chars.
#pragma once

#include <string>

namespace engine {

std::string ShortestNumberText(double value);

}  // namespace engine
