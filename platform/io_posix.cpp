// POSIX implementation of the file access layer.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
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
  // Another user's process cannot be signalled, but it runs.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// How long a writer waits for another copy of the program to finish its
// last look at a file and its replacement.
constexpr int kLockWaitMilliseconds = 5000;

// Takes an exclusive advisory lock on `fd`, waiting a bounded time; false
// when someone else holds it all that time.
bool LockWithin(int fd) {
  for (int waited = 0;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || waited >= kLockWaitMilliseconds) return false;
    ::usleep(5000);
    waited += 5;
  }
}

constexpr const char* kLockedReason = "another program holds it locked";

// The file a name holds, locked for a writer's last look and its
// replacement: every writer of the program takes this lock first, so no
// other copy replaces the file between the look and the replacement. No file
// (or one that cannot be opened) holds no lock.
class TargetLock {
 public:
  TargetLock(const std::string& path, const std::string& what) {
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (int attempt = 0; attempt < 100; ++attempt) {
      int fd = ::open(path.c_str(), O_RDONLY | flags);
      if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | flags);
      if (fd < 0) return;
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
        ::close(fd);
        return;
      }
      if (!LockWithin(fd)) {
        ::close(fd);
        ThrowIoError(what, kLockedReason);
      }
      // Replaced while this waited: lock the file that holds the name now.
      if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        fd_ = fd;
        return;
      }
      ::close(fd);
    }
  }
  ~TargetLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  TargetLock(const TargetLock&) = delete;
  TargetLock& operator=(const TargetLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes all bytes at `offset`; 0 or the error code. `touched` becomes true
// once any byte reached the file.
int WriteAt(int fd, std::string_view bytes, off_t offset, bool* touched = nullptr) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    if (touched) *touched = true;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// The whole content of an open file, read from its start; 0 or the error code.
int ReadAllAt(int fd, std::string& content) {
  content.clear();
  char block[65536];
  for (;;) {
    const ssize_t got = ::pread(fd, block, sizeof block, off_t(content.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    content.append(block, static_cast<std::size_t>(got));
  }
}

// Puts `content` into the file open as `fd` in place and syncs it; 0 or the
// error code.
int RewriteInPlace(int fd, std::string_view content) {
  if (const int error = WriteAt(fd, content, 0); error != 0) return error;
  if (::ftruncate(fd, off_t(content.size())) != 0 || ::fsync(fd) != 0) return errno;
  return 0;
}

// Gives the new file `fd` the owner, group and permissions of `model`, the
// owner before the permissions (a change of owner clears set-user-id). Root
// hands the file to the model's owner; when that fails the file stays
// root's, which loses nothing. Anyone else gives it the model's group where
// allowed; without it the group's rights are dropped, so they go to no other
// group. Returns 0, kGroupRefused or the error code.
constexpr int kGroupRefused = -1;
int TakeAccess(int fd, const struct stat& model) {
  bool group = true;
  if (::geteuid() == 0) {
    if (::fchown(fd, model.st_uid, model.st_gid) != 0) errno = 0;
  } else {
    struct stat made {};
    if (::fstat(fd, &made) != 0 || made.st_gid != model.st_gid)
      group = ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) == 0;
  }
  const mode_t mode = group ? model.st_mode & 07777 : model.st_mode & 07707;
  if (::fchmod(fd, mode) != 0) return errno;
  return group ? 0 : kGroupRefused;
}

// Copies the "user." extended attributes of `from` to the open file `to`, as
// copying tools do; what the file system cannot hold is left out.
void CopyUserAttributes(const std::string& from, int to) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::listxattr(from.c_str(), names.data(), names.size());
  if (size <= 0) return;
  names.resize(static_cast<std::size_t>(size));
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    if (std::strncmp(name, "user.", 5) != 0) continue;
    ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = ::getxattr(from.c_str(), name, value.data(), value.size());
    if (length >= 0) ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0);
  }
}

// True while the name `path` holds the very file open as `fd`.
bool StillNamed(const std::string& path, int fd) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

// Puts the content an interrupted in-place write kept in `copy` (open as
// `fd`) back into `target`, unless the target has been written since, long
// after (then the copy is out of date). Raises IoError, saying where the
// copy is, when it cannot be put back.
void RestoreOldContent(const std::string& target, const std::string& copy, int fd, const struct stat& held,
                       const std::string& what) {
  struct stat now {};
  if (::stat(target.c_str(), &now) == 0 && CopyStillCurrent(held.st_mtime, now.st_mtime)) {
    auto fail = [&](int error) { ThrowIoError(what, InterruptedSaveNote(copy, std::strerror(error))); };
    std::string content;
    if (const int error = ReadAllAt(fd, content); error != 0) fail(error);
    const int out = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out < 0) fail(errno);
    const int error = RewriteInPlace(out, content);
    ::close(out);
    if (error != 0) fail(error);
  }
  if (StillNamed(copy, fd)) ::unlink(copy.c_str());
}

// Deals with what crashed writes of `name` in `folder` left behind. A writer
// holds its files locked from right after creating them to its end; a file
// nobody holds is left behind when its writer's process is gone, or when it
// is older than kStaleTempSeconds (its process id reused since). Temporary
// files of the target and of files named after it are removed; a copy of
// old content goes back into the target.
void RemoveStaleTemps(const std::string& folder, const std::string& name, const std::string& what) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const std::string prefix = TempNamePrefix(name);
  struct Closer {
    DIR* dir;
    ~Closer() { ::closedir(dir); }
  } closer{dir};
  while (const dirent* entry = ::readdir(dir)) {
    std::uint64_t pid = 0;
    const bool old = ParseTempName(entry->d_name, prefix, pid, ".old");
    if (!old && !ParseLeftoverTempName(entry->d_name, name, pid)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
    int fd = ::open(path.c_str(), O_RDONLY | flags);
    if (fd < 0 && !old) fd = ::open(path.c_str(), O_WRONLY | flags);
    if (fd < 0) continue;
    struct Guard {
      int fd;
      ~Guard() { ::close(fd); }
    } guard{fd};
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) continue;
    const bool aged = std::time(nullptr) - held.st_mtime > kStaleTempSeconds;
    if (!aged && ProcessRunning(pid)) continue;
    if (old) {
      RestoreOldContent(folder + "/" + name, path, fd, held, what);
      continue;
    }
    // Still the very file locked: never remove one that took its name since.
    if (StillNamed(path, fd)) ::unlink(path.c_str());
  }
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

std::string LinkDestination(const std::string& path) {
  if (!IsLink(path)) return {};
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string destination = real;
  std::free(real);
  return destination;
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

void InputFile::Seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
    ThrowIoError("Cannot read " + Quoted(path_), "the place to read from lies beyond any file's end");
  if (::lseek(Fd(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
    VEXLOR_THROW_ERRNO("Cannot read " + Quoted(path_));
}

AtomicFileWriter::AtomicFileWriter(const std::string& target) : target_(target), shown_(target) {
  if (target.empty()) ThrowIoError("Cannot write a file without a name", "");
  const std::string what = "Cannot write " + Quoted(shown_);
  if (NameOf(target).size() > NAME_MAX)
    ThrowIoError(what,
                 "its name is longer than the " + std::to_string(NAME_MAX) + " bytes a file name may have");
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
  RemoveStaleTemps(folder, name, what);
  if (!inPlace_) {
    std::string pattern = folder + "/" + TempNamePrefix(name) + std::to_string(::getpid()) + "-XXXXXX.tmp";
    const int fd = ::mkostemps(pattern.data(), 4, O_CLOEXEC);
    if (fd >= 0) {
      temp_ = pattern;
      handle_ = Handle(fd);
      // Held until it has the target's name, so no other writer takes it
      // for a leftover.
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
  if (!exists) {
    // A new file gets the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) {
      const int error = errno;
      Discard();
      ThrowSystemError(what, error);
    }
    return;
  }
  // The new file keeps the old one's owner, group and permissions; where
  // the user may not give it the group, the file is written in place.
  const int error = TakeAccess(fd, st);
  if (error > 0) {
    Discard();
    ThrowSystemError(what, error);
  }
  if (error == 0) {
    CopyUserAttributes(target_, fd);
    return;
  }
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

void AtomicFileWriter::KeepAccessOf(InputFile& source) {
  const std::string what = "Cannot write " + Quoted(shown_);
  if (!handle_) ThrowIoError(what, "an earlier step of this write failed");
  struct stat model {};
  if (::fstat(Fd(source.handle_), &model) != 0)
    VEXLOR_THROW_ERRNO("Cannot get the state of " + Quoted(source.Path()));
  const int fd = Fd(handle_);
  if (!inPlace_) {
    if (const int error = TakeAccess(fd, model); error > 0) {
      Discard();
      ThrowSystemError(what, error);
    }
    return;
  }
  // Written in place, the file keeps its owner: it may grant no more than the source.
  struct stat own {};
  if (::fstat(fd, &own) != 0) VEXLOR_THROW_ERRNO(what);
  const mode_t mode = own.st_mode & 07777;
  if ((mode & ~(model.st_mode & 07777)) != 0 && ::fchmod(fd, mode & model.st_mode & 07777) != 0) {
    Discard();
    ThrowIoError(what, "it would let more users read it than " + Quoted(source.Path()) +
                           ", and its permissions cannot be changed");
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

// The stamp of the file open as `fd` while `path` still leads to it.
std::optional<FileStamp> StampWhileNamed(const std::string& path, int fd) {
  struct stat held {};
  const std::optional<FileStamp> named = StampOf(path);
  if (::fstat(fd, &held) != 0 || !named || !named->SameFile(StampFrom(held))) return std::nullopt;
  return StampFrom(held);
}

}  // namespace

bool AtomicFileWriter::CommitInPlace(const std::optional<FileStamp>* expected) {
  const int fd = Fd(handle_);
  const std::string what = "Cannot write " + Quoted(shown_);
  // Locked from the last look to the end of the write (released at close).
  if (!LockWithin(fd)) ThrowIoError(what, kLockedReason);
  if (expected) {
    const std::optional<FileStamp> now = StampWhileNamed(shown_, fd);
    if (!now || !*expected || *now != **expected) {
      ::flock(fd, LOCK_UN);
      return false;
    }
  }
  // The old content, put back when the new one cannot be written whole.
  std::string old;
  if (const int error = ReadAllAt(fd, old); error != 0) {
    Discard();
    ThrowSystemError(what, error);
  }
  // A complete copy of it beside the file, held locked until the write is
  // done: a crash part way leaves it for the next save to put back. A
  // folder that takes no new file keeps it in memory only.
  std::string copy =
      FolderOf(target_) + "/" + TempNamePrefix(NameOf(target_)) + std::to_string(::getpid()) + "-XXXXXX.old";
  const int copyFd = ::mkostemps(copy.data(), 4, O_CLOEXEC);
  if (copyFd < 0) {
    const int error = errno;
    if (error != EACCES && error != EPERM && error != EROFS) {
      Discard();
      ThrowSystemError(what, error);
    }
    copy.clear();
  } else {
    ::flock(copyFd, LOCK_EX);
    const int error = RewriteInPlace(copyFd, old);
    if (error != 0) {
      ::unlink(copy.c_str());
      ::close(copyFd);
      Discard();
      ThrowSystemError(what, error);
    }
  }
  auto dropCopy = [&] {
    if (copy.empty()) return;
    ::unlink(copy.c_str());
    ::close(copyFd);
  };
  bool touched = false;
  auto fail = [&](int error) {
    std::string reason = std::strerror(error);
    if (touched && RewriteInPlace(fd, old) != 0) {
      // Say plainly that the file is damaged, and where its old content is.
      reason += NotRestoredNote(copy);
      if (!copy.empty()) ::close(copyFd);
    } else {
      dropCopy();
    }
    Discard();
    ThrowIoError(what, reason);
  };
  // Claim the room first, so a full disk stops the write before it begins.
  if (pending_.size() > old.size()) {
    const int error = ::posix_fallocate(fd, 0, off_t(pending_.size()));
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) fail(error);
  }
  if (const int error = WriteAt(fd, pending_, 0, &touched); error != 0) fail(error);
  if (::ftruncate(fd, off_t(pending_.size())) != 0 || ::fsync(fd) != 0) fail(errno);
  dropCopy();
  struct stat st {};
  if (::fstat(fd, &st) == 0) written_ = StampFrom(st);
  handle_ = nullptr;
  committed_ = true;
  if (::close(fd) != 0) VEXLOR_THROW_ERRNO(what);
  return true;
}

bool AtomicFileWriter::CommitChecked(const std::optional<FileStamp>* expected) {
  const std::string what = "Cannot write " + Quoted(shown_);
  if (!handle_) ThrowIoError(what, "an earlier step of this write failed");
  if (inPlace_) return CommitInPlace(expected);
  const int fd = Fd(handle_);
  if (!synced_) {
    if (::fsync(fd) != 0) {
      const int error = errno;
      Discard();
      ThrowSystemError(what, error);
    }
    synced_ = true;
  }
  const std::string replace = "Cannot replace " + Quoted(shown_);
  // The last look and the rename under the target's lock.
  const TargetLock lock(target_, replace);
  if (expected && StampOf(shown_) != *expected) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0) written_ = StampFrom(st);
  // The temporary file stays locked until it has the target's name: another
  // copy's clean-up never takes it for a leftover meanwhile.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    Discard();
    ThrowSystemError(replace, error);
  }
  temp_.clear();
  committed_ = true;
  handle_ = nullptr;
  ::close(fd);  // synced before: nothing is lost when the close fails
  // Make the rename itself durable.
  const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

void AtomicFileWriter::Commit() { CommitChecked(nullptr); }

bool AtomicFileWriter::CommitIf(const std::optional<FileStamp>& expected) { return CommitChecked(&expected); }

}  // namespace vexlor

#undef VEXLOR_THROW_ERRNO
