/*
 * Runs zenity or kdialog as a child process and turns what it prints into a FileChoice. Find picks
 * the program, CommandLine words its arguments, Start spawns it with its output on a pipe, and
 * Poll, called repeatedly, drains the pipe until the child ends. Finish then parses the collected
 * output and calls the callback once. pid_ marks a running chooser, while fd_ may close earlier,
 * when the pipe reaches its end.
 */
#include "platform/sdl/DesktopFileChooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/base/Log.h"

// POSIX leaves this declaration to the program. The child is given the game's own environment,
// including its display and session variables.
extern char** environ;

namespace platform::sdl {
namespace {

// The cast to unsigned char matters: toupper is undefined for negative values, which bytes of
// UTF-8 text can be.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsExecutable(const std::string& path) {
  return !path.empty() && path.front() == '/' && access(path.c_str(), X_OK) == 0;
}

// "*.obj *.OBJ *.gltf …": file dialogs on older toolkits match patterns case by case.
std::string Patterns(const std::vector<std::string>& extensions) {
  std::string patterns;
  for (const std::string& e : extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += "*." + e;
    // An extension without lower-case letters, such as "123", is listed once.
    if (Upper(e) != e) patterns += " *." + Upper(e);
  }
  return patterns;
}

// "OBJ, GLTF, …": the filter's name, the same in every language.
std::string FilterName(const std::vector<std::string>& extensions) {
  std::string name;
  for (const std::string& e : extensions) name += (name.empty() ? "" : ", ") + Upper(e);
  return name;
}

}  // namespace

// The kind outranks the folder order: with kdialog in /a, zenity in /b and the path "/a:/b",
// zenity is still chosen unless kdeFirst is set.
std::optional<DesktopFileChooser::Program> DesktopFileChooser::Find(const std::string& searchPath,
                                                                    bool kdeFirst) {
  const std::pair<Kind, const char*> zenity{Kind::Zenity, "zenity"};
  const std::pair<Kind, const char*> kdialog{Kind::Kdialog, "kdialog"};
  for (const auto& [kind, name] :
       kdeFirst ? std::vector{kdialog, zenity} : std::vector{zenity, kdialog}) {
    size_t start = 0;
    // For "/a:/b" (size 5) the entries start at 0 and 3; the next start is 6, which ends the loop.
    while (start <= searchPath.size()) {
      size_t end = searchPath.find(':', start);
      if (end == std::string::npos) end = searchPath.size();
      // An empty or relative entry would mean the current folder: never run a program from there.
      const std::string folder = searchPath.substr(start, end - start);
      if (!folder.empty() && folder.front() == '/') {
        const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        if (IsExecutable(path)) return Program{kind, path};
      }
      start = end + 1;
    }
  }
  return std::nullopt;
}

std::optional<DesktopFileChooser::Program> DesktopFileChooser::FindFromEnvironment() {
  const char* path = std::getenv("PATH");
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  // The desktop variable can be a colon-separated list, hence the substring search.
  // KDE_FULL_SESSION counts by being set, whatever its value.
  const bool kde = (desktop && std::strstr(desktop, "KDE")) || std::getenv("KDE_FULL_SESSION");
  return Find(path ? path : "", kde);
}

std::vector<std::string> DesktopFileChooser::CommandLine(const Program& program,
                                                         const std::string& title,
                                                         const std::vector<std::string>& extensions,
                                                         const std::string& startFolder) {
  // The closing slash makes zenity take the value as a folder to open and not as a file name to
  // preselect.
  const std::string folder =
      startFolder.empty() ? std::string("/") : startFolder + (startFolder.back() == '/' ? "" : "/");
  std::vector<std::string> args{program.path};
  // The two programs order a filter differently. For "obj", zenity gets "OBJ | *.obj *.OBJ" and
  // kdialog gets "*.obj *.OBJ|OBJ", with a newline between filters.
  if (program.kind == Kind::Zenity) {
    args.push_back("--file-selection");
    args.push_back("--title=" + title);
    args.push_back("--filename=" + folder);
    if (!extensions.empty())
      args.push_back("--file-filter=" + FilterName(extensions) + " | " + Patterns(extensions));
    args.push_back("--file-filter=* | *");
  } else {
    args.push_back("--title");
    args.push_back(title);
    args.push_back("--getopenfilename");
    args.push_back(folder);
    std::string filter = extensions.empty()
                             ? std::string()
                             : Patterns(extensions) + "|" + FilterName(extensions) + "\n";
    args.push_back(filter + "*|*");
  }
  return args;
}

engine::FileChoice DesktopFileChooser::ParseAnswer(const std::string& output, int exitStatus) {
  engine::FileChoice choice;
  if (exitStatus == 1) return choice;  // closed or cancelled
  if (exitStatus != 0) {
    choice.outcome = engine::FileChoice::Outcome::Unavailable;
    return choice;
  }
  std::string path = output;
  // One line ends the answer; a name may hold anything else, even spaces at its ends.
  if (!path.empty() && path.back() == '\n') path.pop_back();
  // The order matters: "/a/b.obj\r\n" loses its newline first, then the carriage return.
  if (!path.empty() && path.back() == '\r') path.pop_back();
  if (path.empty()) return choice;
  // The answer must be one absolute path. "/a\n/b\n" still holds a newline after the trim above
  // and is refused.
  if (path.front() != '/' || path.find('\n') != std::string::npos ||
      path.find('\0') != std::string::npos) {
    choice.outcome = engine::FileChoice::Outcome::Unavailable;
    return choice;
  }
  choice.outcome = engine::FileChoice::Outcome::Chosen;
  choice.path = std::move(path);
  return choice;
}

// Unlike Poll, this blocks until the child has ended, so that no zombie stays behind. The callback
// is not called.
DesktopFileChooser::~DesktopFileChooser() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (fd_ >= 0) close(fd_);
}

bool DesktopFileChooser::Start(const std::vector<std::string>& arguments,
                               std::function<void(const engine::FileChoice&)> onChosen) {
  if (pid_ > 0 || arguments.empty()) return false;
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made by dup2 onto
  // its standard output does not carry the flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) {
    engine::LogWarning("File chooser: no pipe (", std::strerror(errno), ")");
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // Toolkit chatter would only fill the game's log.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers refer to the caller's strings, which outlive the spawn call.
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number and need not set errno, hence strerror(failed) below.
  const int failed =
      posix_spawn(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held the write end, read could never report the end of the output.
  close(pipeFds[1]);
  if (failed != 0) {
    close(pipeFds[0]);
    engine::LogWarning("File chooser: cannot start ", arguments[0], " (", std::strerror(failed),
                       ")");
    return false;
  }
  // Only the read end becomes non-blocking; the child's writes keep their normal behaviour.
  fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  fd_ = pipeFds[0];
  output_.clear();
  onChosen_ = std::move(onChosen);
  return true;
}

void DesktopFileChooser::Drain() {
  if (fd_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      // Past the limit the bytes are still read but dropped, so the child does not stall on a full
      // pipe. With 65000 bytes stored, a read of 4096 adds only 536.
      if (output_.size() < MAX_OUTPUT)
        output_.append(buffer, std::min(static_cast<size_t>(n), MAX_OUTPUT - output_.size()));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {  // every writer is gone
      // The pipe can end before the process does; with fd_ at -1 later drains return at once, and
      // Poll goes on waiting for the exit.
      close(fd_);
      fd_ = -1;
    }
    return;  // EAGAIN: nothing more for now
  }
}

void DesktopFileChooser::Poll() {
  if (pid_ <= 0) return;
  Drain();
  int status = 0;
  // Checking for the exit before the second drain ensures that everything the child wrote is
  // already in the pipe by then.
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == 0) return;
  if (done < 0 && errno == EINTR) return;
  Drain();  // what it wrote just before it ended
  if (done < 0) {
    // Someone else reaped it (a process that ignores SIGCHLD): its output is all there is.
    Finish(output_.empty() ? 1 : 0);
    return;
  }
  // A child ended by a signal has no exit code; -1 makes ParseAnswer report Unavailable.
  Finish(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The state is reset before the callback runs, so the callback may call Start again.
void DesktopFileChooser::Finish(int exitStatus) {
  pid_ = -1;
  if (fd_ >= 0) {
    // The pipe may still be open here, for instance when a process the chooser started holds its
    // write end.
    close(fd_);
    fd_ = -1;
  }
  const engine::FileChoice choice = ParseAnswer(output_, exitStatus);
  output_.clear();
  if (choice.outcome == engine::FileChoice::Outcome::Unavailable)
    engine::LogWarning("File chooser: ended with status ", exitStatus, " and no file");
  // Moved to a local first: a callback stored by a nested Start would otherwise replace the one
  // being run. A moved-from std::function has an unspecified value, so the member is cleared
  // explicitly.
  auto onChosen = std::move(onChosen_);
  onChosen_ = nullptr;
  if (onChosen) onChosen(choice);
}

}  // namespace platform::sdl
