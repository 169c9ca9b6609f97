#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/process.h"

namespace vexlor {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's file: a name with a folder as it is, else the first
// executable file of that name in the PATH's folders.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* env = std::getenv("PATH");
  const std::string path = env ? env : "";
  for (std::size_t pos = 0; pos <= path.size();) {
    std::size_t end = path.find(':', pos);
    if (end == std::string::npos) end = path.size();
    const std::string folder = path.substr(pos, end - pos);
    if (!folder.empty()) {  // an empty entry would mean the current folder; never trusted
      const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    pos = end + 1;
  }
  return {};
}

}  // namespace

bool StartProgram(const std::string& program, const std::string& argument) {
  int ending = -1;
  const bool started = StartProgramWatched(program, argument, ending);
  if (ending >= 0) ::close(ending);
  return started;
}

bool StartProgramWatched(const std::string& program, const std::string& argument, int& ending) {
  ending = -1;
  const std::string file = FindProgram(program);
  if (file.empty()) return false;
  std::string arg0 = program;
  std::string arg1 = argument;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};

  // The started program's failure to start comes back through `report`; it
  // closes without data when exec succeeds. How the program ended comes
  // through `end`.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  int end[2];
  if (::pipe2(end, O_CLOEXEC) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  // The middle process ends at once and is reaped here. Its child, the
  // watcher, waits for the program and writes how it ended; neither is
  // anybody's child to wait for, and they leave no zombie.
  const pid_t middle = ::fork();
  if (middle < 0) {
    for (const int fd : {report[0], report[1], end[0], end[1]}) ::close(fd);
    return false;
  }
  if (middle == 0) {
    ::close(report[0]);
    ::close(end[0]);
    const pid_t watcher = ::fork();
    if (watcher == 0) {
      const pid_t child = ::fork();
      if (child == 0) {
        ::setsid();
        ::signal(SIGPIPE, SIG_DFL);  // the program starts as if from a shell
        ::execv(file.c_str(), argv);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
      }
      if (child < 0) {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(0);
      }
      // The watcher holds nothing of the caller's (its window's connection
      // among them) while it waits.
      const long most = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
      for (int fd = 3; fd < most; ++fd)
        if (fd != end[1]) ::close(fd);
      ::signal(SIGPIPE, SIG_IGN);  // the caller may have stopped listening
      int status = 0;
      while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      [[maybe_unused]] const ssize_t written = ::write(end[1], &code, sizeof code);
      ::_exit(0);
    }
    if (watcher < 0) {
      const int error = errno;
      [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(end[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got != 0) {
    ::close(end[0]);
    return false;
  }
  ending = end[0];
  return true;
}

bool ReadProgramEnding(int ending, int& exitCode) {
  ssize_t got;
  while ((got = ::read(ending, &exitCode, sizeof exitCode)) < 0 && errno == EINTR) {
  }
  return got == sizeof exitCode;
}

void CloseProgramEnding(int ending) { ::close(ending); }

std::string FindMailClient() {
  for (const char* name : {"xdg-email", "xdg-open"}) {
    const std::string file = FindProgram(name);
    if (!file.empty()) return file;
  }
  return {};
}

}  // namespace vexlor
