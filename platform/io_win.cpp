// Windows implementation of the file access layer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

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
  return ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Opens a regular file on a disk; anything else (a device, a pipe, a
// console) is refused with `what` before it is used.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD share, const std::string& what) {
  if (IsDevicePath(path)) ThrowIoError(what, kNotRegular);
  HANDLE file =
      ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) VEXLOR_THROW_LAST(what);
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

// Removes the temporary files of `name` in `folder` that a crashed write left
// behind: a writer holds its file open without sharing, so deleting one that
// is in use fails; one whose process is gone, or that is older than
// kStaleTempSeconds, is left behind.
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
  const std::string prefix = TempNamePrefix(name);
  WIN32_FIND_DATAA found{};
  HANDLE search = ::FindFirstFileA(Joined(folder, prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  do {
    std::uint64_t pid = 0;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
        !ParseTempName(found.cFileName, prefix, pid))
      continue;
    const bool old = ticks(now) > ticks(found.ftLastWriteTime) &&
                     ticks(now) - ticks(found.ftLastWriteTime) > kStaleTempSeconds * 10000000ull;
    if (old || !ProcessRunning(pid)) ::DeleteFileA(Joined(folder, found.cFileName).c_str());
  } while (::FindNextFileA(search, &found));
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
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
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

bool IsLink(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path.empty()) ThrowIoError("Cannot open a file without a name for reading", "");
  const std::string what = "Cannot open " + Quoted(path) + " for reading";
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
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
  DWORD attributes = ::GetFileAttributesA(target_.c_str());
  bool exists = attributes != kNoAttributes;
  if (exists && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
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
    attributes = ::GetFileAttributesA(target_.c_str());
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
      HANDLE file = ::CreateFileA(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
  if (inPlace_) handle_ = OpenRegular(target_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, what);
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
    ::DeleteFileA(temp_.c_str());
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

void AtomicFileWriter::CommitInPlace() {
  const HANDLE file = Native(handle_);
  const std::string what = "Cannot write " + Quoted(shown_);
  // The old content, put back when the new one cannot be written whole.
  std::string old;
  char block[65536];
  for (DWORD got = 0;; old.append(block, got)) {
    if (!::ReadFile(file, block, sizeof block, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      Discard();
      ThrowSystemError(what, static_cast<int>(error));
    }
    if (got == 0) break;
  }
  auto fail = [&](DWORD error) {
    if (WriteFromStart(file, old) == ERROR_SUCCESS && SetLength(file, old.size()) == ERROR_SUCCESS)
      ::FlushFileBuffers(file);
    Discard();
    ThrowSystemError(what, static_cast<int>(error));
  };
  // Claim the room first, so a full disk stops the write before it begins.
  if (pending_.size() > old.size())
    if (const DWORD error = SetLength(file, pending_.size()); error != ERROR_SUCCESS) fail(error);
  if (const DWORD error = WriteFromStart(file, pending_); error != ERROR_SUCCESS) fail(error);
  if (const DWORD error = SetLength(file, pending_.size()); error != ERROR_SUCCESS) fail(error);
  if (!::FlushFileBuffers(file)) fail(::GetLastError());
  handle_ = nullptr;
  committed_ = true;
  if (!::CloseHandle(file)) VEXLOR_THROW_LAST(what);
  if (const auto stamp = StampOf(target_)) written_ = *stamp;
}

void AtomicFileWriter::Commit() {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  if (inPlace_) return CommitInPlace();
  if (!::FlushFileBuffers(Native(handle_))) {
    const DWORD error = ::GetLastError();
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
  }
  const HANDLE file = Native(handle_);
  handle_ = nullptr;
  if (!::CloseHandle(file)) {
    const DWORD error = ::GetLastError();
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
  }
  // ReplaceFile keeps the target's attributes and security; a new target, or
  // a volume that cannot replace, takes the plain move.
  bool replaced = false;
  DWORD error = ERROR_SUCCESS;
  if (::GetFileAttributesA(target_.c_str()) != kNoAttributes) {
    replaced = ::ReplaceFileA(target_.c_str(), temp_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                              nullptr, nullptr) != 0;
    if (!replaced) error = ::GetLastError();
  }
  if (!replaced) {
    if (::MoveFileExA(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      replaced = true;
    } else if (error == ERROR_SUCCESS) {
      error = ::GetLastError();
    }
  }
  if (!replaced) {
    Discard();
    ThrowSystemError("Cannot replace " + Quoted(shown_), static_cast<int>(error));
  }
  temp_.clear();
  committed_ = true;
  if (const auto stamp = StampOf(target_)) written_ = *stamp;
}

}  // namespace vexlor

#undef VEXLOR_THROW_LAST
