/*
 * Answers the same folder questions through the Windows API, with names in the ANSI code page.
 * AppDir asks for the wide name first and converts it itself, so that it can detect characters the
 * code page lacks. The folders it and UserConfigDir return end with a separator, unless the latter
 * finds none and returns an empty text. IsFolderWritable finds its answer by creating a file.
 */
#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/io.h"
#include "platform/paths.h"

namespace vexlor {

std::string AppDir() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      const int error = LastSystemError();
      ThrowSystemError("Cannot find the program's folder", error);
    }
    // A name that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length is complete. Otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find_last_of(L"\\/") + 1);
  // The program names every file in the system's ANSI code page. A folder
  // name it cannot hold would come with question marks in their place.
  const bool utf8 = ::GetACP() == CP_UTF8;  // holds every name
  BOOL lossy = FALSE;
  const int wide = static_cast<int>(buffer.size());
  // Without this flag a similar letter could replace a missing one and `lossy` would stay FALSE.
  // The UTF-8 code page accepts neither the flag nor the `lossy` pointer, and the call would fail
  // with them.
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  // The first call only measures. The explicit length keeps a terminating NUL out of the count.
  std::string folder(static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, flags, buffer.data(), wide,
                                                                    nullptr, 0, nullptr, nullptr)),
                     '\0');
  ::WideCharToMultiByte(CP_ACP, flags, buffer.data(), wide, folder.data(), static_cast<int>(folder.size()),
                        nullptr, utf8 ? nullptr : &lossy);
  if (lossy)
    ThrowIoError("Cannot use the program's folder " + Quoted(folder),
                 "its name has characters that the system's code page (" + std::to_string(::GetACP()) +
                     ") cannot hold");
  return folder;
}

std::string UserConfigDir() {
  const char* appData = std::getenv("APPDATA");
  if (!appData || appData[0] == '\0') return {};
  std::string folder = appData;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

bool FolderExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFolderWritable(const std::string& folder) {
  // Folder permissions on Windows are access lists; trying is the only
  // reliable answer.
  std::string probe = folder;
  if (!probe.empty() && probe.back() != '\\' && probe.back() != '/') probe += '\\';
  probe += "vexlor-write-test-" + std::to_string(::GetCurrentProcessId()) + ".tmp";
  // CREATE_NEW refuses to touch an existing file, and the process id in the name keeps two running
  // copies apart. Closing the handle deletes the probe.
  const HANDLE handle = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

void CreateFolders(const std::string& folder) {
  for (std::size_t end = folder.find_first_of("\\/");; end = folder.find_first_of("\\/", end + 1)) {
    const std::string part = folder.substr(0, end);
    // A drive cannot be created: "C:\Games\Sam" gives "C:", which is skipped, then "C:\Games" and
    // the whole path.
    const bool isRoot = part.empty() || part.back() == ':' || part == "\\" || part.rfind("\\\\", 0) == 0;
    if (!isRoot && !FolderExists(part) && !::CreateDirectoryA(part.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      const int error = LastSystemError();
      ThrowSystemError("Cannot create the folder " + Quoted(part), error);
    }
    if (end == std::string::npos) break;
  }
  // ERROR_ALREADY_EXISTS is also reported for a plain file of that name, so the result is checked
  // once more.
  if (!FolderExists(folder)) ThrowIoError("Cannot create the folder " + Quoted(folder), "Not a folder");
}

// Windows file names ignore letter case already.
std::string ResolveBuiltPath(const std::string& path) { return path; }

}  // namespace vexlor
