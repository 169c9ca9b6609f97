// Windows implementation of the file access layer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_calls_win.h"  // <windows.h>, lean and without min and max
// After <windows.h>.
#include <aclapi.h>
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {

WindowsFileCalls SystemFileCalls() {
  WindowsFileCalls calls;
  calls.findEntry = [](const wchar_t* path, WIN32_FIND_DATAW& found) {
    const HANDLE search = ::FindFirstFileW(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    ::FindClose(search);
    return true;
  };
  calls.renameOpen = [](HANDLE file, const wchar_t* to) {
    const std::size_t bytes = std::wcslen(to) * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + bytes + sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, to, bytes + sizeof(wchar_t));
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
  };
  calls.readSecurity = [](HANDLE file, PSECURITY_DESCRIPTOR* descriptor) {
    return ::GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                             nullptr, descriptor);
  };
  calls.writeSecurity = [](HANDLE file, SECURITY_INFORMATION what, PACL dacl) {
    return ::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
  };
  calls.writeFile = [](HANDLE file, const void* data, DWORD size, DWORD* written) {
    return ::WriteFile(file, data, size, written, nullptr);
  };
  calls.pause = [](DWORD milliseconds) { ::Sleep(milliseconds); };
  return calls;
}

WindowsFileCalls& FileCalls() {
  static WindowsFileCalls calls = SystemFileCalls();
  return calls;
}

namespace {

// A name in the system's ANSI code page as the wide-character calls take it.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int length = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), length, nullptr, nullptr);
  narrow.pop_back();
  return narrow;
}

// The name in its long form ("\\?\C:\...", "\\?\UNC\server\..."), which the
// wide-character calls take up to 32,767 characters long. A writer's
// temporary name is some 30 characters longer than its target's, so a target
// that the ordinary form (260 characters) can still read would otherwise
// have no room for it.
std::wstring LongPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0 || wide.rfind(L"\\\\.\\", 0) == 0) return wide;
  const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return wide;
  full.resize(length);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The attributes of the entry of that name; INVALID_FILE_ATTRIBUTES when none.
DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(LongPath(path).c_str()); }

// True when the entry is a symbolic link or a junction. Windows makes many
// other files reparse points (files of cloud storage not yet downloaded,
// deduplicated files): those are the files they are.
bool IsLinkEntry(const std::string& path) {
  std::wstring name = LongPath(path);
  while (name.size() > 1 && name.back() == L'\\' && name[name.size() - 2] != L':') name.pop_back();
  WIN32_FIND_DATAW found{};
  if (!FileCalls().findEntry(name.c_str(), found)) return false;
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// Virus scanners, indexers and backup programs open a file that was just
// written for a few milliseconds, often without sharing it. A step that
// meets such a holder is tried again for about a second before it fails.
constexpr DWORD kHeldFileWaitMs = 1000;

bool HeldByAnother(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Runs `attempt` (true when it worked) until it works, fails for another
// reason than a holder, or the wait is over. GetLastError is the attempt's.
template <class Attempt>
bool Retried(Attempt&& attempt) {
  for (DWORD waited = 0, pause = 1;; waited += pause, pause = std::min<DWORD>(pause * 2, 100)) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (!HeldByAnother(error) || waited >= kHeldFileWaitMs) {
      ::SetLastError(error);
      return false;
    }
    FileCalls().pause(pause);
  }
}

HANDLE Native(void* handle) { return static_cast<HANDLE>(handle); }

// The system's text for an error code, without the line end and the full
// stop Windows puts after it (the error box adds its own).
std::string SystemText(DWORD error) {
  char* buffer = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) text.assign(buffer, length);
  if (buffer) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) text = "system error " + std::to_string(error);
  return text;
}

// GetLastError is taken before the message is built, which may allocate.
#define VEXLOR_THROW_LAST(what)           \
  do {                                    \
    const int error_ = LastSystemError(); \
    ThrowSystemError((what), error_);     \
  } while (false)

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    // "C:name" lives in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

constexpr DWORD kNoAttributes = INVALID_FILE_ATTRIBUTES;

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':'))
    return folder + name;
  return folder + "\\" + name;
}

// True for the names Windows gives its devices in every folder ("CON",
// "NUL", "COM1.txt"...) and for paths into the device namespace ("\\.\").
bool IsDevicePath(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
  std::string base = NameOf(path);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == ':')) base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (EqualIgnoringCase(base, device)) return true;
  return base.size() == 4 && (StartsWithIgnoringCase(base, "COM") || StartsWithIgnoringCase(base, "LPT")) &&
         base[3] >= '0' && base[3] <= '9';
}

constexpr const char* kNotRegular = "it is a device, not a regular file";

FileStamp StampFrom(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                    info.ftLastWriteTime.dwLowDateTime)};
}

// Opens a file for its information only, following links.
HANDLE OpenForInformation(const std::string& path) {
  return ::CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Opens a regular file on a disk; anything else (a device, a pipe, a
// console) is refused with `what` before it is used.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD share, const std::string& what) {
  if (IsDevicePath(path)) ThrowIoError(what, kNotRegular);
  const std::wstring name = LongPath(path);
  HANDLE file = INVALID_HANDLE_VALUE;
  if (!Retried([&] {
        file = ::CreateFileW(name.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        return file != INVALID_HANDLE_VALUE;
      }))
    VEXLOR_THROW_LAST(what);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    ThrowIoError(what, kNotRegular);
  }
  return file;
}

bool ProcessRunning(std::uint64_t pid) {
  if (pid == 0 || pid > 0xFFFFFFFFu) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

// Deletes the open file (opened with DELETE access) once its last handle closes.
bool DeleteOpen(HANDLE file) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The name under which a replace puts the old file aside until the new one
// has its name: the temporary file's name ending with ".aside".
constexpr const char* kAsideEnding = ".aside";
std::string AsideName(const std::string& temp) { return temp.substr(0, temp.size() - 4) + kAsideEnding; }

// Creates a new file "<folder>\<temporary prefix of name><process id>-<6
// letters or digits><ending>", open with `access` and shared with no one:
// no other writer can take it for a leftover and delete it while it is held.
// INVALID_HANDLE_VALUE, with GetLastError, when none could be made.
HANDLE CreateOwnFile(const std::string& folder, const std::string& name, const char* ending, DWORD access,
                     std::string& path) {
  const std::string stem =
      Joined(folder, TempNamePrefix(name) + std::to_string(::GetCurrentProcessId()) + "-");
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  LARGE_INTEGER seed{};
  ::QueryPerformanceCounter(&seed);
  std::uint64_t state = static_cast<std::uint64_t>(seed.QuadPart) ^ (std::uint64_t(::GetTickCount64()) << 20);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem;
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      candidate += kLetters[(state >> 33) % 36];
    }
    candidate += ending;
    const HANDLE file = ::CreateFileW(LongPath(candidate).c_str(), access, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path = candidate;
      return file;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

// Gives the open file `to` (opened with WRITE_DAC) the DACL of the open
// file `from` (opened with READ_CONTROL), inherited from its folder as it
// was; ERROR_SUCCESS or the error. A file system without access rights
// (FAT) has none to give.
DWORD CopySecurity(HANDLE from, HANDLE to) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = FileCalls().readSecurity(from, &descriptor);
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return ERROR_SUCCESS;
  if (error != ERROR_SUCCESS) return error;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) ||
      !::GetSecurityDescriptorControl(descriptor, &control, &revision)) {
    error = ::GetLastError();
  } else if (present) {
    const SECURITY_INFORMATION what =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    error = FileCalls().writeSecurity(to, what, dacl);
  }
  ::LocalFree(descriptor);
  return error;
}

// Writes all bytes at the start of the file; ERROR_SUCCESS or the error.
DWORD WriteFromStart(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return ::GetLastError();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD wanted = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!FileCalls().writeFile(file, bytes.data() + done, wanted, &put)) return ::GetLastError();
    if (put == 0) return ERROR_DISK_FULL;
    done += put;
  }
  return ERROR_SUCCESS;
}

// Sets the file's length; ERROR_SUCCESS or the error.
DWORD SetLength(HANDLE file, std::uint64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return ::GetLastError();
  return ERROR_SUCCESS;
}

// Puts `content` into the open file in place and flushes it; ERROR_SUCCESS
// or the error.
DWORD RewriteInPlace(HANDLE file, const std::string& content) {
  if (const DWORD error = WriteFromStart(file, content); error != ERROR_SUCCESS) return error;
  if (const DWORD error = SetLength(file, content.size()); error != ERROR_SUCCESS) return error;
  return ::FlushFileBuffers(file) ? ERROR_SUCCESS : ::GetLastError();
}

// The whole content of the open file, read from its start; ERROR_SUCCESS or
// the error.
DWORD ReadFromStart(HANDLE file, std::string& content) {
  content.clear();
  LARGE_INTEGER start{};
  if (!::SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return ::GetLastError();
  char block[65536];
  for (DWORD got = 0;; content.append(block, got)) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) return ::GetLastError();
    if (got == 0) return ERROR_SUCCESS;
  }
}

// Puts the content an interrupted in-place write kept in `copy` (held as
// `held`) back into `target`, unless the target has been written since, long
// after (then the copy is out of date), and deletes the copy. Raises
// IoError, saying where the copy is, when it cannot be put back.
void RestoreOldContent(const std::string& target, const std::string& copy, HANDLE held,
                       const std::string& what) {
  BY_HANDLE_FILE_INFORMATION kept{};
  const std::optional<FileStamp> now = StampOf(target);
  constexpr std::int64_t kTicksPerSecond = 10000000;
  if (now && ::GetFileInformationByHandle(held, &kept) &&
      CopyStillCurrent(StampFrom(kept).modified / kTicksPerSecond, now->modified / kTicksPerSecond)) {
    std::string content;
    DWORD error = ReadFromStart(held, content);
    if (error == ERROR_SUCCESS) {
      const std::wstring name = LongPath(target);
      HANDLE file = INVALID_HANDLE_VALUE;
      if (Retried([&] {
            file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
          })) {
        error = RewriteInPlace(file, content);
        ::CloseHandle(file);
      } else {
        error = ::GetLastError();
      }
    }
    if (error != ERROR_SUCCESS) ThrowIoError(what, InterruptedSaveNote(copy, SystemText(error)));
  }
  DeleteOpen(held);
}

// Deals with what crashed writes of `name` in `folder` left behind. A writer
// holds its files open without sharing from their creation to its end, so
// one in use cannot be opened here; one nobody holds is left behind when its
// process is gone, or when it is older than kStaleTempSeconds (its process id
// reused since). It is dealt with through the handle that found it unheld,
// so a file that took its name meanwhile is never touched: temporary files of
// the target and of files named after it are deleted; an old file put aside
// by a replace goes back into the target's place when that is empty, and is
// deleted otherwise; a copy of old content goes back into the target.
void RemoveStaleTemps(const std::string& folder, const std::string& name, const std::string& what) {
  const std::string prefix = TempNamePrefix(name);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(LongPath(Joined(folder, prefix + "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  struct SearchEnd {
    HANDLE search;
    ~SearchEnd() { ::FindClose(search); }
  } searchEnd{search};
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  do {
    std::uint64_t pid = 0;
    const std::string entry = Narrow(found.cFileName);
    const bool aside = ParseTempName(entry, prefix, pid, kAsideEnding);
    const bool copy = !aside && ParseTempName(entry, prefix, pid, ".old");
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        (!aside && !copy && !ParseLeftoverTempName(entry, name, pid)))
      continue;
    const bool old = ticks(now) > ticks(found.ftLastWriteTime) &&
                     ticks(now) - ticks(found.ftLastWriteTime) > kStaleTempSeconds * 10000000ull;
    if (!old && ProcessRunning(pid)) continue;
    const std::string path = Joined(folder, entry);
    const HANDLE file =
        ::CreateFileW(LongPath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES | (copy ? GENERIC_READ : 0), 0,
                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;  // in use, or gone
    struct Closer {
      HANDLE file;
      ~Closer() { ::CloseHandle(file); }
    } closer{file};
    const std::wstring target = LongPath(Joined(folder, name));
    if (copy)
      RestoreOldContent(Joined(folder, name), path, file, what);
    else if (!aside || !FileCalls().renameOpen(file, target.c_str()))
      DeleteOpen(file);
  } while (::FindNextFileW(search, &found));
}

// The path a link leads to, as GetFinalPathNameByHandle gives it, without
// its "\\?\" prefix.
std::string FinalPath(HANDLE file) {
  char buffer[32768];
  const DWORD length = ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof buffer) return {};
  std::string path(buffer, length);
  if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
  if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

int LastSystemError() { return static_cast<int>(::GetLastError()); }

void ThrowSystemError(const std::string& what, int code) {
  ThrowIoError(what, SystemText(static_cast<DWORD>(code)));
}

bool FileExists(const std::string& path) {
  if (path.empty() || IsDevicePath(path)) return false;
  const DWORD attributes = AttributesOf(path);
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<FileStamp> StampOf(const std::string& path) {
  if (path.empty() || IsDevicePath(path)) return std::nullopt;
  HANDLE file = OpenForInformation(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return StampFrom(info);
}

bool IsLink(const std::string& path) { return !path.empty() && IsLinkEntry(path); }

std::string LinkDestination(const std::string& path) {
  if (!IsLink(path)) return {};
  HANDLE file = OpenForInformation(path);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string destination = FinalPath(file);
  ::CloseHandle(file);
  return destination;
}

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path.empty()) ThrowIoError("Cannot open a file without a name for reading", "");
  const std::string what = "Cannot open " + Quoted(path) + " for reading";
  const DWORD attributes = AttributesOf(path);
  if (attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    ThrowIoError(what, "it is a folder");
  // Other programs may go on reading and writing the file meanwhile.
  handle_ = OpenRegular(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, what);
}

InputFile::~InputFile() {
  if (handle_) ::CloseHandle(Native(handle_));
}

std::uint64_t InputFile::Size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Native(handle_), &size)) VEXLOR_THROW_LAST("Cannot get the size of " + Quoted(path_));
  return static_cast<std::uint64_t>(size.QuadPart);
}

FileStamp InputFile::Stamp() {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(Native(handle_), &info))
    VEXLOR_THROW_LAST("Cannot get the state of " + Quoted(path_));
  return StampFrom(info);
}

std::size_t InputFile::ReadSome(char* buffer, std::size_t count) {
  const DWORD wanted = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
  DWORD got = 0;
  if (!::ReadFile(Native(handle_), buffer, wanted, &got, nullptr))
    VEXLOR_THROW_LAST("Cannot read " + Quoted(path_));
  return got;
}

void InputFile::Seek(std::uint64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > 0x7FFFFFFFFFFFFFFFull)
    ThrowIoError("Cannot read " + Quoted(path_), "the place to read from lies beyond any file's end");
  if (!::SetFilePointerEx(Native(handle_), to, nullptr, FILE_BEGIN))
    VEXLOR_THROW_LAST("Cannot read " + Quoted(path_));
}

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(target), shown_(target) {
  if (target.empty()) ThrowIoError("Cannot write a file without a name", "");
  const std::string what = "Cannot write " + Quoted(shown_);
  if (IsDevicePath(target_)) ThrowIoError(what, kNotRegular);
  if (AttributesOf(target_) != kNoAttributes && IsLinkEntry(target_)) {
    // Write through a link to the file it names, so the link stays a link; a
    // link that leads nowhere is refused, never replaced.
    HANDLE file = OpenForInformation(target_);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        ThrowIoError(what, "it is a link to a missing file");
      ThrowSystemError(what, static_cast<int>(error));
    }
    const std::string real = FinalPath(file);
    ::CloseHandle(file);
    if (!real.empty()) target_ = real;
  }
  const std::string folder = FolderOf(target_);
  const std::string name = NameOf(target_);
  RemoveStaleTemps(folder, name, what);
  const DWORD attributes = AttributesOf(target_);
  const bool exists = attributes != kNoAttributes;
  HANDLE model = INVALID_HANDLE_VALUE;  // the target, whose access rights the new file takes
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowIoError(what, "it is a folder");
    if (attributes & FILE_ATTRIBUTE_READONLY) ThrowIoError(what, "the file is read-only");
    // Opening it for writing checks the right to write it and that it is a
    // file on a disk; a rename would split a file with more than one name.
    model = OpenRegular(target_, GENERIC_WRITE | READ_CONTROL,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, what);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(model, &info) && info.nNumberOfLinks > 1) inPlace_ = true;
  }
  struct Closer {
    HANDLE& file;
    ~Closer() {
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
  } closer{model};
  if (!inPlace_) {
    // Held without sharing until it has the target's name; with DELETE
    // access to rename it through this handle.
    const HANDLE file =
        CreateOwnFile(folder, name, ".tmp", GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, temp_);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = file;
    } else {
      DWORD error = ::GetLastError();
      // A folder the user may not write into, holding a file the user may write.
      if (!exists || error != ERROR_ACCESS_DENIED) {
        if (error == ERROR_DIRECTORY) error = ERROR_PATH_NOT_FOUND;  // a missing folder
        ThrowSystemError(what, static_cast<int>(error));
      }
      inPlace_ = true;
    }
  }
  // The new file keeps the old one's access rights, as a replace would; one
  // that cannot take them is written in place, where it keeps its own.
  if (!inPlace_ && exists && CopySecurity(model, Native(handle_)) != ERROR_SUCCESS) {
    Discard();
    inPlace_ = true;
  }
  // Until the commit the file is held only by a handle without read or write
  // access, which shares with everyone: a question asked meanwhile holds up
  // neither the game nor another copy saving the same file.
  if (inPlace_) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    ::CloseHandle(OpenRegular(target_, GENERIC_READ | GENERIC_WRITE, kShareAll, what));
    handle_ = OpenRegular(target_, FILE_READ_ATTRIBUTES, kShareAll, what);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) Discard();
}

void AtomicFileWriter::Discard() noexcept {
  // The temporary file goes through the handle that holds it.
  const bool deleted = handle_ && !temp_.empty() && DeleteOpen(Native(handle_));
  if (handle_) {
    ::CloseHandle(Native(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty() && !deleted) {
    const std::wstring temp = LongPath(temp_);
    Retried([&] { return ::DeleteFileW(temp.c_str()) != 0; });
  }
  temp_.clear();
}

void AtomicFileWriter::Write(const char* data, std::size_t count) {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  if (inPlace_) {
    pending_.append(data, count);
    return;
  }
  while (count > 0) {
    const DWORD wanted = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
    DWORD put = 0;
    if (!::WriteFile(Native(handle_), data, wanted, &put, nullptr) || put == 0) {
      const DWORD error = put == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : ::GetLastError();
      Discard();
      ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
    }
    data += put;
    count -= put;
  }
}

void AtomicFileWriter::KeepAccessOf(InputFile& source) {
  const std::string what = "Cannot write " + Quoted(shown_);
  if (!handle_) ThrowIoError(what, "an earlier step of this write failed");
  // No easier to read than its source: the new file takes the source's DACL
  // (a file written in place changes its own).
  HANDLE file = Native(handle_);
  DWORD error = ERROR_SUCCESS;
  if (inPlace_) {
    file = ::CreateFileW(LongPath(target_).c_str(), READ_CONTROL | WRITE_DAC,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) error = ::GetLastError();
  }
  if (error == ERROR_SUCCESS) error = CopySecurity(Native(source.handle_), file);
  if (inPlace_ && file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  if (error != ERROR_SUCCESS) {
    Discard();
    ThrowIoError(what, "its access rights cannot be made those of " + Quoted(source.Path()) + ": " +
                           SystemText(error));
  }
}

bool AtomicFileWriter::CommitInPlace(const std::optional<FileStamp>* expected) {
  const std::string what = "Cannot write " + Quoted(shown_);
  // Opened again without write or delete sharing, the file cannot change
  // under this handle: the last look holds until the write is done.
  ::CloseHandle(Native(handle_));
  handle_ = nullptr;
  handle_ = OpenRegular(target_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, what);
  const HANDLE file = Native(handle_);
  if (expected) {
    BY_HANDLE_FILE_INFORMATION info{};
    const std::optional<FileStamp> named = StampOf(shown_);
    if (!::GetFileInformationByHandle(file, &info) || !*expected || StampFrom(info) != **expected || !named ||
        !named->SameFile(StampFrom(info)))
      return false;
  }
  // The old content, put back when the new one cannot be written whole.
  std::string old;
  if (const DWORD error = ReadFromStart(file, old); error != ERROR_SUCCESS) {
    Discard();
    ThrowSystemError(what, static_cast<int>(error));
  }
  // A complete copy of it beside the file, held without sharing until the
  // write is done: a crash part way leaves it for the next save to put back.
  // A folder that takes no new file keeps it in memory only.
  std::string copy;
  HANDLE copyFile =
      CreateOwnFile(FolderOf(target_), NameOf(target_), ".old", GENERIC_READ | GENERIC_WRITE | DELETE, copy);
  if (copyFile == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT) {
      Discard();
      ThrowSystemError(what, static_cast<int>(error));
    }
    copy.clear();
  } else if (const DWORD error = RewriteInPlace(copyFile, old); error != ERROR_SUCCESS) {
    DeleteOpen(copyFile);
    ::CloseHandle(copyFile);
    Discard();
    ThrowSystemError(what, static_cast<int>(error));
  }
  auto dropCopy = [&] {
    if (copyFile == INVALID_HANDLE_VALUE) return;
    DeleteOpen(copyFile);
    ::CloseHandle(copyFile);
  };
  bool touched = false;
  auto fail = [&](DWORD error) {
    std::string reason = SystemText(error);
    if (touched && RewriteInPlace(file, old) != ERROR_SUCCESS) {
      // Say plainly that the file is damaged, and where its old content is.
      reason += NotRestoredNote(copy);
      if (copyFile != INVALID_HANDLE_VALUE) ::CloseHandle(copyFile);
    } else {
      dropCopy();
    }
    Discard();
    ThrowIoError(what, reason);
  };
  // Claim the room first, so a full disk stops the write before it begins.
  if (pending_.size() > old.size())
    if (const DWORD error = SetLength(file, pending_.size()); error != ERROR_SUCCESS) fail(error);
  touched = true;
  if (const DWORD error = WriteFromStart(file, pending_); error != ERROR_SUCCESS) fail(error);
  if (const DWORD error = SetLength(file, pending_.size()); error != ERROR_SUCCESS) fail(error);
  if (!::FlushFileBuffers(file)) fail(::GetLastError());
  dropCopy();
  handle_ = nullptr;
  committed_ = true;
  if (!::CloseHandle(file)) VEXLOR_THROW_LAST(what);
  if (const auto stamp = StampOf(target_)) written_ = *stamp;
  return true;
}

void AtomicFileWriter::Commit() { CommitChecked(nullptr); }

bool AtomicFileWriter::CommitIf(const std::optional<FileStamp>& expected) { return CommitChecked(&expected); }

namespace {

// Gives the open file `to` the attributes and creation time of the open file
// `from`, as a replace keeps them.
void CopyBasicInformation(HANDLE from, HANDLE to) {
  FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandleEx(from, FileBasicInfo, &basic, sizeof basic)) return;
  FILE_BASIC_INFO taken{};
  taken.CreationTime = basic.CreationTime;
  taken.FileAttributes = basic.FileAttributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                                 FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (taken.FileAttributes == 0) taken.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  ::SetFileInformationByHandle(to, FileBasicInfo, &taken, sizeof taken);
}

}  // namespace

bool AtomicFileWriter::CommitChecked(const std::optional<FileStamp>* expected) {
  const std::string what = "Cannot write " + Quoted(shown_);
  if (!handle_) ThrowIoError(what, "an earlier step of this write failed");
  if (inPlace_) return CommitInPlace(expected);
  const HANDLE file = Native(handle_);
  if (!synced_) {
    if (!::FlushFileBuffers(file)) {
      const DWORD error = ::GetLastError();
      Discard();
      ThrowSystemError(what, static_cast<int>(error));
    }
    synced_ = true;
  }
  const std::string replace = "Cannot replace " + Quoted(shown_);
  const std::wstring target = LongPath(target_);
  // The target, held from the last look to the end of the replacement without
  // sharing write or delete access: nobody writes, renames, deletes or
  // replaces it meanwhile, so the look and the replacement are one step. It
  // is renamed aside through this handle, and the temporary file, held
  // without sharing all along, takes its name through its own.
  HANDLE old = INVALID_HANDLE_VALUE;
  if (!Retried([&] {
        old = ::CreateFileW(target.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return old != INVALID_HANDLE_VALUE || ::GetLastError() == ERROR_FILE_NOT_FOUND;
      }))
    VEXLOR_THROW_LAST(replace);
  struct Closer {
    HANDLE file;
    ~Closer() {
      if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    }
  } closer{old};
  // The last look, at the file held.
  if (expected) {
    BY_HANDLE_FILE_INFORMATION info{};
    const std::optional<FileStamp> named = StampOf(shown_);
    if (old == INVALID_HANDLE_VALUE) {
      if (named != *expected) return false;
    } else if (!::GetFileInformationByHandle(old, &info) || !*expected || StampFrom(info) != **expected ||
               !named || !named->SameFile(StampFrom(info))) {
      return false;
    }
  }
  const std::string aside = AsideName(temp_);
  const std::wstring asideName = LongPath(aside);
  if (old != INVALID_HANDLE_VALUE) {
    CopyBasicInformation(old, file);
    if (!FileCalls().renameOpen(old, asideName.c_str())) {
      const DWORD error = ::GetLastError();
      Discard();
      ThrowSystemError(replace, static_cast<int>(error));
    }
  }
  if (!FileCalls().renameOpen(file, target.c_str())) {
    const DWORD error = ::GetLastError();
    // Someone made a new file of that name after the look: a changed file.
    if (error == ERROR_ALREADY_EXISTS && expected && old == INVALID_HANDLE_VALUE) return false;
    // The old file goes back to its place, or else both contents stay where
    // they are and the message says where.
    if (old != INVALID_HANDLE_VALUE && !FileCalls().renameOpen(old, target.c_str())) {
      const std::string kept = temp_;
      temp_.clear();
      Discard();
      ThrowSystemError(
          replace + " (its old content is in " + Quoted(aside) + ", the new one in " + Quoted(kept) + ")",
          static_cast<int>(error));
    }
    Discard();
    ThrowSystemError(replace, static_cast<int>(error));
  }
  if (old != INVALID_HANDLE_VALUE) DeleteOpen(old);  // else the next save's clean-up deletes it
  temp_.clear();
  committed_ = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info)) written_ = StampFrom(info);
  handle_ = nullptr;
  ::CloseHandle(file);  // flushed before: nothing is lost when the close fails
  return true;
}

}  // namespace vexlor

#undef VEXLOR_THROW_LAST
