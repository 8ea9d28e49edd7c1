// Files that are there but are not what they should be: a folder or a FIFO in a file's place, a
// failing disk, a file far larger than its kind allows. Reads never block nor allocate without
// bound, what could not be read is never written over, and damaged files kept aside keep every
// copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "engine/io/Files.h"
#include "engine/io/Settings.h"
#include "support/EngineFixture.h"
#include "support/ReadFaults.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::UnreadableKind;

namespace {

// Puts folders, FIFOs, links, oversized files and failing reads where ordinary files are expected,
// and checks what the file functions and a Settings store make of them. The first cases call the
// file functions directly; the later ones put a file in place and then build a new Settings on the
// folder, because the outcome they check is that of its read. A hold on a path outlives the call
// that set it and binds other threads too, so it has to be released before the same path can be
// written again. CountStartingWith shows whether copies were left beside a file.
int CountStartingWith(const std::string& folder, const std::string& prefix) {
  int n = 0;
  for (const auto& name : files::List(folder)) n += name.rfind(prefix, 0) == 0;
  return n;
}

TEST(UnusualFilesTest, ReadsRefuseWhatIsNotARegularFileOfTheRightSizeWithoutBlocking) {
  testing_support::TempDir dir;
  struct Case {
    const char* name;
    UnreadableKind kind;
    files::ReadFault fault;
  } cases[] = {{"folder", UnreadableKind::Folder, files::ReadFault::NotAFile},
               {"fifo", UnreadableKind::Fifo, files::ReadFault::NotAFile},
               {"failing disk", UnreadableKind::IoError, files::ReadFault::Unreadable}};
  for (const Case& c : cases) {
    const std::string path = dir.File(std::string("f-") + c.name);
    // Stands in the file's place for this round only; each kind has its own path, so one round
    // cannot disturb the next.
    testing_support::ScopedUnreadable unreadable(path, c.kind);
    files::ReadFault fault = files::ReadFault::None;
    auto text = files::ReadText(path, 1024, &fault);  // a FIFO with no writer would block here
    EXPECT_FALSE(text) << c.name;
    EXPECT_EQ(fault, c.fault) << c.name;
    if (!text) {
      // The message has to carry the full path, since the fault alone does not say which file was
      // refused.
      EXPECT_NE(text.ErrorMessage().find(path), std::string::npos) << c.name << ": " << text.ErrorMessage();
    }
  }
  files::ReadFault fault = files::ReadFault::None;
  EXPECT_FALSE(files::ReadBytes(dir.File("none"), 10, &fault));
  // Absence has a fault of its own, so a caller can tell a file that was never written from one
  // that is there but cannot be read.
  EXPECT_EQ(fault, files::ReadFault::Missing);

  ASSERT_TRUE(files::WriteText(dir.File("ten"), "0123456789"));
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused as TooLarge with 9.
  EXPECT_EQ(*files::ReadText(dir.File("ten"), 10, &fault), "0123456789");
  // fault still holds Missing from the read before, so a successful read has to set it back to
  // None.
  EXPECT_EQ(fault, files::ReadFault::None);
  EXPECT_FALSE(files::ReadText(dir.File("ten"), 9, &fault));
  EXPECT_EQ(fault, files::ReadFault::TooLarge);
  EXPECT_EQ(files::ReadHead(dir.File("ten"), 4)->size(), 4u) << "a head of a file larger than it is fine";
}

TEST(UnusualFilesTest, AHeldFileIsNeverReplacedFromAnyThreadUntilReleased) {
  testing_support::TempDir dir;
  const std::string path = dir.File("save.json");
  ASSERT_TRUE(files::WriteText(path, "precious"));
  files::Hold(path, "test");
  EXPECT_TRUE(files::IsHeld(dir.Path() + "//./save.json")) << "one file, however it is spelt";
  // Spelt differently from the path given to Hold, so the refusal cannot depend on comparing the
  // raw strings.
  auto written = files::WriteText(dir.Path() + "//save.json", "fresh");
  ASSERT_FALSE(written);
  // A refusal because of a hold can be told from a disk error by its message alone.
  EXPECT_TRUE(files::IsHeldRefusal(written.ErrorMessage())) << written.ErrorMessage();
  Result<void> fromThread;
  // The hold has to bind threads other than the one that set it. The join ends the write to
  // fromThread before it is read below.
  std::thread([&] { fromThread = files::WriteText(path, "from a writer thread"); }).join();
  EXPECT_FALSE(fromThread);
  EXPECT_EQ(*files::ReadText(path), "precious");
  EXPECT_TRUE(files::List(dir.Path()) == std::vector<std::string>{"save.json"}) << "no temporary file left";
  files::Release(path);
  EXPECT_TRUE(files::WriteText(path, "fresh"));
  EXPECT_EQ(*files::ReadText(path), "fresh");
}

TEST(UnusualFilesTest, CopiesKeptAsideNeverOverwriteEachOther) {
  testing_support::TempDir dir;
  const std::string path = dir.File("save.json");
  // A set drops equal names, so three entries at the end prove three different files.
  std::set<std::string> asides;
  for (const char* content : {"first", "second", "third"}) {
    ASSERT_TRUE(files::WriteText(path, content));
    auto aside = files::KeepAside(path, "damaged");
    ASSERT_TRUE(aside) << aside.ErrorMessage();
    // KeepAside moves the file away, which leaves the path free for the next round's write.
    EXPECT_FALSE(files::Exists(path));
    EXPECT_EQ(*files::ReadText(*aside), content);
    asides.insert(*aside);
  }
  EXPECT_EQ(asides.size(), 3u) << "within one second too";
  ASSERT_TRUE(files::WriteText(path, "kept in place"));
  // Unlike KeepAside, CopyAside leaves the original where it is, so both files must read the same
  // afterwards.
  auto copy = files::CopyAside(path, "damaged");
  ASSERT_TRUE(copy) << copy.ErrorMessage();
  EXPECT_EQ(asides.count(*copy), 0u);
  EXPECT_EQ(*files::ReadText(path), "kept in place");
  EXPECT_EQ(*files::ReadText(*copy), "kept in place");
}

TEST(UnusualFilesTest, DeleteRemovesFilesAndLinksButNotWhatStandsInAFilesPlace) {
  testing_support::TempDir dir;
  ASSERT_TRUE(files::WriteText(dir.File("file"), "x"));
  std::filesystem::create_directories(dir.File("folder/inside"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  // The link points at a folder, which Delete refuses. Following the link would therefore refuse
  // it too, or reach the folder's content.
  std::filesystem::create_symlink(dir.File("folder"), dir.File("link"));
  for (const char* refused : {"folder", "fifo"}) {
    EXPECT_FALSE(files::CanDelete(dir.File(refused))) << refused;
    EXPECT_FALSE(files::Delete(dir.File(refused))) << refused;
    // symlink_status looks at the entry itself, so this shows that the refused delete left it in
    // place.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(dir.File(refused)))) << refused;
  }
  // A missing file counts as deleted: the caller wants it gone, and it is.
  for (const char* gone : {"file", "link", "missing"}) {
    EXPECT_TRUE(files::CanDelete(dir.File(gone))) << gone;
    EXPECT_TRUE(files::Delete(dir.File(gone))) << gone;
  }
  EXPECT_TRUE(files::IsDirectory(dir.File("folder/inside"))) << "a link goes, not what it points at";
}

TEST(UnusualFilesTest, TheContentCheckFollowsSymbolicLinks) {
  testing_support::TempDir root;
  testing_support::TempDir outside;
  ASSERT_TRUE(files::WriteText(outside.File("secret.png"), "x"));
  ASSERT_TRUE(files::WriteText(root.File("inside.png"), "x"));
  std::filesystem::create_directories(root.File("pictures"));
  std::filesystem::create_symlink(outside.Path(), root.File("pictures/escape"));
  std::filesystem::create_symlink(outside.File("secret.png"), root.File("pictures/secret.png"));
  std::filesystem::create_symlink(root.File("inside.png"), root.File("pictures/fine.png"));
  // As plain text this path lies under the root; only resolving the "escape" link shows that it
  // ends in the other folder.
  EXPECT_FALSE(files::IsInside(root.Path(), root.File("pictures/escape/secret.png")));
  // A relative path is taken from the root, and here the last part is itself the link that leads
  // out.
  EXPECT_FALSE(files::IsInside(root.Path(), "pictures/secret.png"));
  EXPECT_TRUE(files::IsInside(root.Path(), "pictures/fine.png")) << "a link that stays inside is fine";
  // A path that does not exist yet still gets an answer, so it can be checked before a file is
  // written there.
  EXPECT_TRUE(files::IsInside(root.Path(), "pictures/not-there-yet.png"));
}

class UnusualSettingsTest : public testing_support::EngineFixture {
 protected:
  std::string File() { return dataDir.File("settings.json"); }
};

TEST_F(UnusualSettingsTest, AnUnreadableSettingsFileIsLeftAsItIsAndNotSavedOver) {
  for (UnreadableKind kind : {UnreadableKind::Folder, UnreadableKind::Fifo, UnreadableKind::IoError}) {
    SCOPED_TRACE(testing_support::KindName(kind));
    // A hold left from the round before would make the WriteText below fail.
    files::ReleaseAll();  // a new run
    // Clears away the folder or FIFO of the round before; remove_all does not mind when nothing is
    // there.
    std::filesystem::remove_all(File());
    if (kind == UnreadableKind::IoError) {
      // The failing disk needs a real file with a value in it, so that the end of the round can
      // show the value was not lost.
      ASSERT_TRUE(files::WriteText(File(), R"({"ORBEN_COINS": 500})"));
    }
    testing_support::ScopedUnreadable unreadable(File(), kind);
    logs.Clear();
    Settings store(dataDir.Path());
    // The default comes back although 500 may be on disk: the store has to work without the file's
    // values.
    EXPECT_EQ(store.GetInt("ORBEN_COINS", 0), 0);
    EXPECT_EQ(store.Outcome(), Settings::ReadOutcome::Held);
    EXPECT_EQ(store.ReadProblems(), 1);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, File()));
    // Saving this 20 would replace the 500 the store could not read, so the flush has to fail.
    store.SetInt("ORBEN_COINS", 20);
    EXPECT_FALSE(store.Flush());
    EXPECT_FALSE(store.WriteFailing()) << "not a full disk: the player heard of it when it was read";
    // Ends the simulated read error, without which the read back of the file would fail as well.
    unreadable.Clear();
    if (kind == UnreadableKind::IoError) {
      EXPECT_EQ(*files::ReadText(File()), R"({"ORBEN_COINS": 500})");
    } else {
      EXPECT_FALSE(files::ReadText(File())) << "still the folder or FIFO it was";
    }
    // The dot at the end of the prefix leaves out settings.json itself and counts only names
    // derived from it.
    EXPECT_EQ(CountStartingWith(dataDir.Path(), "settings.json."), 0) << "nothing moved";
  }
}

TEST_F(UnusualSettingsTest, DamagedSettingsAreKeptAsideEachUnderItsOwnName) {
  struct Case {
    const char* name;
    const char* content;
    // KeptAside goes with a file of which nothing can be used, CopyKeptAside with one whose other
    // values still load.
    Settings::ReadOutcome outcome;
    int coins;  // what is read back
  } cases[] = {
      {"not json", "{\"ORBEN_COINS\": 5", Settings::ReadOutcome::KeptAside, -1},
      {"not an object", "[5]", Settings::ReadOutcome::KeptAside, -1},
      {"wider than 32 bits", R"({"ORBEN_COINS": 4294967346, "ORBEN_BOMBS": 3})", Settings::ReadOutcome::CopyKeptAside, -1},
      {"unsupported value", R"({"ORBEN_COINS": 70, "ORBEN_BOMBS": 2.5})", Settings::ReadOutcome::CopyKeptAside, 70},
  };
  // Runs on across the rounds, as they share a folder: the copies number 1, 2, 3 and then 4.
  int kept = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(files::WriteText(File(), c.content));
    logs.Clear();
    Settings store(dataDir.Path());
    // 4294967346 is 2^32 + 50, so cutting it to 32 bits would give a believable 50; the default -1
    // shows that it was refused.
    EXPECT_EQ(store.GetInt("ORBEN_COINS", -1), c.coins);
    EXPECT_EQ(store.Outcome(), c.outcome);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, File()));
    EXPECT_EQ(CountStartingWith(dataDir.Path(), "settings.json.damaged-"), ++kept) << "every copy stays";
    if (c.outcome == Settings::ReadOutcome::CopyKeptAside) {
      // Where the coins are the bad value, the 3 bombs still load; where the coins load as 70, the
      // 2.5 bombs are the bad value and give the default.
      EXPECT_EQ(store.GetInt("ORBEN_BOMBS", -1), c.coins == -1 ? 3 : -1) << "the sound values stay";
    }
  }
}

}  // namespace
