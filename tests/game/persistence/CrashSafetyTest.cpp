// Crash safety of saving: a child process paints a model and saves over and over (progress,
// thumbnail, a stored setting) while the parent kills it with SIGKILL at random moments. After
// every kill each file is whole, holds a state the child finished writing (or the one it was
// writing), never an older one, and a fresh start restores exactly that and clears the leftovers.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/image/Image.h"
#include "engine/io/Files.h"
#include "game/persistence/SaveStatus.h"
#include "support/PaintingHarness.h"

namespace {

using tessera::ColoredObjectIndex;
using tessera::DataController;
using tessera::JsonData;

class CrashSafetyTest : public testing_support::PaintingHarness {
 protected:
  static constexpr const char* MODEL = "crash";
  static constexpr const char* COUNTER_KEY = "test.savedCycles";
  static constexpr int CUBES = 120;  // group 0; a second group keeps the model from completing

  enum MessageType : int32_t { RESTORED = 1, SAVED = 2 };
  struct Message {
    int32_t type;
    int32_t value;
  };

  static void Send(int fd, MessageType type, int value) {
    const Message m{type, value};
    while (::write(fd, &m, sizeof m) < 0 && errno == EINTR) {
    }
  }

  // The child: a fresh game over the shared data folder. It reports what it restored, then
  // paints one cube per cycle and saves everything, reporting each finished cycle. It never
  // returns into the test runner (and never runs destructors that would remove the folders).
  [[noreturn]] void RunChild(int fd) {
    testing_support::PaintingSceneOptions options;
    options.models = {{MODEL, tessera::ModelAsset{}}};  // the parent wrote the asset
    Build(options);
    if (!Open(0)) ::_exit(3);
    int painted = static_cast<int>(player->coloredObject.size());
    Send(fd, RESTORED, painted);
    auto& status = engine->Get<tessera::SaveStatus>();
    for (;;) {
      if (painted < CUBES) {
        HoldAndDrag({NthCube(painted)});
        if (static_cast<int>(player->coloredObject.size()) != painted + 1) ::_exit(4);
        ++painted;
      }
      player->SaveGame();
      settings().SetInt(COUNTER_KEY, painted);
      if (!settings().Flush() || status.Failing()) ::_exit(5);
      Send(fd, SAVED, painted);
    }
  }

  static tessera::CubeController* NthCube(int n) {
    for (const auto& child : Root()->GetChild(0)->Children())
      if (auto* cube = child->GetComponent<tessera::CubeController>())
        if (n-- == 0) return cube;
    return nullptr;
  }

  struct OnDisk {
    std::vector<ColoredObjectIndex> painted;  // empty when there is no save yet
    std::optional<int> counter;
  };

  // Reads what a start would find, failing the test on any damaged file.
  OnDisk Inspect(bool expectFiles) {
    OnDisk found;
    const std::string save = DataController::GetSaveDataFilePath(1, 1);
    if (engine::files::Exists(save)) {
      auto text = engine::files::ReadText(save);
      EXPECT_TRUE(text);
      auto record = JsonData::FromJson(text ? *text : "", save);
      EXPECT_TRUE(record) << record.ErrorMessage();
      if (record && record->listColoredObjectIndex) {
        found.painted = *record->listColoredObjectIndex;
        // Both halves of the record come from the same moment.
        std::vector<int> cubes;
        for (const auto& e : found.painted) {
          EXPECT_EQ(e.parentSiblingIndex, 0);
          cubes.push_back(e.currentSiblingIndex);
        }
        EXPECT_TRUE(record->listColorObject && !record->listColorObject->empty());
        if (record->listColorObject && !record->listColorObject->empty()) {
          EXPECT_EQ((*record->listColorObject)[0].listColored, cubes);
        }
      }
    } else {
      EXPECT_FALSE(expectFiles) << "the save file is missing";
    }

    const std::string thumbnail = tessera::PlayerController::ThumbnailPath(0, 0);
    if (engine::files::Exists(thumbnail)) {
      auto png = engine::files::ReadBytes(thumbnail);
      auto image =
          engine::DecodePng(png ? std::span<const uint8_t>(*png) : std::span<const uint8_t>());
      EXPECT_TRUE(image) << thumbnail << ": " << image.ErrorMessage();
      if (image) {
        EXPECT_EQ(image->Width(), 32);
      }
    } else {
      EXPECT_FALSE(expectFiles) << "the thumbnail is missing";
    }

    const std::string settingsFile = engine::files::Join(dataDir.Path(), "settings.json");
    if (auto text = engine::files::ReadText(settingsFile)) {
      const auto json = nlohmann::json::parse(*text, nullptr, false);
      EXPECT_TRUE(json.is_object()) << "settings.json is damaged";
      if (json.is_object() && json.contains(COUNTER_KEY))
        found.counter = json[COUNTER_KEY].get<int>();
    } else {
      EXPECT_FALSE(expectFiles) << "settings.json is missing";
    }
    return found;
  }

  static int LeftoverTemps(const std::string& data) {
    int n = 0;
    for (const std::string& folder :
         {data, data + "/Resources/Data", data + "/Resources/screenshots"})
      for (const auto& name : engine::files::List(folder)) n += engine::files::IsTempFileName(name);
    return n;
  }
};

TEST_F(CrashSafetyTest, KilledWhileSavingLeavesWholeFilesAndTheNextStartRestoresTheLastSave) {
  WriteAsset(MODEL, Grid({CUBES, 2}));
  std::mt19937 rng(17);
  // Kills land anywhere in the first few save cycles; a slow disk widens the window so that
  // saves still finish between kills.
  int killWindowMicros = 25000;
  const auto budget = std::chrono::steady_clock::now() + std::chrono::seconds(3);

  std::vector<ColoredObjectIndex> lastOnDisk;  // what the previous round left
  int lastCounter = 0;
  int rounds = 0;
  int tempsSeen = 0;
  int maxPainted = 0;
  for (; rounds < 80 && (rounds < 8 || std::chrono::steady_clock::now() < budget); ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      RunChild(fds[1]);
    }
    ::close(fds[1]);

    // Wait for the restore, then let it save for a random while.
    Message first{};
    pollfd p{fds[0], POLLIN, 0};
    const bool ready =
        ::poll(&p, 1, 10000) == 1 && ::read(fds[0], &first, sizeof first) == sizeof first;
    if (ready)
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution<int>(0, killWindowMicros)(rng)));
    ::kill(pid, SIGKILL);
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    ASSERT_TRUE(ready && first.type == RESTORED) << "the child did not start; status " << wstatus;
    ASSERT_TRUE(WIFSIGNALED(wstatus))
        << "the child stopped by itself with " << WEXITSTATUS(wstatus);

    // Saves the child finished before the kill; its start stands for one of the progress file.
    std::optional<int> lastSaved;
    for (Message m{}; ::read(fds[0], &m, sizeof m) == sizeof m;)
      if (m.type == SAVED) lastSaved = m.value;
    ::close(fds[0]);
    const int progressFloor = lastSaved.value_or(first.value);
    if (!lastSaved) killWindowMicros = std::min(2 * killWindowMicros, 1000000);

    // The start restored exactly what the previous round left on disk.
    EXPECT_EQ(first.value, static_cast<int>(lastOnDisk.size()));
    tempsSeen += LeftoverTemps(dataDir.Path());
    const OnDisk disk = Inspect(progressFloor > 0);
    const int onDisk = static_cast<int>(disk.painted.size());
    // The last finished cycle, or the one being written when the kill came; never older.
    EXPECT_GE(onDisk, progressFloor);
    EXPECT_LE(onDisk, std::min(progressFloor + 1, CUBES));
    EXPECT_TRUE(onDisk >= static_cast<int>(lastOnDisk.size()) &&
                std::equal(lastOnDisk.begin(), lastOnDisk.end(), disk.painted.begin()))
        << "the saved painting order only grows";
    // The setting goes last in a cycle: at most the progress, at least the last finished cycle.
    const int counter = disk.counter.value_or(0);
    EXPECT_GE(counter, std::max(lastSaved.value_or(0), lastCounter));
    EXPECT_LE(counter, onDisk);
    lastCounter = counter;
    lastOnDisk = disk.painted;
    maxPainted = std::max(maxPainted, lastSaved.value_or(0));
    if (HasFailure()) break;
  }
  RecordProperty("rounds", rounds);
  RecordProperty("leftoverTempFiles", tempsSeen);
  RecordProperty("cubesPainted", maxPainted);
  EXPECT_GT(maxPainted, 0) << "no save finished in any round: the kill window is too short";

  // A fresh game in this process: the same restore, and no leftovers of interrupted writes.
  Build({{{MODEL, tessera::ModelAsset{}}}});
  ASSERT_TRUE(Open(0));
  EXPECT_EQ(tessera::Model::currentData->listColoredObjectIndex.value_or(
                std::vector<ColoredObjectIndex>{}),
            lastOnDisk);
  EXPECT_EQ(static_cast<int>(player->coloredObject.size()), static_cast<int>(lastOnDisk.size()));
  EXPECT_EQ(LeftoverTemps(dataDir.Path()), 0);
  EXPECT_EQ(player->modelColoreds, (std::vector<tessera::ModelColored>{{0, 0}}));
  const engine::ui::Sprite thumbnail = player->GetModelSpriteByIndex(0, 0, nullptr);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail.GetTexture()->Width(), 32) << "the gallery shows the saved thumbnail";
}

}  // namespace
