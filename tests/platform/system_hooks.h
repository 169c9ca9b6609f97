// Seams in the system calls of the file layer, for tests that must place an
// event at one exact moment of a write (another program's change right
// before a rename, a crash half way through a write). The test programs
// define rename, flock, fstat and pwrite themselves: each runs the step a
// test armed for it, then the system's own call. With nothing armed they are
// the system's calls. POSIX only.
#pragma once

#ifndef _WIN32

#include <cstddef>
#include <functional>

namespace vexlor::filetest::hooks {

// Runs `step` at the next rename(), before the rename itself; once.
void BeforeRename(std::function<void()> step);
// Runs `step` at the next flock() that does not wait (LOCK_NB), before it; once.
void BeforeTryLock(std::function<void()> step);
// Runs `step` after the fstat() of a regular file that follows `skip` more
// such calls; once.
void AfterStat(std::function<void()> step, int skip = 0);
// Lets `bytes` more bytes through pwrite() (a call that would go past them
// writes up to them); after that every pwrite() runs `step`, which may end
// the process, and fails with `error` while `step` returns true (false
// disarms the hook and lets the call through).
void AfterWriting(
    std::size_t bytes, int error, std::function<bool()> step = [] { return true; });
// Disarms every hook.
void Clear();

// Disarms every hook at the end of a scope.
struct Scope {
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { Clear(); }
};

}  // namespace vexlor::filetest::hooks

#endif  // !_WIN32
