// The Windows calls through which the file layer learns what kind of entry a
// name is and puts a written file in its place, and the pause between two
// attempts at a file another program holds. The program uses the system's
// own calls; a test swaps one to make a chosen step fail the way Windows can
// make it fail, where Wine cannot (a replace that stops half way, a cloud
// placeholder).
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>

namespace vexlor {

struct WindowsFileCalls {
  // FindFirstFileW for one name without wildcards: the entry's attributes
  // and, for a reparse point, its tag in dwReserved0. False when none.
  std::function<bool(const wchar_t* path, WIN32_FIND_DATAW& found)> findEntry;
  // ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS).
  std::function<BOOL(const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup)> replaceFile;
  // MoveFileExW.
  std::function<BOOL(const wchar_t* from, const wchar_t* to, DWORD flags)> moveFile;
  // Sleep.
  std::function<void(DWORD milliseconds)> pause;
};

// The system's own calls.
WindowsFileCalls SystemFileCalls();
// The calls the file layer makes; a test changes members and puts
// SystemFileCalls() back.
WindowsFileCalls& FileCalls();

}  // namespace vexlor
