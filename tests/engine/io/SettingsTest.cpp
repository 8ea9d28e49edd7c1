// Stored settings and atomic files: durability, crashes mid-write, damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/io/Files.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
// Drives the fixture's settings store through changes, flushes and ticks, then mostly judges the
// result through a second Settings built on the same folder, which has to take its values from
// disk and not from the first store's memory. The path and file name checks at the end call plain
// functions and need no fixture.
class SettingsTest : public testing_support::EngineFixture {};
}  // namespace

TEST_F(SettingsTest, ValuesSurviveANewProcessAfterFlush) {
  settings().SetInt("HIGHSCORE", 7);
  settings().SetString("LANG", "gm");
  ASSERT_TRUE(settings().Flush());
  Settings fresh(dataDir.Path());
  EXPECT_EQ(fresh.GetInt("HIGHSCORE"), 7);
  EXPECT_EQ(fresh.GetString("LANG"), "gm");
  EXPECT_EQ(fresh.GetInt("missing", -3), -3);
  EXPECT_EQ(fresh.GetInt("LANG", 5), 5) << "a text read as a number gives the default";
}

TEST_F(SettingsTest, CrashInTheMiddleOfAWriteKeepsThePreviousFile) {
  settings().SetInt("COINS", 100);
  ASSERT_TRUE(settings().Flush());
  settings().SetInt("COINS", 250);
  // The fault is spent by one write: the flush right after it fails, and the later one succeeds
  // with nothing reset in between.
  files::SetWriteFaultAfterBytes(5);
  EXPECT_FALSE(settings().Flush());
  Settings afterCrash(dataDir.Path());
  EXPECT_EQ(afterCrash.GetInt("COINS"), 100);
  EXPECT_TRUE(settings().Dirty()) << "a failed flush is retried later";
  ASSERT_TRUE(settings().Flush());
  // afterCrash read the file while it still held 100, so it has to read again to see the 250
  // flushed since.
  afterCrash.Reload();
  EXPECT_EQ(afterCrash.GetInt("COINS"), 250);
}

TEST_F(SettingsTest, DamagedFileIsKeptAsideAndReported) {
  ASSERT_TRUE(files::WriteText(dataDir.File("settings.json"), "{not json"));
  Settings damaged(dataDir.Path());
  EXPECT_EQ(damaged.GetInt("COINS", 9), 9);
  int aside = 0;
  for (const auto& name : files::List(dataDir.Path())) aside += name.rfind("settings.json.damaged-", 0) == 0;
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "damaged"));
}

TEST_F(SettingsTest, TickFlushesAboutASecondAfterAChange) {
  settings().SetInt("K", 1);
  settings().Tick();
  EXPECT_TRUE(settings().Dirty());
  // The first Tick comes too soon after the change to write; the delay has to be over within these
  // 950 ms for the second to do so.
  std::this_thread::sleep_for(std::chrono::milliseconds(950));
  settings().Tick();
  EXPECT_FALSE(settings().Dirty());
}

TEST(FilesTest, PathsStayInsideTheirRoot) {
  struct Case {
    const char* path;
    bool inside;
  } cases[] = {{"Models/Pack1/cat", true}, {"Models/../Models/cat", true},
               {"../secrets", false},       {"Models/../../etc/passwd", false},
               {"/etc/passwd", false},      {"", false}};
  // A ".." is fine while the path ends under the root, as in Models/../Models/cat;
  // Models/../../etc/passwd climbs one level above it.
  for (auto& c : cases) EXPECT_EQ(files::IsInside("/game/assets", c.path), c.inside) << c.path;
}

TEST(FilesTest, SanitizedNamesAreSafe) {
  EXPECT_EQ(files::SanitizeFileName("my model.png"), "my_model.png");
  EXPECT_EQ(files::SanitizeFileName("../../etc/passwd"), "etcpasswd");
  EXPECT_EQ(files::SanitizeFileName("///", "shot"), "shot");
}
