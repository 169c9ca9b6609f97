// Test helpers for file tests: whole files written and read back, and (on
// POSIX systems) real failures of the system (a file-size limit, a folder the
// writer may not write into) that run in a forked child so they never touch
// the test program itself.
#pragma once

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/io.h"

namespace vexlor::filetest {

inline void PutFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The message of the IoError a step raises, or "no error".
inline std::string MessageOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const IoError& e) {
    return e.what();
  }
  return "no error";
}

// Whether an IoError message says that `what` failed for the system's
// `posix_reason`; Windows words its reasons itself, so there only the part
// before the reason is compared.
inline bool IoMessageIs(const std::string& message, const std::string& what,
                        const std::string& posix_reason) {
#ifdef _WIN32
  (void)posix_reason;
  return message.rfind(what + ": ", 0) == 0 && message.size() > what.size() + 2;
#else
  return message == what + ": " + posix_reason;
#endif
}

// Makes a file read-only the way the system marks it (permissions, or the
// read-only attribute on Windows).
inline void MakeReadOnly(const std::string& path) {
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

#ifndef _WIN32
inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return st.st_mode & 07777;
}

inline ino_t InodeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
  return st.st_ino;
}

// How a body run in a child ended.
struct ChildOutcome {
  bool ioError = false;  // the body raised IoError
  std::string message;   // its message, or what else happened
};

// Runs `setup` and then `body` in a forked child and reports how the body ended.
// A child still running after `seconds` is ended, so a body that blocks for
// good (a read waiting on a pipe) fails the test instead of hanging it.
inline ChildOutcome RunInChild(const std::function<void()>& setup, const std::function<void()>& body,
                               unsigned seconds = 30) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("cannot make a pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    ::close(pipe_fds[0]);
    char kind = 'x';
    std::string text;
    ::alarm(seconds);
    try {
      setup();
      body();
      kind = 'o';
      text = "no error";
    } catch (const IoError& e) {
      kind = 'e';
      text = e.what();
    } catch (const std::exception& e) {
      text = std::string("other exception: ") + e.what();
    }
    const std::string report = kind + text;
    if (::write(pipe_fds[1], report.data(), report.size()) < 0) ::_exit(3);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return {false, "the child hung"};
  if (report.empty()) return {false, "the child ended without a report, status " + std::to_string(status)};
  return {report[0] == 'e', report.substr(1)};
}

// Runs `body` in a child that is ended when it hangs.
inline ChildOutcome RunGuarded(const std::function<void()>& body) {
  return RunInChild([] {}, body, 10);
}

// Runs `body` where no file may grow beyond `limit` bytes: a write past it
// fails part way with EFBIG (the signal that would end the process is ignored).
inline ChildOutcome WithFileSizeLimit(rlim_t limit, const std::function<void()>& body) {
  return RunInChild(
      [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) throw std::runtime_error("cannot set the file-size limit");
      },
      body);
}

// A process id that is certainly not running: a child that has ended.
inline pid_t EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

constexpr uid_t kNobody = 65534;

// Makes `folder` unwritable for the user RunUnprivileged runs as, with `file`
// in it still writable and readable by that user.
inline void MakeFolderReadOnly(const std::string& folder, const std::string& file) {
  if (::geteuid() == 0 && ::chown(file.c_str(), kNobody, kNobody) != 0)
    throw std::runtime_error("cannot hand over " + file);
  std::filesystem::permissions(folder, std::filesystem::perms(0555));
}

// Runs `body` as a user without root's right to write anywhere: the test
// program's own user, or "nobody" when the tests run as root.
inline ChildOutcome RunUnprivileged(const std::function<void()>& body) {
  return RunInChild(
      [] {
        if (::geteuid() != 0) return;
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
          throw std::runtime_error("cannot drop root's rights");
      },
      body);
}

#endif  // !_WIN32

}  // namespace vexlor::filetest
