// The desktop's file chooser program: found on PATH (never from a relative entry), given a fixed
// argument list, and answered through its output without the frame loop waiting for it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Files.h"
#include "platform/sdl/DesktopFileChooser.h"
#include "platform/sdl/SdlPlatformServices.h"
#include "support/TempDir.h"

namespace {

using platform::sdl::DesktopFileChooser;
using Outcome = engine::FileChoice::Outcome;

// A stand-in chooser: a shell script that answers as it is told.
std::string WriteProgram(const testing_support::TempDir& dir, const std::string& name,
                         const std::string& body) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(engine::files::WriteText(path, "#!/bin/sh\n" + body + "\n").Ok());
  chmod(path.c_str(), 0755);
  return path;
}

// Polls as the frame loop would, a frame at a time, until the answer comes.
engine::FileChoice Answer(DesktopFileChooser& chooser, const std::vector<std::string>& args,
                          int* framesWithoutAnswer = nullptr) {
  engine::FileChoice got{Outcome::Unavailable, "<none>"};
  bool answered = false;
  EXPECT_TRUE(chooser.Start(args, [&](const engine::FileChoice& c) {
    got = c;
    answered = true;
  }));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int frames = 0;
  while (!answered && std::chrono::steady_clock::now() < until) {
    chooser.Poll();
    if (!answered) ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(answered);
  EXPECT_FALSE(chooser.Running());
  if (framesWithoutAnswer) *framesWithoutAnswer = frames;
  return got;
}

TEST(DesktopFileChooserTest, CommandLinesOfferTheKindsInBothCasesWithoutAShell) {
  const std::vector<std::string> kinds{"obj", "vox"};
  const auto zenity =
      DesktopFileChooser::CommandLine({DesktopFileChooser::Kind::Zenity, "/usr/bin/zenity"},
                                      "Paint; $(rm -rf ~)", kinds, "/home/p");
  EXPECT_EQ(zenity, (std::vector<std::string>{"/usr/bin/zenity", "--file-selection",
                                              "--title=Paint; $(rm -rf ~)", "--filename=/home/p/",
                                              "--file-filter=OBJ, VOX | *.obj *.OBJ *.vox *.VOX",
                                              "--file-filter=* | *"}));
  const auto kdialog = DesktopFileChooser::CommandLine(
      {DesktopFileChooser::Kind::Kdialog, "/usr/bin/kdialog"}, "Paint", kinds, "");
  EXPECT_EQ(kdialog,
            (std::vector<std::string>{"/usr/bin/kdialog", "--title", "Paint", "--getopenfilename",
                                      "/", "*.obj *.OBJ *.vox *.VOX|OBJ, VOX\n*|*"}));
}

TEST(DesktopFileChooserTest, AnswersAreReadFromTheOutputAndTheStatus) {
  const struct {
    std::string output;
    int status;
    Outcome outcome;
    std::string path;
  } cases[] = {
      {"/home/p/my cat.obj\n", 0, Outcome::Chosen, "/home/p/my cat.obj"},
      {"/home/p/ends in space .vox\r\n", 0, Outcome::Chosen, "/home/p/ends in space .vox"},
      {"", 1, Outcome::Cancelled, ""},
      {"/home/p/a.obj\n", 1, Outcome::Cancelled, ""},
      {"", 0, Outcome::Cancelled, ""},
      {"", 255, Outcome::Unavailable, ""},  // no display, a broken toolkit
      {"", -1, Outcome::Unavailable, ""},   // killed
      {"relative/a.obj\n", 0, Outcome::Unavailable, ""},
      {"/a.obj\n/b.obj\n", 0, Outcome::Unavailable, ""},
  };
  for (const auto& c : cases) {
    const engine::FileChoice got = DesktopFileChooser::ParseAnswer(c.output, c.status);
    EXPECT_EQ(got.outcome, c.outcome) << c.output << " status " << c.status;
    EXPECT_EQ(got.path, c.path) << c.output;
  }
}

TEST(DesktopFileChooserTest, IsFoundOnPathButNeverInTheCurrentFolder) {
  testing_support::TempDir gnome, kde, empty;
  const std::string zenity = WriteProgram(gnome, "zenity", "exit 0");
  WriteProgram(gnome, "kdialog", "exit 0");
  const std::string kdialog = WriteProgram(kde, "kdialog", "exit 0");

  auto found = DesktopFileChooser::Find(empty.Path() + ":" + gnome.Path(), false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, zenity);
  EXPECT_EQ(found->kind, DesktopFileChooser::Kind::Zenity);
  found = DesktopFileChooser::Find(gnome.Path() + "/:" + kde.Path(), true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->kind, DesktopFileChooser::Kind::Kdialog);
  EXPECT_EQ(found->path, gnome.Path() + "/kdialog");
  EXPECT_FALSE(DesktopFileChooser::Find(empty.Path(), false));
  EXPECT_FALSE(DesktopFileChooser::Find("", false));
  // An empty entry or "." means the current folder to a shell: a file there is not run.
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::current_path(gnome.Path());
  EXPECT_FALSE(DesktopFileChooser::Find(":.:relative", false));
  std::filesystem::current_path(here);
}

TEST(DesktopFileChooserTest, TheChosenPathComesBackWhileFramesGoOn) {
  testing_support::TempDir dir;
  const std::string file = dir.File("my model.obj");
  // Answers a little later, as a player does: the frames before that do not wait for it.
  const std::string program =
      WriteProgram(dir, "zenity", "sleep 0.3\nprintf '%s\\n' \"$FILE_TO_CHOOSE\"\nexit 0");
  setenv("FILE_TO_CHOOSE", file.c_str(), 1);
  DesktopFileChooser chooser;
  int frames = 0;
  const engine::FileChoice got = Answer(chooser, {program}, &frames);
  unsetenv("FILE_TO_CHOOSE");
  EXPECT_EQ(got.outcome, Outcome::Chosen);
  EXPECT_EQ(got.path, file);
  EXPECT_GT(frames, 3) << "Poll waited for the program";

  const std::string cancels = WriteProgram(dir, "cancels", "exit 1");
  EXPECT_EQ(Answer(chooser, {cancels}).outcome, Outcome::Cancelled);
  const std::string broken =
      WriteProgram(dir, "broken", "echo 'cannot open display' >&2\nexit 255");
  EXPECT_EQ(Answer(chooser, {broken}).outcome, Outcome::Unavailable);

  // One chooser at a time; a program that is not there does not start.
  const std::string slow = WriteProgram(dir, "slow", "exec sleep 30");
  bool called = false;
  {
    DesktopFileChooser open;
    ASSERT_TRUE(open.Start({slow}, [&](const engine::FileChoice&) { called = true; }));
    EXPECT_FALSE(open.Start({slow}, [](const engine::FileChoice&) {}));
    open.Poll();
    EXPECT_TRUE(open.Running());
  }  // ended with the game, without an answer
  EXPECT_FALSE(called);
  EXPECT_FALSE(
      chooser.Start({dir.File("missing")}, [&](const engine::FileChoice&) { called = true; }));
  EXPECT_FALSE(called);
}

// The desktop services find the chooser on PATH and answer through the frame's BeginFrame.
TEST(DesktopFileChooserTest, DesktopServicesOfferTheChooserOnlyWhereThereIsOne) {
  testing_support::TempDir dir;
  const std::string file = dir.File("tower.vox");
  WriteProgram(dir, "zenity",
               "for a in \"$@\"; do case \"$a\" in --file-filter=*vox*) ok=1;; esac; done\n"
               "[ -n \"$ok\" ] || exit 3\necho '" +
                   file + "'");
  const char* oldPath = std::getenv("PATH");
  const std::string keep = oldPath ? oldPath : "";
  setenv("PATH", dir.Path().c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
  {
    platform::sdl::SdlPlatformServices services(nullptr);
    setenv("PATH", keep.c_str(), 1);
    ASSERT_TRUE(services.CanChooseFiles());
    engine::FileChoice got;
    bool answered = false;
    ASSERT_TRUE(services.OpenFileChooser("Paint your own model", {"obj", "vox"},
                                         [&](const engine::FileChoice& c) {
                                           got = c;
                                           answered = true;
                                         }));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered && std::chrono::steady_clock::now() < until) {
      services.BeginFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(got.outcome, Outcome::Chosen);
    EXPECT_EQ(got.path, file);
  }
  testing_support::TempDir empty;
  setenv("PATH", empty.Path().c_str(), 1);
  platform::sdl::SdlPlatformServices none(nullptr);
  setenv("PATH", keep.c_str(), 1);
  EXPECT_FALSE(none.CanChooseFiles());
  EXPECT_FALSE(none.OpenFileChooser("t", {"obj"}, [](const engine::FileChoice&) {}));
}

}  // namespace
