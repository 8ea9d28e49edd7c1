// The command-line parser of the game and the tools: each option is declared once with its help,
// so parsing, --help and the manual pages made from --help cannot disagree. A missing value, a bad
// number or an unknown option is an error that names the option. Does not print or exit.
#pragma once

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/Result.h"

namespace engine::cli {

// Turns an option's text into its value; returns why it cannot, or nothing.
using Convert = std::function<std::optional<std::string>(const std::string& text)>;

// The whole text is a number of type T (no sign for unsigned, no "inf" or "nan").
template <typename T>
[[nodiscard]] bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return false;
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

class Parser {
 public:
  // `usage` is what follows "usage: " (several lines are fine); `about` the lines below it.
  Parser(std::string program, std::string usage, std::string about = {});

  // `names` is "--long" or "-s, --long"; `help` may hold line breaks.
  Parser& Flag(std::string_view names, std::string help, bool& out);
  Parser& Text(std::string_view names, std::string valueName, std::string help, std::string& out);
  Parser& Value(std::string_view names, std::string valueName, std::string help, Convert convert);
  // A number that `valid` accepts; `what` completes "'x' is not ..." (e.g. "a whole number from 1 to 9").
  template <typename T>
  Parser& Number(std::string_view names, std::string valueName, std::string help, T& out, std::string what,
                 std::type_identity_t<std::function<bool(T)>> valid = {}) {
    return Value(names, std::move(valueName), std::move(help),
                 [&out, what = std::move(what), valid = std::move(valid)](const std::string& text) -> std::optional<std::string> {
                   T value{};
                   if (!ParseNumber(text, value) || (valid && !valid(value))) return "'" + text + "' is not " + what;
                   out = value;
                   return std::nullopt;
                 });
  }
  // Arguments that are not options, in order; without one, any such argument is an error.
  Parser& Positional(std::string valueName, Convert convert);

  // Stops at -h/--help or --version (then nothing else is checked); "--" ends the options.
  Result<void> Parse(const std::vector<std::string>& args);
  Result<void> Parse(int argc, char** argv);

  [[nodiscard]] bool HelpWanted() const { return help_; }
  [[nodiscard]] bool VersionWanted() const { return version_; }
  // Whether the option (any of its names) was on the command line.
  [[nodiscard]] bool Given(std::string_view name) const;
  [[nodiscard]] std::string Help() const;

 private:
  struct Option {
    std::vector<std::string> names;
    std::string valueName;  // empty for a flag
    std::string help;
    bool* flag = nullptr;
    Convert convert;
    bool given = false;
  };
  Option* Find(std::string_view name);
  const Option* Find(std::string_view name) const;
  Parser& Add(std::string_view names, std::string valueName, std::string help, bool* flag, Convert convert);

  std::string program_;
  std::string usage_;
  std::string about_;
  std::vector<Option> options_;
  std::string positionalName_;
  Convert positional_;
  bool help_ = false;
  bool version_ = false;
};

// For Number: a closed range.
template <typename T>
[[nodiscard]] std::function<bool(T)> Between(T low, T high) {
  return [low, high](T v) { return v >= low && v <= high; };
}

}  // namespace engine::cli
