// DesktopFileChooser: the desktop's own file chooser where one is installed as a program (zenity,
// or kdialog on KDE), since SDL has none. It is started without a shell, with a fixed argument
// list, and its answer is read from its output without blocking: Poll it once a frame. Does not
// install a chooser or draw one of its own; without a program the caller offers another way.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/device/DeviceServices.h"

namespace platform::sdl {

class DesktopFileChooser {
 public:
  enum class Kind { Zenity, Kdialog };
  struct Program {
    Kind kind = Kind::Zenity;
    std::string path;  // absolute
  };

  // An output longer than this is no path: the rest is not read.
  static constexpr size_t MAX_OUTPUT = 64 * 1024;

  // The chooser on `searchPath` (a PATH value: folders split by ':'), kdialog first on KDE.
  [[nodiscard]] static std::optional<Program> Find(const std::string& searchPath, bool kdeFirst);
  // The same from this process's PATH and desktop.
  [[nodiscard]] static std::optional<Program> FindFromEnvironment();
  // The program's arguments, argv[0] first: one file, of the `extensions` (lower case, no dot;
  // both cases match), or any file through a second filter; starting in `startFolder`.
  [[nodiscard]] static std::vector<std::string> CommandLine(
      const Program& program, const std::string& title, const std::vector<std::string>& extensions,
      const std::string& startFolder);
  // What the program said: its output and its exit status (-1 when it did not exit by itself).
  // Status 0 with a path is a choice, 1 (or nothing written) the player closing it, anything else
  // a chooser that could not be shown.
  [[nodiscard]] static engine::FileChoice ParseAnswer(const std::string& output, int exitStatus);

  DesktopFileChooser() = default;
  // Ends a chooser still open (its answer is not wanted any more).
  ~DesktopFileChooser();
  DesktopFileChooser(const DesktopFileChooser&) = delete;
  DesktopFileChooser& operator=(const DesktopFileChooser&) = delete;

  // Starts the program with these arguments (CommandLine's); false, without a call, when it
  // cannot start or a chooser is open already.
  bool Start(const std::vector<std::string>& arguments,
             std::function<void(const engine::FileChoice&)> onChosen);
  // Reads what the program wrote so far and, once it has ended, hands its answer over. Never waits.
  void Poll();
  [[nodiscard]] bool Running() const { return pid_ > 0; }

 private:
  void Drain();
  void Finish(int exitStatus);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string output_;
  std::function<void(const engine::FileChoice&)> onChosen_;
};

}  // namespace platform::sdl
