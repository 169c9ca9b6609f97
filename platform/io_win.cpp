// Windows implementation of the file access layer.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/file_calls_win.h"  // <windows.h>, lean and without min and max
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
  calls.replaceFile = [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup) {
    return ::ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  };
  calls.moveFile = [](const wchar_t* from, const wchar_t* to, DWORD flags) {
    return ::MoveFileExW(from, to, flags);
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

// Renaming a file that another program holds, or replacing one, fails with
// these as well (the writer made sure before that it may write the target).
bool HeldAgainstRename(DWORD error) {
  return HeldByAnother(error) || error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// Runs `attempt` (true when it worked) until it works, fails for another
// reason than a holder, or the wait is over. GetLastError is the attempt's.
template <class Attempt>
bool Retried(Attempt&& attempt, bool (*held)(DWORD) = HeldByAnother) {
  for (DWORD waited = 0, pause = 1;; waited += pause, pause = std::min<DWORD>(pause * 2, 100)) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (!held(error) || waited >= kHeldFileWaitMs) {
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

// The name under which a replace puts the old file aside: the temporary
// file's name ending with ".old" in place of ".tmp".
std::string AsideName(const std::string& temp) { return temp.substr(0, temp.size() - 4) + ".old"; }

// Removes the temporary files of `name` in `folder` that a crashed write left
// behind: a writer holds its file open without sharing, so deleting one that
// is in use fails; one whose process is gone, or that is older than
// kStaleTempSeconds, is left behind. So are old files put aside, once the
// target is back in its place.
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
  const std::string prefix = TempNamePrefix(name);
  const bool targetThere = AttributesOf(Joined(folder, name)) != kNoAttributes;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(LongPath(Joined(folder, prefix + "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  do {
    std::uint64_t pid = 0;
    const std::string entry = Narrow(found.cFileName);
    std::string parsed = entry;
    if (targetThere && parsed.size() > 4 && parsed.compare(parsed.size() - 4, 4, ".old") == 0)
      parsed.replace(parsed.size() - 4, 4, ".tmp");
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !ParseLeftoverTempName(parsed, name, pid))
      continue;
    const bool old = ticks(now) > ticks(found.ftLastWriteTime) &&
                     ticks(now) - ticks(found.ftLastWriteTime) > kStaleTempSeconds * 10000000ull;
    if (old || !ProcessRunning(pid)) ::DeleteFileW(LongPath(Joined(folder, entry)).c_str());
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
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

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(target), shown_(target) {
  if (target.empty()) ThrowIoError("Cannot write a file without a name", "");
  const std::string what = "Cannot write " + Quoted(shown_);
  if (IsDevicePath(target_)) ThrowIoError(what, kNotRegular);
  DWORD attributes = AttributesOf(target_);
  bool exists = attributes != kNoAttributes;
  if (exists && IsLinkEntry(target_)) {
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
    attributes = AttributesOf(target_);
    exists = attributes != kNoAttributes;
  }
  if (exists) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowIoError(what, "it is a folder");
    if (attributes & FILE_ATTRIBUTE_READONLY) ThrowIoError(what, "the file is read-only");
    // Opening it for writing checks the right to write it and that it is a
    // file on a disk; a rename would split a file with more than one name.
    HANDLE file =
        OpenRegular(target_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, what);
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(file, &info) && info.nNumberOfLinks > 1) inPlace_ = true;
    ::CloseHandle(file);
  }
  const std::string folder = FolderOf(target_);
  const std::string name = NameOf(target_);
  RemoveStaleTemps(folder, name);
  if (!inPlace_) {
    const std::string stem =
        Joined(folder, TempNamePrefix(name) + std::to_string(::GetCurrentProcessId()) + "-");
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER seed{};
    ::QueryPerformanceCounter(&seed);
    std::uint64_t state =
        static_cast<std::uint64_t>(seed.QuadPart) ^ (std::uint64_t(::GetTickCount64()) << 20);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
      std::string candidate = stem;
      for (int i = 0; i < 6; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        candidate += kLetters[(state >> 33) % 36];
      }
      candidate += ".tmp";
      // Not shared with anyone while it is written: no other writer can take
      // it for a leftover and delete it.
      HANDLE file = ::CreateFileW(LongPath(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        temp_ = candidate;
        handle_ = file;
        error = ERROR_SUCCESS;
      } else {
        error = ::GetLastError();
      }
    }
    if (error != ERROR_SUCCESS) {
      // A folder the user may not write into, holding a file the user may write.
      if (!exists || error != ERROR_ACCESS_DENIED) {
        if (error == ERROR_DIRECTORY) error = ERROR_PATH_NOT_FOUND;  // a missing folder
        ThrowSystemError(what, static_cast<int>(error));
      }
      inPlace_ = true;
    }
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
  if (handle_) {
    ::CloseHandle(Native(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty()) {
    const std::wstring temp = LongPath(temp_);
    Retried([&] { return ::DeleteFileW(temp.c_str()) != 0; });
    temp_.clear();
  }
}

namespace {

// Writes all bytes at the start of the file; ERROR_SUCCESS or the error.
DWORD WriteFromStart(HANDLE file, const std::string& bytes) {
  LARGE_INTEGER zero{};
  if (!::SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return ::GetLastError();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD wanted = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD put = 0;
    if (!::WriteFile(file, bytes.data() + done, wanted, &put, nullptr)) return ::GetLastError();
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

}  // namespace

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

void AtomicFileWriter::KeepAccessOf(InputFile&) {
  // A new file on Windows takes the security of its folder, as the file
  // beside it did.
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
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
  char block[65536];
  LARGE_INTEGER start{};
  ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  for (DWORD got = 0;; old.append(block, got)) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      Discard();
      ThrowSystemError(what, static_cast<int>(error));
    }
    if (got == 0) break;
  }
  bool touched = false;
  auto fail = [&](DWORD error) {
    std::string reason = SystemText(error);
    if (touched) {
      if (WriteFromStart(file, old) == ERROR_SUCCESS && SetLength(file, old.size()) == ERROR_SUCCESS)
        ::FlushFileBuffers(file);
      else
        reason += "; the file could not be restored and may be damaged";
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
  handle_ = nullptr;
  committed_ = true;
  if (!::CloseHandle(file)) VEXLOR_THROW_LAST(what);
  if (const auto stamp = StampOf(target_)) written_ = *stamp;
  return true;
}

void AtomicFileWriter::Commit() { CommitChecked(nullptr); }

bool AtomicFileWriter::CommitIf(const std::optional<FileStamp>& expected) { return CommitChecked(&expected); }

bool AtomicFileWriter::CommitChecked(const std::optional<FileStamp>* expected) {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  if (inPlace_) return CommitInPlace(expected);
  if (!synced_) {
    if (!::FlushFileBuffers(Native(handle_))) {
      const DWORD error = ::GetLastError();
      Discard();
      ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
    }
    synced_ = true;
  }
  // The last look, right before the replacement.
  if (expected && StampOf(shown_) != *expected) return false;
  // Fresh, and of a running process, the closed temporary file is no
  // leftover to another copy's clean-up until it has the target's name.
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  ::SetFileTime(Native(handle_), nullptr, nullptr, &now);
  const HANDLE file = Native(handle_);
  handle_ = nullptr;
  if (!::CloseHandle(file)) {
    const DWORD error = ::GetLastError();
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
  }
  // ReplaceFile keeps the target's attributes and security. It puts the old
  // file aside under a name of its own first, so a replace that stops half
  // way leaves the old file there to put back.
  const std::string aside = AsideName(temp_);
  const std::wstring target = LongPath(target_), temp = LongPath(temp_), oldFile = LongPath(aside);
  const bool existed = AttributesOf(target_) != kNoAttributes;
  bool replaced = false;
  DWORD error = ERROR_SUCCESS;
  if (existed) {
    replaced =
        Retried([&] { return FileCalls().replaceFile(target.c_str(), temp.c_str(), oldFile.c_str()) != 0; },
                HeldAgainstRename);
    if (!replaced) error = ::GetLastError();
  }
  if (!replaced) {
    // A new target, a volume that cannot replace, or a replace that moved
    // the old file aside but not the new one in: the plain move.
    replaced = Retried(
        [&] {
          return FileCalls().moveFile(temp.c_str(), target.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        },
        HeldAgainstRename);
    if (!replaced && error == ERROR_SUCCESS) error = ::GetLastError();
  }
  const bool oldAside = ::GetFileAttributesW(oldFile.c_str()) != kNoAttributes;
  if (replaced) {
    if (oldAside) Retried([&] { return ::DeleteFileW(oldFile.c_str()) != 0; });
    temp_.clear();
    committed_ = true;
    if (const auto stamp = StampOf(target_)) written_ = *stamp;
    return true;
  }
  const std::string what = "Cannot replace " + Quoted(shown_);
  if (existed && AttributesOf(target_) == kNoAttributes) {
    // The old file has left the target's place: it goes back, or else
    // both contents stay where they are and the message says where.
    const bool back = oldAside && Retried(
                                      [&] {
                                        return FileCalls().moveFile(oldFile.c_str(), target.c_str(),
                                                                    MOVEFILE_WRITE_THROUGH) != 0;
                                      },
                                      HeldAgainstRename);
    if (!back) {
      const std::string kept = temp_;
      temp_.clear();
      Discard();
      ThrowSystemError(what +
                           (oldAside ? " (its old content is in " + Quoted(aside) + ", the new one in "
                                     : " (its new content is in ") +
                           Quoted(kept) + ")",
                       static_cast<int>(error));
    }
  }
  Discard();
  ThrowSystemError(what, static_cast<int>(error));
}

}  // namespace vexlor

#undef VEXLOR_THROW_LAST
