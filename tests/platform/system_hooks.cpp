// The system calls of the test programs, with the seams of system_hooks.h.
#ifndef _WIN32

#include "platform/system_hooks.h"

#include <dlfcn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace vexlor::filetest::hooks {
namespace {

// What the tests have armed. The three steps before statsToSkip run once and are then emptied,
// while the write hook stays on through writesArmed until its step returns false or Clear() is
// called.
struct State {
  std::function<void()> beforeRename;
  std::function<void()> beforeTryLock;
  std::function<void()> afterStat;
  int statsToSkip = 0;
  bool writesArmed = false;
  std::size_t writeBytes = 0;
  int writeError = 0;
  std::function<bool()> onWrite;
};

// Built on first use, so a hooked call made while other static objects are still being set up
// finds a ready State.
State& Hooks() {
  static State state;
  return state;
}

// The system's function of that name, found past this program.
template <class F>
F Real(const char* name) {
  // RTLD_NEXT skips this program's own definition; calling rename by name from inside rename would
  // recurse without end.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Takes an armed step out (so it runs once) and runs it.
void RunOnce(std::function<void()>& armed) {
  if (!armed) return;
  // Emptied before it runs, so a step may itself call the hooked function without starting again,
  // or arm a new step that stays armed.
  const std::function<void()> step = std::exchange(armed, nullptr);
  step();
}

}  // namespace

void BeforeRename(std::function<void()> step) { Hooks().beforeRename = std::move(step); }
void BeforeTryLock(std::function<void()> step) { Hooks().beforeTryLock = std::move(step); }
void AfterStat(std::function<void()> step, int skip) {
  Hooks().afterStat = std::move(step);
  Hooks().statsToSkip = skip;
}
void AfterWriting(std::size_t bytes, int error, std::function<bool()> step) {
  State& hooks = Hooks();
  hooks.writesArmed = true;
  hooks.writeBytes = bytes;
  hooks.writeError = error;
  hooks.onWrite = std::move(step);
}
void Clear() { Hooks() = State(); }

}  // namespace vexlor::filetest::hooks

using vexlor::filetest::hooks::Hooks;
using vexlor::filetest::hooks::Real;
using vexlor::filetest::hooks::RunOnce;

extern "C" {

int rename(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  RunOnce(Hooks().beforeRename);
  return real(from, to);
}

int flock(int fd, int operation) {
  static const auto real = Real<int (*)(int, int)>("flock");
  // A flock that waits passes straight through and leaves the step armed.
  if (operation & LOCK_NB) RunOnce(Hooks().beforeTryLock);
  return real(fd, operation);
}

int fstat(int fd, struct stat* st) {
  static const auto real = Real<int (*)(int, struct stat*)>("fstat");
  const int result = real(fd, st);
  auto& hooks = Hooks();
  // The order of the tests matters: the count goes down just for successful calls on regular files
  // while a step is armed. With skip = 2, two calls pass and the third runs the step. The caller's
  // stat data was filled in before the step, so it does not show what the step changes.
  if (result == 0 && S_ISREG(st->st_mode) && hooks.afterStat && hooks.statsToSkip-- == 0)
    RunOnce(hooks.afterStat);
  return result;
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  auto& hooks = Hooks();
  if (hooks.writesArmed) {
    // The allowance is used up. The hook stays armed after a failure, so a retry fails as well.
    if (hooks.writeBytes == 0) {
      if (hooks.onWrite()) {
        errno = hooks.writeError;
        return -1;
      }
      hooks.writesArmed = false;
    } else {
      // Cuts the call short, as a real partial write would. With 6000 bytes allowed, two writes of
      // 4096 put 4096 and then 1904, and the third reaches the step.
      if (count > hooks.writeBytes) count = hooks.writeBytes;
      const ssize_t put = real(fd, data, count, offset);
      // Counts what was really written, which may be less than asked for.
      if (put > 0) hooks.writeBytes -= static_cast<std::size_t>(put);
      return put;
    }
  }
  return real(fd, data, count, offset);
}

}  // extern "C"

#endif  // !_WIN32
