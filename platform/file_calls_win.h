// The Windows calls through which the file layer learns what kind of entry a
// name is and puts a written file in its place, and the pause between two
// attempts at a file another program holds. The program uses the system's
// own calls; a test swaps one to make a chosen step fail the way Windows can
// make it fail, where Wine cannot (a replace that stops half way, a cloud
// placeholder, a file's access rights, which Wine neither keeps nor applies),
// or to act at one exact moment of a write.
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
  // Renames the open file (opened with DELETE access) to `to`, never over
  // another file: SetFileInformationByHandle with FileRenameInfo.
  std::function<BOOL(HANDLE file, const wchar_t* to)> renameOpen;
  // The open file's security descriptor with its DACL (GetSecurityInfo); the
  // caller frees it with LocalFree. ERROR_SUCCESS or the error.
  std::function<DWORD(HANDLE file, PSECURITY_DESCRIPTOR* descriptor)> readSecurity;
  // Gives the open file that DACL (SetSecurityInfo); `what` holds
  // DACL_SECURITY_INFORMATION and whether it inherits from its folder.
  std::function<DWORD(HANDLE file, SECURITY_INFORMATION what, PACL dacl)> writeSecurity;
  // WriteFile, synchronous, as an in-place write and its restore write.
  std::function<BOOL(HANDLE file, const void* data, DWORD size, DWORD* written)> writeFile;
  // Sleep.
  std::function<void(DWORD milliseconds)> pause;
};

// The system's own calls.
WindowsFileCalls SystemFileCalls();
// The calls the file layer makes; a test changes members and puts
// SystemFileCalls() back.
WindowsFileCalls& FileCalls();

}  // namespace vexlor
