// POSIX implementation of the file access layer.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileStamp StampFrom(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Why a file that is neither a regular file nor a folder is refused.
const char* NotRegularReason(mode_t mode) {
  if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  return "it is not a regular file";
}

// Refuses, with `what` and the reason, anything but a regular file.
void RequireRegular(const struct stat& st, const std::string& what) {
  if (S_ISDIR(st.st_mode)) ThrowSystemError(what, EISDIR);
  if (!S_ISREG(st.st_mode)) ThrowIoError(what, NotRegularReason(st.st_mode));
}

// Opens a regular file without ever waiting: a pipe without a writer or a
// device would block a plain open, so the file is opened non-blocking (and
// never as the controlling terminal), checked and only then used.
int OpenRegular(const std::string& path, int flags, const std::string& what) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RequireRegular(st, what);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    ThrowSystemError(what, error);
  }
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowSystemError(what, error);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    RequireRegular(st, what);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

bool ProcessRunning(std::uint64_t pid) {
  if (pid == 0 || pid > static_cast<std::uint64_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Removes the temporary files of `name` in `folder` that a crashed write left
// behind. A writer holds its file locked from right after creating it to its
// end; a file nobody holds is left behind when its writer's process is gone,
// or when it is older than kStaleTempSeconds (its process id reused since).
void RemoveStaleTemps(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = TempNamePrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    std::uint64_t pid = 0;
    if (!ParseTempName(entry->d_name, prefix, pid)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    int fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | flags);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      const bool old = std::time(nullptr) - held.st_mtime > kStaleTempSeconds;
      // Still the very file locked: never remove one that took its name since.
      if ((old || !ProcessRunning(pid)) && ::lstat(path.c_str(), &named) == 0 &&
          named.st_dev == held.st_dev && named.st_ino == held.st_ino)
        ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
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

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StampFrom(st);
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

InputFile::InputFile(const std::string& path) : path_(path) {
  if (path.empty()) ThrowIoError("Cannot open a file without a name for reading", "");
  handle_ = Handle(OpenRegular(path, O_RDONLY, "Cannot open " + Quoted(path) + " for reading"));
}

InputFile::~InputFile() {
  if (handle_) ::close(Fd(handle_));
}

std::uint64_t InputFile::Size() {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) VEXLOR_THROW_ERRNO("Cannot get the size of " + Quoted(path_));
  return static_cast<std::uint64_t>(st.st_size);
}

FileStamp InputFile::Stamp() {
  struct stat st {};
  if (::fstat(Fd(handle_), &st) != 0) VEXLOR_THROW_ERRNO("Cannot get the state of " + Quoted(path_));
  return StampFrom(st);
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
  const std::string what = "Cannot write " + Quoted(shown_);
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    // Write through a link to the file it names, so the link stays a link; a
    // link that leads nowhere (or to itself) is refused, never replaced.
    char* real = ::realpath(target.c_str(), nullptr);
    if (!real) {
      const int error = errno;
      if (S_ISLNK(st.st_mode) && error == ENOENT) ThrowIoError(what, "it is a link to a missing file");
      ThrowSystemError(what, error);
    }
    target_ = real;
    std::free(real);
  }
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists) {
    RequireRegular(st, what);
    // Refuse read-only files also for root, who could write them anyway.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) ThrowIoError(what, "the file is read-only");
    if (::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) VEXLOR_THROW_ERRNO(what);
    // A rename would split a file with more than one name from its other
    // names, and would make another user's file ours: write those in place.
    inPlace_ = st.st_nlink > 1 || (::geteuid() != 0 && st.st_uid != ::geteuid());
  }
  const std::string folder = FolderOf(target_);
  const std::string name = NameOf(target_);
  RemoveStaleTemps(folder, name);
  if (!inPlace_) {
    std::string pattern = folder + "/" + TempNamePrefix(name) + std::to_string(::getpid()) + "-XXXXXX.tmp";
    const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
      temp_ = pattern;
      handle_ = Handle(fd);
      // Held until the write ends, so no other writer takes it for a leftover.
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
    } else {
      // A folder the user may not write into, holding a file the user may write.
      const int error = errno;
      if (!exists || (error != EACCES && error != EPERM)) ThrowSystemError(what, error);
      inPlace_ = true;
    }
  }
  if (inPlace_) {
    handle_ = Handle(OpenRegular(target_, O_RDWR, what));
    return;
  }
  const int fd = Fd(handle_);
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
    ThrowSystemError(what, error);
  }
  if (!exists) return;
  if (::geteuid() == 0) {
    // Root hands the new file to the old one's owner; when that fails the
    // file stays root's, which loses nothing.
    if (::fchown(fd, st.st_uid, st.st_gid) != 0) errno = 0;
    return;
  }
  // The new file must also keep the old one's group; where that is not
  // allowed, the file is written in place.
  struct stat made {};
  if (::fstat(fd, &made) == 0 && made.st_gid == st.st_gid) return;
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0) return;
  Discard();
  inPlace_ = true;
  handle_ = Handle(OpenRegular(target_, O_RDWR, what));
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
  if (inPlace_) {
    pending_.append(data, count);
    return;
  }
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

namespace {

// Writes all bytes at `offset`; 0 or the error code.
int WriteAt(int fd, const std::string& bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

void AtomicFileWriter::CommitInPlace() {
  const int fd = Fd(handle_);
  const std::string what = "Cannot write " + Quoted(shown_);
  // The old content, put back when the new one cannot be written whole.
  std::string old;
  char block[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, off_t(old.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      Discard();
      ThrowSystemError(what, error);
    }
    if (got == 0) break;
    old.append(block, static_cast<std::size_t>(got));
  }
  auto fail = [&](int error) {
    if (WriteAt(fd, old, 0) == 0 && ::ftruncate(fd, off_t(old.size())) == 0) ::fsync(fd);
    Discard();
    ThrowSystemError(what, error);
  };
  // Claim the room first, so a full disk stops the write before it begins.
  if (pending_.size() > old.size()) {
    const int error = ::posix_fallocate(fd, 0, off_t(pending_.size()));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) fail(error);
  }
  if (const int error = WriteAt(fd, pending_, 0); error != 0) fail(error);
  if (::ftruncate(fd, off_t(pending_.size())) != 0 || ::fsync(fd) != 0) fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0) written_ = StampFrom(st);
  handle_ = nullptr;
  committed_ = true;
  if (::close(fd) != 0) VEXLOR_THROW_ERRNO(what);
}

void AtomicFileWriter::Commit() {
  if (!handle_) ThrowIoError("Cannot write " + Quoted(shown_), "an earlier step of this write failed");
  if (inPlace_) return CommitInPlace();
  const int fd = Fd(handle_);
  if (::fsync(fd) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError("Cannot write " + Quoted(shown_), error);
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0) written_ = StampFrom(st);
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
