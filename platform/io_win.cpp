// Windows implementation of the file access layer.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform/io.h"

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

}  // namespace

int LastSystemError() { return static_cast<int>(::GetLastError()); }

void ThrowSystemError(const std::string& what, int code) {
  ThrowIoError(what, SystemText(static_cast<DWORD>(code)));
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path.empty()) ThrowIoError("Cannot open a file without a name for reading", "");
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes != kNoAttributes && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    ThrowIoError("Cannot open " + Quoted(path) + " for reading", "it is a folder");
  // Other programs may go on reading and writing the file meanwhile.
  HANDLE file =
      ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) VEXLOR_THROW_LAST("Cannot open " + Quoted(path) + " for reading");
  handle_ = file;
}

InputFile::~InputFile() {
  if (handle_) ::CloseHandle(Native(handle_));
}

std::uint64_t InputFile::Size() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(Native(handle_), &size)) VEXLOR_THROW_LAST("Cannot get the size of " + Quoted(path_));
  return static_cast<std::uint64_t>(size.QuadPart);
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
  const DWORD attributes = ::GetFileAttributesA(target_.c_str());
  if (attributes != kNoAttributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
      ThrowIoError("Cannot write " + Quoted(shown_), "it is a folder");
    if (attributes & FILE_ATTRIBUTE_READONLY)
      ThrowIoError("Cannot write " + Quoted(shown_), "the file is read-only");
  }
  char temp[MAX_PATH + 1] = {};
  if (::GetTempFileNameA(FolderOf(target_).c_str(), "vxl", 0, temp) == 0) {
    DWORD error = ::GetLastError();
    if (error == ERROR_DIRECTORY) error = ERROR_PATH_NOT_FOUND;  // a missing folder
    ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
  }
  temp_ = temp;  // GetTempFileNameA has created the file; from here on Discard() removes it
  HANDLE file = ::CreateFileA(temp_.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), static_cast<int>(error));
  }
  handle_ = file;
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

void AtomicFileWriter::Write(const char* data, std::size_t count) {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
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

void AtomicFileWriter::Commit() {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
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
}

}  // namespace vexlor

#undef VEXLOR_THROW_LAST
