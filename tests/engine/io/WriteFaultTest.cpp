// Atomic writes and stored settings on a full disk and in a read-only folder: the error names
// the file and the OS error, the old file stays whole, and settings log one line per streak.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "support/EngineFixture.h"
#include "support/WriteFaults.h"

using namespace engine;
using testing_support::ScopedWriteFault;
using testing_support::WriteFault;

namespace {

// Runs the same write and settings cases once under each simulated disk fault, and ends with the
// clean-up of files that an interrupted write leaves behind. Each faulted case saves good content
// first, fails while a fault object is alive, checks that the old content is still readable, and
// then writes again once the object's block has ended. The error lines add up in the fixture's
// log, which is how the settings case tells one streak of failures from the next.
class WriteFaultTest : public testing_support::EngineFixture,
                       public ::testing::WithParamInterface<WriteFault> {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so a system that cannot produce the
    // fault does not count as a failure.
    if (const std::string why = ScopedWriteFault::WhyUnavailable(GetParam()); !why.empty())
      GTEST_SKIP() << why;
  }
  // The fault lasts as long as the returned object, so callers keep it in a named variable and end
  // it with a block.
  ScopedWriteFault Fault() { return ScopedWriteFault(GetParam(), {dataDir.Path()}); }

  int ErrorLines(const std::string& text) const {
    int n = 0;
    // Each comparison adds 0 or 1; a line counts only when it is an error and also holds the text.
    for (const auto& e : logs.Entries())
      n += e.level == LogLevel::Error && e.text.find(text) != std::string::npos;
    return n;
  }
};

TEST_P(WriteFaultTest, FailedWriteNamesTheFileAndTheOsErrorAndKeepsTheOldFile) {
  const std::string path = dataDir.File("save.json");
  ASSERT_TRUE(files::WriteText(path, "old and whole"));
  {
    auto fault = Fault();
    ASSERT_TRUE(fault.FoldersRefuseWrites() || GetParam() == WriteFault::DiskFull);
    auto written = files::WriteText(path, std::string(4096, 'n'));
    ASSERT_FALSE(written);
    EXPECT_NE(written.ErrorMessage().find("'" + path + "'"), std::string::npos)
        << written.ErrorMessage();
    EXPECT_NE(written.ErrorMessage().find(fault.OsError()), std::string::npos)
        << written.ErrorMessage();
    EXPECT_EQ(*files::ReadText(path), "old and whole");
  }
  // Listed after the fault has ended: a temporary file left by the failed write would show up as a
  // second name.
  EXPECT_EQ(files::List(dataDir.Path()), std::vector<std::string>{"save.json"})
      << "no temporary file is left";
  ASSERT_TRUE(files::WriteText(path, "new"));
  EXPECT_EQ(*files::ReadText(path), "new");
}

TEST_P(WriteFaultTest, SettingsKeepTheirChangesLogOncePerStreakAndRecover) {
  settings().SetInt("COINS", 100);
  ASSERT_TRUE(settings().Flush());
  settings().SetInt("COINS", 250);
  {
    auto fault = Fault();
    // Three failures in a row make one streak, which gives one error line here and the "3 failed
    // attempts" of the later message.
    for (int attempt = 0; attempt < 3; ++attempt) EXPECT_FALSE(settings().Flush()) << attempt;
    EXPECT_TRUE(settings().WriteFailing());
    EXPECT_TRUE(settings().Dirty());
    EXPECT_EQ(ErrorLines("Settings not saved"), 1);
    // Matches the closing quote after the path and the OS error right behind it, so both have to
    // stand in the same line.
    EXPECT_EQ(ErrorLines(settings().FilePath() + "': " + fault.OsError()), 1);
    // Reads the file past the first store, which still holds the unsaved 250 in memory.
    Settings onDisk(dataDir.Path());
    EXPECT_EQ(onDisk.GetInt("COINS"), 100);
  }
  ASSERT_TRUE(settings().Flush());
  EXPECT_FALSE(settings().WriteFailing());
  EXPECT_TRUE(logs.Contains(LogLevel::Info, "saved again after 3 failed attempts"));
  Settings onDisk(dataDir.Path());
  EXPECT_EQ(onDisk.GetInt("COINS"), 250);

  // A new streak is reported again.
  settings().SetInt("COINS", 300);
  auto fault = Fault();
  EXPECT_FALSE(settings().Flush());
  // The log was not cleared, so the line of the first streak counts too: 1 + 1 = 2.
  EXPECT_EQ(ErrorLines("Settings not saved"), 2);
}

std::string FaultCaseName(const ::testing::TestParamInfo<WriteFault>& fault) {
  return testing_support::FaultName(fault.param);
}
// Two cases with two faults each give four tests, named after their fault by FaultCaseName.
INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest,
                         ::testing::Values(WriteFault::DiskFull, WriteFault::ReadOnlyFolder),
                         FaultCaseName);

TEST(TempFilesTest, LeftoversOfAnInterruptedWriteAreRecognisedAndRemovedAlone) {
  testing_support::TempDir dir;
  const std::string path = dir.File("savedata1PACK1.json");
  ASSERT_TRUE(files::WriteText(path, "{}"));
  // Stops the write after 3 bytes and leaves its partial file behind, as a crash would.
  files::SetWriteFaultAfterBytes(3);
  ASSERT_FALSE(files::WriteText(path, "{\"modelIndex\": 1}"));
  // A player's own files that merely end in ".tmp" and digits are not the game's to remove.
  for (const char* keep : {"notes.tmp", "a.tmpl", ".tmp12", "b.tmp12x", "holiday.png.tmp123",
                           "savedata2PACK1.json.tmp4521", ".tessera-partial-12"})
    ASSERT_TRUE(files::WriteText(dir.File(keep), "x"));
  const auto before = files::List(dir.Path());
  int temps = 0;
  for (const auto& name : before) temps += files::IsTempFileName(name);
  EXPECT_EQ(temps, 1) << "only the interrupted write's file";
  // Made after the names were counted, as IsTempFileName is given a name alone and cannot tell a
  // folder from a file.
  std::filesystem::create_directories(dir.File("folder.json.tessera-partial-7"));  // only files go

  EXPECT_EQ(files::RemoveTempFiles(dir.Path()), 1);
  // The lists are compared in order, so this also relies on List returning sorted names.
  EXPECT_EQ(files::List(dir.Path()),
            (std::vector<std::string>{".tessera-partial-12", ".tmp12", "a.tmpl", "b.tmp12x",
                                      "folder.json.tessera-partial-7", "holiday.png.tmp123", "notes.tmp",
                                      "savedata1PACK1.json", "savedata2PACK1.json.tmp4521"}));
  EXPECT_EQ(*files::ReadText(path), "{}");
  // A folder that does not exist is no error, just nothing to remove.
  EXPECT_EQ(files::RemoveTempFiles(dir.File("missing")), 0);
}

}  // namespace
