// POSIX implementation of the file access layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io.h"

namespace vexlor {
namespace {

int Fd(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1; }
void* Handle(int fd) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1); }

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

int LastSystemError() { return errno; }

void ThrowSystemError(const std::string& what, int code) { ThrowIoError(what, std::strerror(code)); }

// The error code is taken before the message is built, which may allocate.
#define VEXLOR_THROW_ERRNO(what)          \
  do {                                    \
    const int error_ = LastSystemError(); \
    ThrowSystemError((what), error_);     \
  } while (false)

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path.empty()) ThrowIoError("Cannot open a file without a name for reading", "");
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) VEXLOR_THROW_ERRNO("Cannot open " + Quoted(path) + " for reading");
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowSystemError("Cannot open " + Quoted(path) + " for reading", EISDIR);
  }
  handle_ = Handle(fd);
}

InputFile::~InputFile() {
  if (handle_) ::close(Fd(handle_));
}

std::uint64_t InputFile::Size() {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) VEXLOR_THROW_ERRNO("Cannot get the size of " + Quoted(path_));
  return static_cast<std::uint64_t>(st.st_size);
}

std::size_t InputFile::ReadSome(char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(Fd(handle_), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) VEXLOR_THROW_ERRNO("Cannot read " + Quoted(path_));
  }
}

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(target), shown_(target) {
  if (target.empty()) ThrowIoError("Cannot write a file without a name", "");
  // Write through a link to the file it names, so the link stays a link.
  if (char* real = ::realpath(target.c_str(), nullptr)) {
    target_ = real;
    std::free(real);
  }
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) ThrowSystemError("Cannot write " + Quoted(shown_), EISDIR);
    // Refuse read-only files also for root, who could write them anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target_.c_str(), W_OK) != 0)
      ThrowIoError("Cannot write " + Quoted(shown_), "the file is read-only");
  }
  std::string pattern = FolderOf(target_) + "/.vexlor-XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) VEXLOR_THROW_ERRNO("Cannot write " + Quoted(shown_));
  temp_ = pattern;
  handle_ = Handle(fd);
  // The new file keeps the old one's permissions; a new file gets the usual ones.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), error);
  }
  // Root hands the new file to the old one's owner; when that fails the file
  // stays root's, which loses nothing.
  if (exists && ::geteuid() == 0 && ::fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_) Discard();
}

void AtomicFileWriter::Discard() noexcept {
  if (handle_) {
    ::close(Fd(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

void AtomicFileWriter::Write(const char* data, std::size_t count) {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  while (count > 0) {
    const ssize_t put = ::write(Fd(handle_), data, count);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      Discard();
      ThrowSystemError("Cannot write " + Quoted(shown_), error);
    }
    if (put == 0) {
      Discard();
      ThrowSystemError("Cannot write " + Quoted(shown_), ENOSPC);
    }
    data += put;
    count -= static_cast<std::size_t>(put);
  }
}

void AtomicFileWriter::Commit() {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  const int fd = Fd(handle_);
  if (::fsync(fd) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), error);
  }
  handle_ = nullptr;
  if (::close(fd) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), error);
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError("Cannot replace " + Quoted(shown_), error);
  }
  temp_.clear();
  committed_ = true;
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace vexlor

#undef VEXLOR_THROW_ERRNO
