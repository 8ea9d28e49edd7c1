// The shared command-line parser: values in both spellings, what counts as a missing value, bad
// numbers, and the help it lays out.
#include "engine/io/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Receives the parsed values. The parser writes into these fields while parsing, so the object
// must outlive it, and the initial values are what remains for options not given.
struct Parsed {
  bool quiet = false;
  std::string output;
  std::string axis;
  int count = 5;
  double seconds = 3;
  float degrees = 0;
  std::vector<std::string> sources;
};

// Builds the parser that most tests here share. Its callbacks refer to p and not to the parser, so
// returning the parser by value does no harm. A callback accepts a value by returning an empty
// optional and refuses it by returning the reason.
engine::cli::Parser MakeParser(Parsed& p, bool positionals = true) {
  engine::cli::Parser parser("tool", "tool SOURCE -o FILE [options]", "Does a thing.");
  parser.Flag("-q, --quiet", "say nothing", p.quiet)
      .Text("-o, --output", "FILE", "where to write", p.output)
      .Value("--axis", "AXIS", "y or -y",
             [&p](const std::string& text) -> std::optional<std::string> {
               // The parser puts the option's name in front, which makes "option --axis: 'z' is no
               // axis".
               if (text != "y" && text != "-y") return "'" + text + "' is no axis";
               p.axis = text;
               return std::nullopt;
             })
      .Number("--count", "N", "how many", p.count, "a whole number from 1 to 9", engine::cli::Between(1, 9))
      .Number("--seconds", "S", "how long", p.seconds, "a number of seconds", [](double s) { return s >= 0; })
      .Number("--rotate", "DEGREES", "a turn,\nin degrees", p.degrees, "a number of degrees");
  // Without a positional handler, a bare word on the command line is an error.
  if (positionals)
    parser.Positional("SOURCE", [&p](const std::string& s) {
      p.sources.push_back(s);
      return std::optional<std::string>();
    });
  return parser;
}

TEST(CommandLineTest, ReadsValuesInBothSpellingsAndNegativeOnesAsValues) {
  Parsed p;
  auto parser = MakeParser(p);
  // -y and -90 begin with a dash but name no option, so they are taken as values. The bare -- ends
  // the options: what follows is a source even if it looks like an option, so the last -o does not
  // ask for a value.
  auto r = parser.Parse({"a.obj", "-o", "out", "--count=7", "--axis", "-y", "--rotate", "-90", "--seconds", "0.5", "-q",
                         "--", "--not-an-option", "-o"});
  ASSERT_TRUE(r) << r.ErrorMessage();
  EXPECT_TRUE(p.quiet);
  EXPECT_EQ(p.output, "out");
  EXPECT_EQ(p.count, 7);
  EXPECT_EQ(p.axis, "-y");
  EXPECT_EQ(p.degrees, -90.0f);
  EXPECT_EQ(p.seconds, 0.5);
  EXPECT_EQ(p.sources, (std::vector<std::string>{"a.obj", "--not-an-option", "-o"}));
  EXPECT_TRUE(parser.Given("--output"));
  EXPECT_TRUE(parser.Given("-o")) << "either name of an option";
  EXPECT_TRUE(parser.Given("--axis"));
  EXPECT_FALSE(parser.HelpWanted());

  Parsed later;
  auto again = MakeParser(later);
  ASSERT_TRUE(again.Parse({"--output=one", "--output", "two", "--output=a=b"}));
  EXPECT_EQ(later.output, "a=b") << "the last one wins, and only the first '=' splits";
  EXPECT_FALSE(again.Given("--count"));
  EXPECT_EQ(later.count, 5) << "an option not given keeps its default";
}

TEST(CommandLineTest, RejectsMissingValuesBadNumbersAndUnknownOptionsByName) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // A known option or -- in the place of a value counts as a missing value, whereas -1 is read as
  // a number and then fails the range check. Numbers must use up the whole text, which rules out
  // 3x and a leading space. A number too large for the type gets the same message as one out of
  // range. nan and inf are refused even for --rotate, which has no check of its own.
  const Case cases[] = {
      {{"-o"}, "option -o needs a value (FILE)"},
      {{"-o", "--quiet"}, "option -o needs a value (FILE), not the option --quiet"},
      {{"--output", "-q"}, "option --output needs a value (FILE), not the option -q"},
      {{"-o", "-h"}, "option -o needs a value (FILE), not the option -h"},
      {{"-o", "--"}, "option -o needs a value (FILE), not the option --"},
      {{"--output="}, "option --output needs a value (FILE), not an empty one"},
      {{"-o", ""}, "option -o needs a value (FILE), not an empty one"},
      {{"--count", "abc"}, "option --count: 'abc' is not a whole number from 1 to 9"},
      {{"--count", "3x"}, "option --count: '3x' is not a whole number from 1 to 9"},
      {{"--count", "10"}, "option --count: '10' is not a whole number from 1 to 9"},
      {{"--count", "2.5"}, "option --count: '2.5' is not a whole number from 1 to 9"},
      {{"--count", "99999999999999999999"}, "option --count: '99999999999999999999' is not a whole number from 1 to 9"},
      {{"--seconds", "abc"}, "option --seconds: 'abc' is not a number of seconds"},
      {{"--seconds", "-1"}, "option --seconds: '-1' is not a number of seconds"},
      {{"--rotate", "nan"}, "option --rotate: 'nan' is not a number of degrees"},
      {{"--rotate", "inf"}, "option --rotate: 'inf' is not a number of degrees"},
      {{"--rotate", " 5"}, "option --rotate: ' 5' is not a number of degrees"},
      {{"--axis", "z"}, "option --axis: 'z' is no axis"},
      {{"--quiet=yes"}, "option --quiet takes no value"},
      {{"--colour", "red"}, "unknown option --colour (see --help)"},
      {{"-x"}, "unknown option -x (see --help)"},
      {{"--count=4", "--bogus=1"}, "unknown option --bogus (see --help)"},
  };
  for (const Case& c : cases) {
    // A fresh target for each case, so nothing read in one can carry over to the next.
    Parsed p;
    auto r = MakeParser(p).Parse(c.args);
    ASSERT_FALSE(r) << c.args.front();
    EXPECT_EQ(r.ErrorMessage(), c.message);
  }
  Parsed p;
  // -q is accepted first; the parse then stops at the bare word, as this parser was built without
  // positionals.
  auto noPositionals = MakeParser(p, false).Parse({"-q", "stray"});
  ASSERT_FALSE(noPositionals);
  EXPECT_EQ(noPositionals.ErrorMessage(), "unexpected argument 'stray' (see --help)");
}

// Arguments are handled from left to right, and --help or --version ends the parse with success.
// The unknown option and the out-of-range count behind them are never looked at, while a bad value
// in front of them still fails.
TEST(CommandLineTest, HelpAndVersionStopTheParseBeforeAnythingElseIsChecked) {
  for (const auto& args : {std::vector<std::string>{"--help", "--bogus"}, {"-q", "-h", "--count", "0"}}) {
    Parsed p;
    auto parser = MakeParser(p);
    ASSERT_TRUE(parser.Parse(args)) << args.front();
    EXPECT_TRUE(parser.HelpWanted());
    EXPECT_FALSE(parser.VersionWanted());
  }
  Parsed p;
  auto parser = MakeParser(p);
  ASSERT_TRUE(parser.Parse({"--version", "stray", "--count", "x"}));
  EXPECT_TRUE(parser.VersionWanted());
  EXPECT_FALSE(parser.Parse({"--count", "x", "--version"})) << "what comes before it is still checked";
}

TEST(CommandLineTest, HelpListsEveryOptionInOneColumn) {
  Parsed p;
  const std::string help = MakeParser(p).Help();
  // The widest entry, "-o, --output FILE", has 17 characters. With two spaces before it and two
  // after, the help text starts at column 21, and a line break inside a help text continues at
  // that same column.
  EXPECT_EQ(help,
            "usage: tool SOURCE -o FILE [options]\n"
            "Does a thing.\n"
            "\n"
            "  -q, --quiet        say nothing\n"
            "  -o, --output FILE  where to write\n"
            "  --axis AXIS        y or -y\n"
            "  --count N          how many\n"
            "  --seconds S        how long\n"
            "  --rotate DEGREES   a turn,\n"
            "                     in degrees\n"
            "  -h, --help         this text\n"
            "  --version          the program's version\n");

  bool flag = false;
  engine::cli::Parser wide("tool", "tool");
  // The long name does not count towards the column width. "-h, --help" with its 10 characters is
  // then the widest, so the help text starts at column 14, also on the line below the long name.
  wide.Flag("--a-very-long-option-name-indeed", "its help", flag).Flag("-s", "short", flag);
  EXPECT_EQ(wide.Help(),
            "usage: tool\n"
            "\n"
            "  --a-very-long-option-name-indeed\n"
            "              its help\n"
            "  -s          short\n"
            "  -h, --help  this text\n"
            "  --version   the program's version\n")
      << "a name too long for the column puts its help on the next line";
}

}  // namespace
