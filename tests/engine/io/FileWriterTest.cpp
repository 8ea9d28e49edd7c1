// The file writer's worker: the latest queued content of a path wins, a write on the caller's
// thread never lands under (or before) one the worker has started, and nothing queued is lost
// when the writer goes. Also run by the sanitiser stage, which is the point of the stress case.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/FileWriter.h"
#include "engine/io/Files.h"
#include "support/TempDir.h"

namespace {

using engine::FileWriter;

std::string Read(const std::string& path) {
  auto text = engine::files::ReadText(path);
  return text ? *text : "<unreadable>";
}

// Holds the worker inside a write until opened.
class Gate {
 public:
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void Pass() {
    entered_ = true;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitUntilEntered() const {
    while (!entered_) std::this_thread::yield();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
};

TEST(FileWriterTest, LatestQueuedContentOfAPathWinsAndEveryWriteThatRanIsReported) {
  testing_support::TempDir dir;
  const std::string save = dir.File("save.json");
  const std::string other = dir.File("other.json");
  FileWriter writer;
  Gate gate;
  const uint64_t first = writer.Queue(save, [&gate] {
    gate.Pass();
    return std::string("first");
  });
  gate.WaitUntilEntered();
  (void)writer.Queue(save, [] { return std::string("second"); });  // replaced before it starts
  (void)writer.Queue(other, [] { return std::string("other"); });
  const uint64_t last = writer.Queue(save, [] { return std::string("third"); });
  EXPECT_FALSE(writer.Idle());
  gate.Open();
  writer.Wait();
  EXPECT_TRUE(writer.Idle());
  EXPECT_EQ(Read(save), "third");
  EXPECT_EQ(Read(other), "other");
  std::vector<uint64_t> tickets;
  for (const auto& done : writer.TakeFinished()) {
    EXPECT_TRUE(done.result) << done.result.ErrorMessage();
    if (done.path == save) tickets.push_back(done.ticket);
  }
  EXPECT_EQ(tickets, (std::vector<uint64_t>{first, last}));
  EXPECT_TRUE(writer.TakeFinished().empty());
}

TEST(FileWriterTest, WriteNowWaitsForTheWorkersWriteOfThePathAndDropsWhatIsQueued) {
  testing_support::TempDir dir;
  const std::string save = dir.File("save.json");
  FileWriter writer;
  Gate gate;
  (void)writer.Queue(save, [&gate] {
    gate.Pass();
    return std::string("older, being written");
  });
  gate.WaitUntilEntered();
  (void)writer.Queue(save, [] { return std::string("older, queued"); });
  auto now = std::async(std::launch::async, [&] { return writer.WriteNow(save, "newest"); });
  EXPECT_EQ(now.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "wrote while the worker was writing the same file";
  gate.Open();
  EXPECT_TRUE(now.get());
  writer.Wait();
  EXPECT_EQ(Read(save), "newest");
}

TEST(FileWriterTest, AFailedWriteIsReportedWithTheFileAndAGoingWriterFinishesWhatWasQueued) {
  testing_support::TempDir dir;
  const std::string blocked = dir.File("folder");
  ASSERT_TRUE(engine::files::CreateDirectories(blocked + "/inside"));  // a folder where the file goes
  const std::string save = dir.File("save.json");
  std::vector<FileWriter::Finished> finished;
  {
    FileWriter writer;
    (void)writer.Queue(blocked, [] { return std::string("x"); });
    writer.Wait();
    finished = writer.TakeFinished();
    for (int i = 0; i < 20; ++i)
      (void)writer.Queue(dir.File("n" + std::to_string(i)), [i] { return std::to_string(i); });
    (void)writer.Queue(save, [] { return std::string("last"); });
  }
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_FALSE(finished[0].result);
  EXPECT_NE(finished[0].result.ErrorMessage().find(blocked), std::string::npos) << finished[0].result.ErrorMessage();
  EXPECT_EQ(Read(save), "last");
  EXPECT_EQ(Read(dir.File("n19")), "19");
}

// Queued and immediate writes of a few files from one thread while another keeps queueing its
// own: each file ends with the last content given for it, and no write is torn.
TEST(FileWriterTest, ManyWritesFromTwoThreadsEndWithTheLastContentOfEachFile) {
  testing_support::TempDir dir;
  const std::vector<std::string> paths = {dir.File("a"), dir.File("b"), dir.File("c")};
  const std::string theirs = dir.File("theirs");
  FileWriter writer;
  std::thread other([&] {
    for (int i = 0; i < 200; ++i) (void)writer.Queue(theirs, [i] { return "theirs " + std::to_string(i); });
  });
  std::vector<std::string> last(paths.size());
  for (int i = 0; i < 300; ++i) {
    const size_t p = static_cast<size_t>(i) % paths.size();
    last[p] = std::string(static_cast<size_t>(1000 + i), static_cast<char>('a' + i % 26));
    if (i % 7 == 0) {
      EXPECT_TRUE(writer.WriteNow(paths[p], last[p]));
    } else {
      const std::string text = last[p];
      (void)writer.Queue(paths[p], [text] { return text; });
    }
    if (i % 10 == 0) (void)writer.TakeFinished();
  }
  other.join();
  writer.Wait();
  for (size_t p = 0; p < paths.size(); ++p) EXPECT_EQ(Read(paths[p]), last[p]) << paths[p];
  EXPECT_EQ(Read(theirs), "theirs 199");
  for (const auto& done : writer.TakeFinished()) EXPECT_TRUE(done.result) << done.result.ErrorMessage();
}

}  // namespace
