// Localization: loading phrase tables, switching language, the fallback chain, placeholders and
// the completeness of the shipped table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/i18n/Localization.h"
#include "engine/io/Files.h"
#include "engine/io/Paths.h"
#include "support/EngineFixture.h"

using engine::FillPlaceholders;
using engine::FormatText;
using engine::Localization;
using engine::LogLevel;

namespace {

// Loads phrase tables into the localization service and checks the texts that come out, from small
// tables in the code up to the one the game ships. A lookup goes from the current language to
// English and then to the phrase name, so a gap still gives something to show. Loading replaces
// the table only when the new one is valid, then picks a language the new table has and tells the
// listeners. The chosen language is kept in the settings, which a new service reads when it is
// built. The two text formatters are plain functions and are tested without an engine.
constexpr const char* SMALL_TABLE = R"({
  "languages": ["English", "German", "Russian"],
  "phrases": {
    "Menu/play":        { "English": "Play", "German": "Spielen", "Russian": "Играть" },
    "Menu/onlyEnglish": { "English": "Only English", "German": "" },
    "Menu/onlyGerman":  { "German": "Nur Deutsch" }
  }
})";

class LocalizationTest : public testing_support::EngineFixture {
 protected:
  Localization& loc() { return engine->Get<Localization>(); }
  // The macro needs a function that returns void, and a failure leaves only this helper, not the
  // test that called it.
  void LoadSmall() { ASSERT_TRUE(loc().LoadFromText(SMALL_TABLE, "small.json")); }
  // Counts from the last logs.Clear(), so a test clears the log before the step it wants to
  // measure.
  size_t Warnings() const {
    return static_cast<size_t>(
        std::count_if(logs.Entries().begin(), logs.Entries().end(),
                      [](const auto& e) { return e.level == LogLevel::Warning; }));
  }
};

// The service loads the shipped table by itself, and with no language chosen before it starts in
// English.
TEST_F(LocalizationTest, ServiceStartsWithTheShippedTableInEnglish) {
  EXPECT_EQ(loc().CurrentLanguage(), "English");
  EXPECT_EQ(loc().GetTranslation("MainMenu/LOADING"), "LOADING");
  EXPECT_EQ(&loc(), &engine->Get<Localization>()) << "one service per engine";
}

TEST_F(LocalizationTest, SwitchingLanguageChangesTextsAndTellsListeners) {
  LoadSmall();
  EXPECT_EQ(loc().Languages(), (std::vector<std::string>{"English", "German", "Russian"}));
  // A label that refreshes itself the way screen labels will.
  std::string label = loc().GetTranslation("Menu/play");
  int raised = 0;
  // The handler holds label and raised by reference. Both are declared before the connection and
  // so outlive it.
  auto connection = loc().LanguageChanged.Connect([&] {
    ++raised;
    label = loc().GetTranslation("Menu/play");
  });
  EXPECT_EQ(label, "Play");

  EXPECT_TRUE(loc().SetCurrentLanguage("German"));
  EXPECT_EQ(loc().CurrentLanguage(), "German");
  EXPECT_EQ(label, "Spielen");
  EXPECT_TRUE(loc().SetCurrentLanguage("Russian"));
  EXPECT_EQ(label, "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0\xD1\x82\xD1\x8C");  // "Играть", byte for byte
  // Two switches raise two signals; connecting the handler raised none.
  EXPECT_EQ(raised, 2);

  EXPECT_TRUE(loc().SetCurrentLanguage("Russian")) << "choosing the current language again is fine";
  EXPECT_EQ(raised, 2) << "…and raises nothing, since no text changes";
}

TEST_F(LocalizationTest, UnknownLanguageChangesNothing) {
  LoadSmall();
  ASSERT_TRUE(loc().SetCurrentLanguage("German"));
  int raised = 0;
  auto connection = loc().LanguageChanged.Connect([&] { ++raised; });
  // Names must match exactly: other case, a trailing space, a language code or the language's own
  // name for itself are all refused.
  for (const char* name : {"Deutsch", "german", "GERMAN", "", "de", "English "}) {
    // Each name must produce its own warning, so those of the round before are dropped first.
    logs.Clear();
    EXPECT_FALSE(loc().SetCurrentLanguage(name)) << "'" << name << "'";
    EXPECT_EQ(loc().CurrentLanguage(), "German");
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "unknown language")) << "'" << name << "'";
  }
  EXPECT_EQ(raised, 0);
  EXPECT_EQ(loc().GetTranslation("Menu/play"), "Spielen");
}

TEST_F(LocalizationTest, MissingTextsFallBackToEnglishThenToThePhraseName) {
  LoadSmall();
  struct Case {
    const char* language;
    const char* phrase;
    const char* expected;
  };
  // Only English serves as a fallback. Menu/onlyGerman has a German text alone, so Russian and
  // even English show the phrase name.
  const Case cases[] = {
      {"German", "Menu/play", "Spielen"},
      {"German", "Menu/onlyEnglish", "Only English"},  // an empty text counts as missing
      {"Russian", "Menu/onlyEnglish", "Only English"},
      {"German", "Menu/onlyGerman", "Nur Deutsch"},
      {"Russian", "Menu/onlyGerman", "Menu/onlyGerman"},  // no English either
      {"English", "Menu/onlyGerman", "Menu/onlyGerman"},
      {"German", "Menu/notInTheTable", "Menu/notInTheTable"},
      {"German", "", ""},
  };
  for (const Case& c : cases) {
    // Several rows repeat the language of the row before, which works because choosing the current
    // language also succeeds.
    ASSERT_TRUE(loc().SetCurrentLanguage(c.language));
    EXPECT_EQ(loc().GetTranslation(c.phrase), c.expected) << c.language << " " << c.phrase;
  }
  EXPECT_EQ(loc().FindText("Menu/onlyEnglish", "German"), nullptr) << "no fallback in FindText";
  // An unknown language gives null here, just as a missing text does, so callers must test the
  // pointer.
  EXPECT_EQ(loc().FindText("Menu/play", "Klingon"), nullptr);

  // Labels ask every frame: each gap is reported once, not once per call.
  logs.Clear();
  ASSERT_TRUE(loc().SetCurrentLanguage("Russian"));
  // Five requests for the same missing phrase must leave a single warning, so the service has to
  // remember what it has reported.
  for (int i = 0; i < 5; ++i) (void)loc().GetTranslation("Menu/elsewhere");
  EXPECT_EQ(Warnings(), 1u);
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Menu/elsewhere"));
}

TEST_F(LocalizationTest, BadTablesAreRejectedAndTheCurrentOnesKept) {
  LoadSmall();
  ASSERT_TRUE(loc().SetCurrentLanguage("German"));
  struct Case {
    const char* text;
    // A part of the expected message, so that each table is refused for its own fault and not for
    // some other one.
    const char* fault;
  };
  // The faults run from broken syntax through missing or wrong lists to single entries. Languages
  // are counted from zero in the messages: the number 3 stands second in its list and is reported
  // as language #1.
  const Case cases[] = {
      {"{\"languages\": [\"English\"], \"phrases\": {", "not valid JSON"},
      {"[1, 2]", "not an object"},
      {"{\"phrases\": {}}", "\"languages\""},
      {"{\"languages\": [], \"phrases\": {}}", "\"languages\""},
      {"{\"languages\": [\"English\", 3], \"phrases\": {}}", "language #1"},
      {"{\"languages\": [\"English\", \"English\"], \"phrases\": {}}", "listed twice"},
      {"{\"languages\": [\"English\"]}", "\"phrases\""},
      {"{\"languages\": [\"English\"], \"phrases\": {\"A/b\": \"text\"}}", "'A/b'"},
      {"{\"languages\": [\"English\"], \"phrases\": {\"A/b\": {\"English\": 5}}}", "'English'"},
      {"{\"languages\": [\"English\"], \"phrases\": {\"\": {\"English\": \"x\"}}}", "empty name"},
      // A Latin-1 "é" is not UTF-8.
      {"{\"languages\": [\"English\"], \"phrases\": {\"A/b\": {\"English\": \"caf\xE9\"}}}",
       "not valid JSON"},
  };
  int raised = 0;
  auto connection = loc().LanguageChanged.Connect([&] { ++raised; });
  for (const Case& c : cases) {
    auto result = loc().LoadFromText(c.text, "broken.json");
    ASSERT_FALSE(result) << c.text;
    // The message must name the source as well as the fault, or nobody could tell which table was
    // refused.
    EXPECT_NE(result.ErrorMessage().find("broken.json"), std::string::npos)
        << result.ErrorMessage();
    EXPECT_NE(result.ErrorMessage().find(c.fault), std::string::npos) << result.ErrorMessage();
    // German is still current and its text still there, so a failed load changes neither the table
    // nor the language.
    EXPECT_EQ(loc().GetTranslation("Menu/play"), "Spielen") << "the previous table stays";
  }
  // Listeners hear nothing of a failed load, since no text changed.
  EXPECT_EQ(raised, 0);

  // A file that cannot be found fails in the same way as a bad table, with its name in the
  // message.
  auto missing = loc().Load(dataDir.File("nowhere.json"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.ErrorMessage().find("nowhere.json"), std::string::npos)
      << missing.ErrorMessage();
}

TEST_F(LocalizationTest, TextForAnUnlistedLanguageIsIgnoredWithAWarning) {
  ASSERT_TRUE(loc().LoadFromText(
      R"({"languages": ["English", "German"],
          "phrases": {"A/b": {"English": "Hi", "Germna": "Hallo"}}})",
      "typo.json"));
  // The misspelt language is no reason to refuse the table: the load succeeds, and the warning
  // names the odd key.
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "Germna"));
  EXPECT_FALSE(loc().HasLanguage("Germna"));
  ASSERT_TRUE(loc().SetCurrentLanguage("German"));
  // The text under the misspelt key is not taken for German, so the lookup falls back to English.
  EXPECT_EQ(loc().GetTranslation("A/b"), "Hi");
}

TEST_F(LocalizationTest, ReloadingKeepsTheLanguageWhenItCanAndRefreshesLabels) {
  LoadSmall();
  ASSERT_TRUE(loc().SetCurrentLanguage("German"));
  int raised = 0;
  auto connection = loc().LanguageChanged.Connect([&] { ++raised; });

  // Editors on some systems save UTF-8 with a byte-order mark.
  ASSERT_TRUE(loc().LoadFromText(
      "\xEF\xBB\xBF"
      R"({"languages": ["English", "German"], "phrases": {"Menu/play": {"English": "Go", "German": "Los"}}})"));
  // The new list still has German, so the choice survives the reload.
  EXPECT_EQ(loc().CurrentLanguage(), "German");
  EXPECT_EQ(loc().GetTranslation("Menu/play"), "Los");
  // The signal comes although the language kept its name. This differs from choosing the current
  // language again, which raises nothing.
  EXPECT_EQ(raised, 1) << "texts changed, so labels must refresh";

  // English stands second in this list and is still preferred to French, the first.
  ASSERT_TRUE(loc().LoadFromText(
      R"({"languages": ["French", "English"], "phrases": {"Menu/play": {"English": "Go", "French": "Jouer"}}})"));
  EXPECT_EQ(loc().CurrentLanguage(), "English") << "German is gone: back to English";

  // An empty set of phrases is valid, unlike an empty list of languages.
  ASSERT_TRUE(loc().LoadFromText(R"({"languages": ["French"], "phrases": {}})"));
  EXPECT_EQ(loc().CurrentLanguage(), "French") << "no English: the first listed language";
}

TEST_F(LocalizationTest, TheChosenLanguageIsRememberedAcrossRuns) {
  ASSERT_TRUE(loc().SetCurrentLanguage("Portuguese"));
  // Written out first, because the Reload that follows drops what is in memory and reads the
  // stored settings again.
  ASSERT_TRUE(settings().Flush());
  settings().Reload();  // as a new process would read it

  // A second service on the same engine stands for the next run: it takes its language from the
  // settings, not from the service that made the choice.
  Localization nextRun(*engine);
  EXPECT_EQ(nextRun.CurrentLanguage(), "Portuguese");
  EXPECT_EQ(nextRun.GetTranslation("ExitMenu/yesButton"), "Sim");

  // A stored name can be one the table does not list. The service then starts in English and does
  // not fail.
  settings().SetString(Localization::LANGUAGE_SETTINGS_KEY, "Klingon");
  Localization staleChoice(*engine);
  EXPECT_EQ(staleChoice.CurrentLanguage(), "English");
}

TEST_F(LocalizationTest, MissingShippedTableLeavesPhraseNamesOnScreen) {
  const std::string assets = engine::paths::AssetsPath();
  // The path is shared by the whole process, so the old one is kept in a variable and put back
  // below.
  engine::paths::SetAssetsPath(dataDir.Path());
  Localization empty(*engine);
  // The table is read in the constructor, so the path can be restored before the first check, and
  // a failing check cannot leave it changed.
  engine::paths::SetAssetsPath(assets);

  EXPECT_TRUE(logs.Contains(LogLevel::Error, "phrases.json"));
  EXPECT_EQ(empty.GetTranslation("MainMenu/LOADING"), "MainMenu/LOADING");
  // With no table there are no languages to choose from, so even a usual name is refused.
  EXPECT_FALSE(empty.SetCurrentLanguage("German"));
}

TEST(FormatTextTest, FillsNumberedPlaceholders) {
  struct Case {
    std::string pattern;
    std::string expected;
  };
  // The arguments are 5, 59 and 9. The zeros after the colon give the least number of digits, so
  // {0:0000} makes 0005, and doubled braces give single ones. Whatever names no argument, or is
  // not closed, stays as written.
  const Case cases[] = {
      {"REWARD IN {0:00}:{1:00}:{2:00}", "REWARD IN 05:59:09"},
      {"{1} then {0}", "59 then 5"},
      {"{0:0000}", "0005"},
      {"{{0}} stays", "{0} stays"},
      {"{3} has no argument", "{3} has no argument"},
      {"{name} and {} and {-1}", "{name} and {} and {-1}"},
      {"open {0", "open {0"},
      {"lone } brace", "lone } brace"},
      {"Награда через {0} с", "Награда через 5 с"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.pattern, {5, 59, 9}), c.expected) << c.pattern;

  // The sign does not count towards the width: -5 gets two digits and becomes -05, not -5.
  EXPECT_EQ(FormatText("{0:00}", {-5}), "-05");
  // The width is a minimum, so a longer number is not cut.
  EXPECT_EQ(FormatText("{0:00}", {123}), "123");
  // The magnitude of this value does not fit in int64_t, so code that simply negates it before
  // printing would overflow.
  EXPECT_EQ(FormatText("{0:00}", {INT64_MIN}), "-9223372036854775808");
  EXPECT_EQ(FormatText("{0} / {1}", {"Tessera", 1.5}), "Tessera / 1.5");
  EXPECT_EQ(FormatText("{0}", {std::string("{1}")}), "{1}") << "arguments are not re-scanned";
}

TEST(FillPlaceholdersTest, ReplacesNamedPlaceholdersInOnePass) {
  const auto fill = [](std::string_view text) {
    // The # belongs to the name, so [AppName] and [#AppName] are two entries. The value of score
    // looks like a placeholder itself, to show that inserted text is not filled again.
    return FillPlaceholders(
        text,
        {{"AppName", "Tessera Cubes"}, {"#AppName", "#TesseraCubes"}, {"score", "[AppName]"}});
  };
  EXPECT_EQ(fill("Look how I paint figures in [AppName] [#AppName]"),
            "Look how I paint figures in Tessera Cubes #TesseraCubes");
  EXPECT_EQ(fill("[score] points"), "[AppName] points") << "values are not re-scanned";
  // An unknown name and a bracket that is never closed both stay as they are.
  EXPECT_EQ(fill("[other] [AppName"), "[other] [AppName");
  // The inner pair is the placeholder; the outer brackets are plain text and remain.
  EXPECT_EQ(fill("[[AppName]]"), "[Tessera Cubes]");
  EXPECT_EQ(fill("Смотри, как я раскрашиваю фигурки в [AppName]"),
            "Смотри, как я раскрашиваю фигурки в Tessera Cubes");
}

// The table the game ships: every phrase in every language, placeholders intact.
class ShippedPhrasesTest : public LocalizationTest {
 protected:
  void SetUp() override {
    // The warnings counted below must come from here on, not from earlier setup.
    logs.Clear();
    // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on a
    // loaded table.
    ASSERT_TRUE(loc().Load(Localization::ShippedTablePath()));
    ASSERT_EQ(Warnings(), 0u) << "the shipped table loads cleanly";
  }
  // "{0}", "{0:00}", "[AppName]", sorted so that translations may reorder them.
  static std::vector<std::string> Placeholders(const std::string& text) {
    // Static, so that the pattern is compiled once and not for each text. The first half takes a
    // number in braces with optional zeros, the second a bracketed name with no brackets inside.
    static const std::regex pattern(R"(\{\d+(:0+)?\}|\[[^\]\[]+\])");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
      found.push_back(it->str());
    // Repeats stay in the list, so a translation that uses {0} once where English has it twice
    // does not match.
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(ShippedPhrasesTest, HasTheSevenLanguagesOfTheLanguageSwitch) {
  // Comparing vectors checks the order too, so moving a language within the table fails here.
  EXPECT_EQ(loc().Languages(), (std::vector<std::string>{"English", "German", "Spanish", "Italian",
                                                         "Russian", "French", "Portuguese"}));
}

TEST_F(ShippedPhrasesTest, EveryPhraseHasATextInEveryLanguageWithTheSamePlaceholders) {
  // With no phrases the loops below would pass without checking anything.
  ASSERT_FALSE(loc().PhraseNames().empty());
  for (const std::string& phrase : loc().PhraseNames()) {
    // FindText does not fall back to English, so a gap shows up as null; GetTranslation would hide
    // it.
    const std::string* english = loc().FindText(phrase, "English");
    ASSERT_NE(english, nullptr) << phrase;
    for (const std::string& language : loc().Languages()) {
      const std::string* text = loc().FindText(phrase, language);
      // A fatal check, because the next line reads through the pointer.
      ASSERT_NE(text, nullptr) << phrase << " has no " << language << " text";
      EXPECT_EQ(Placeholders(*text), Placeholders(*english)) << phrase << " in " << language;
    }
  }
}

TEST_F(ShippedPhrasesTest, HoldsEveryPhraseTheGameAsksFor) {
  const char* used[] = {
      "MainMenu/LOADING",       "MainMenu/DeleteInGallery",
      "MainMenu/ALL",           "MainMenu/COLORED",
      "ADS/watchToUnlock",      "ADS/MoreHint",
      "ADS/MoreBomb",           "Tutorial/welcomeMessage",
      "Tutorial/zoomMessage",   "Tutorial/moveCamMessage",
      "Tutorial/paintMessage",  "Tutorial/rotateMessage",
      "Tutorial/finishMessage", "ExitMenu/title",
      "ExitMenu/message",       "ExitMenu/yesButton",
      "ExitMenu/noButton",      "DailyReward/grab",
      "DailyReward/rewardIn",   "Share/message",
      "ADS/advertisement",      "ADS/rewardIn",
      "Common/close",           "Common/ok",
      "MainMenu/LoadFailed",    "ADS/closeWarning",
      "ADS/houseMessage",       "ADS/banner",
      "DailyReward/freeCoins",  "DailyReward/congrats",
      "Gameplay/pickerTitle",   "Tutorial/zoomMessageMouse",
      "Tutorial/moveCamMessageMouse", "Tutorial/rotateMessageMouse",
  };
  // Only the names are checked here; the test before this one covers their texts in each language.
  for (const char* phrase : used) EXPECT_TRUE(loc().HasPhrase(phrase)) << phrase;
}

TEST_F(ShippedPhrasesTest, EnglishKeepsTheGamesOwnWordingWithItsTyposCorrected) {
  // The tutorial component's English fields carry typos; the players read the table's English.
  const std::map<std::string, std::string> english = {
      {"Tutorial/welcomeMessage", "Welcome to the tutorial!"},
      {"Tutorial/paintMessage", "Hold and drag to paint"},
      {"Tutorial/zoomMessage", "Pinch to zoom"},
      {"Tutorial/moveCamMessage", "Swipe with two fingers to move the camera"},
      {"Tutorial/rotateMessage", "Swipe to rotate the camera"},
      {"Tutorial/finishMessage", "Well done! You have completed the tutorial!"},
      {"Tutorial/zoomMessageMouse", "Scroll to zoom"},
      {"Tutorial/moveCamMessageMouse", "Right-drag to move the camera"},
      {"Tutorial/rotateMessageMouse", "Drag to turn the model"},
      {"MainMenu/LoadFailed", "This model could not be opened."},
      {"DailyReward/grab", "GRAB YOUR REWARD!"},
      {"DailyReward/rewardIn", "REWARD IN {0:00}:{1:00}:{2:00}"},
      {"MainMenu/ALL", "ALL"},
  };
  for (const auto& [phrase, text] : english) {
    // Asks for English by name, so the result does not depend on the current language.
    const std::string* found = loc().FindText(phrase, "English");
    ASSERT_NE(found, nullptr) << phrase;
    EXPECT_EQ(*found, text) << phrase;
  }
  ASSERT_TRUE(loc().SetCurrentLanguage("German"));
  // Format takes the pattern in the current language and then fills it: 5, 59 and 59 become
  // 05:59:59.
  EXPECT_EQ(loc().Format("DailyReward/rewardIn", {5, 59, 59}), "BELOHNUNG IN 05:59:59");
}

}  // namespace
