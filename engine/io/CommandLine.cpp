/*
 * Parses arguments against a table of declared options and builds the help text from the same
 * table. The declaring calls for options end in Add, which stores the names, the help and either a
 * bool to set or a Convert to run. Parse then walks the arguments once, looks options up with Find
 * and passes their values on. Results go straight into the caller's variables, so these must
 * outlive the parsing, and arguments before a faulty one have already taken effect when the error
 * returns.
 */
#include "engine/io/CommandLine.h"

#include <algorithm>

namespace engine::cli {
namespace {

// Names longer than this do not widen the help column; Help puts their text on the next line.
constexpr size_t MAX_NAME_COLUMN = 24;

// Cuts at commas, trims spaces and skips empty pieces: "-o, --out" gives "-o" and "--out".
std::vector<std::string> SplitNames(std::string_view names) {
  std::vector<std::string> out;
  while (!names.empty()) {
    const size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (!name.empty()) out.emplace_back(name);
    // The last piece is handled apart: npos + 1 wraps to 0, which would start over with the same
    // text for ever.
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
  return out;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

Parser::Parser(std::string program, std::string usage, std::string about)
    : program_(std::move(program)), usage_(std::move(usage)), about_(std::move(about)) {}

// A non-null `flag` marks an option without a value; Parse then never calls `convert`, which may
// be empty.
Parser& Parser::Add(std::string_view names, std::string valueName, std::string help, bool* flag, Convert convert) {
  Option option;
  option.names = SplitNames(names);
  option.valueName = std::move(valueName);
  option.help = std::move(help);
  option.flag = flag;
  option.convert = std::move(convert);
  options_.push_back(std::move(option));
  return *this;
}

Parser& Parser::Flag(std::string_view names, std::string help, bool& out) {
  return Add(names, {}, std::move(help), &out, {});
}

// Any text is accepted, so the converter always returns an empty optional, which means success.
Parser& Parser::Text(std::string_view names, std::string valueName, std::string help, std::string& out) {
  return Add(names, std::move(valueName), std::move(help), nullptr, [&out](const std::string& text) {
    out = text;
    return std::optional<std::string>();
  });
}

Parser& Parser::Value(std::string_view names, std::string valueName, std::string help, Convert convert) {
  return Add(names, std::move(valueName), std::move(help), nullptr, std::move(convert));
}

Parser& Parser::Positional(std::string valueName, Convert convert) {
  positionalName_ = std::move(valueName);
  positional_ = std::move(convert);
  return *this;
}

Parser::Option* Parser::Find(std::string_view name) {
  for (Option& o : options_)
    if (std::find(o.names.begin(), o.names.end(), name) != o.names.end()) return &o;
  return nullptr;
}

// The other overload changes nothing in the parser, so casting const away here only saves a second
// copy of the search.
const Parser::Option* Parser::Find(std::string_view name) const { return const_cast<Parser*>(this)->Find(name); }

bool Parser::Given(std::string_view name) const {
  const Option* o = Find(name);
  return o && o->given;
}

Result<void> Parser::Parse(int argc, char** argv) {
  // Leaves out the program name in argv[0]: with argc 3 the range holds argv[1] and argv[2].
  return Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + std::max(argc, 1)));
}

Result<void> Parser::Parse(const std::vector<std::string>& args) {
  // "--anything" is never taken as a value; "-x" only when it is none of our options, so that
  // "--rotate -90" and "--up-axis -y" work while "-o --quiet" is a missing value.
  auto isOption = [this](const std::string& a) {
    return a.rfind("--", 0) == 0 || (a.size() > 1 && a[0] == '-' && (a == "-h" || Find(a)));
  };
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty string count as positional, as does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (!positional_) return MakeError("unexpected argument '" + arg + "' (see --help)");
      if (auto why = positional_(arg)) return MakeError(*why);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Only long options split, and at the first "=": "--set=a=b" gives the name "--set" and the
    // value "a=b", while "-s=1" is looked up whole.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    // The built-in meaning applies only when the program has not declared the name itself, and it
    // must come before the unknown-option error below.
    if ((name == "-h" || name == "--help") && !Find(name)) {
      help_ = true;
      return {};
    }
    if (name == "--version" && !Find(name)) {
      version_ = true;
      return {};
    }
    Option* option = Find(name);
    if (!option) return MakeError("unknown option " + name + " (see --help)");
    // Set before the value is checked, so Given is true even when the value turns out to be
    // missing or bad.
    option->given = true;
    if (option->flag) {
      if (inlineValue) return MakeError("option " + name + " takes no value");
      *option->flag = true;
      continue;
    }
    std::string value;
    // An inline value skips the isOption test, so "--out=--x" can pass text that looks like an
    // option.
    if (inlineValue) {
      value = *inlineValue;
    } else if (i + 1 < args.size() && !isOption(args[i + 1])) {
      // The increment consumes the value, so the loop does not read it again as an argument.
      value = args[++i];
    } else {
      return MakeError("option " + name + " needs a value (" + option->valueName + ")" +
                       (i + 1 < args.size() ? ", not the option " + args[i + 1] : ""));
    }
    if (value.empty()) return MakeError("option " + name + " needs a value (" + option->valueName + "), not an empty one");
    if (auto why = option->convert(value)) return MakeError("option " + name + ": " + *why);
  }
  return {};
}

std::string Parser::Help() const {
  struct Row {
    std::string names;
    std::string help;
  };
  std::vector<Row> rows;
  for (const Option& o : options_)
    rows.push_back({Joined(o.names) + (o.valueName.empty() ? "" : " " + o.valueName), o.help});
  rows.push_back({"-h, --help", "this text"});
  rows.push_back({"--version", "the program's version"});

  // If the longest name within the limit has 13 characters, the column becomes 17, even when
  // another name has 30.
  size_t column = 0;
  for (const Row& r : rows)
    if (r.names.size() <= MAX_NAME_COLUMN) column = std::max(column, r.names.size());
  column += 4;  // two spaces before the names, two after

  std::string out = "usage: " + usage_ + "\n";
  if (!about_.empty()) out += about_ + "\n";
  out += "\n";
  for (const Row& r : rows) {
    std::string line = "  " + r.names;
    // A name too long for the column gets its help on the next line.
    if (line.size() + 2 > column) {
      out += line + "\n";
      line.clear();
    }
    size_t start = 0;
    // The test comes last so that an option with empty help still prints its names.
    do {
      const size_t end = r.help.find('\n', start);
      // Pads after the names on the first line and from nothing on later ones, so every help line
      // starts at the same column.
      line.resize(column, ' ');
      out += line + r.help.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\n";
      line.clear();
      start = end == std::string::npos ? std::string::npos : end + 1;
    } while (start != std::string::npos);
  }
  return out;
}

}  // namespace engine::cli
