// File access shared by every reader and writer of the program.
//
// Every failure raises IoError with a message that says what failed, on which
// file and why, for example
//   Cannot open "/games/sam/Players/Player3.plr" for reading: No such file or directory
// Readers and writers take only regular files: a pipe, a socket, a device or
// (on Windows) a device name such as "CON" is refused at once, never waited on.
//
// Writers never touch the target until the whole new content is safely on
// disk: they write a temporary file in the same folder and replace the target
// with it only after the write, flush and sync succeeded. The replacement
// keeps the file's permissions, owner and group (where the user may set
// them) and its "user." extended attributes. Where that rename would change
// the file itself (a folder the user may not write, a file with more than one
// name, a file owned by someone else, a group the user may not give) they
// write the file in place instead, as the last step: a complete copy of the
// old content is kept in a hidden file beside it until that write is done,
// and the old content is put back when the write fails.
//
// A writer can be told which file it expects to replace (CommitIf): it looks
// again right before the replacement, holding the target locked meanwhile
// (on POSIX systems an advisory lock that every writer of this program
// takes; on Windows the target open without sharing write or delete access,
// renamed aside through that handle while the temporary file takes its name
// through its own), and replaces nothing when the file changed after that
// stamp.
//
// Temporary files are named ".<target name>.vexlor-<process id>-<random>.tmp",
// the copies of old content ".<target name>.vexlor-<process id>-<random>.old";
// both are held locked (on Windows: open without sharing) while they are in
// use. Each write first deals with what a crash left behind, nobody holds and
// whose writer has ended (or that is older than a minute, when the process id
// has been reused): the temporary files of its target and of files named
// after it (its backup) are removed, and a copy of old content is put back
// into the target it was taken from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexlor {

class IoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The path in double quotes, as messages show it.
std::string Quoted(const std::string& path);

// Raises IoError "<what>: <reason>".
[[noreturn]] void ThrowIoError(const std::string& what, std::string_view reason);
// The system's code of the last error (errno, or GetLastError on Windows).
// Take it before building a message: building may disturb it.
int LastSystemError();
// Raises IoError "<what>: <the system's text for the error code>".
[[noreturn]] void ThrowSystemError(const std::string& what, int code);

// The text of the error box: a full stop is added when the message's last
// character comes after "." in character order (so not after "!" or ".").
std::string ErrorBoxText(const std::string& message);

// True when a regular file (not a folder) of that name exists.
bool FileExists(const std::string& path);

// Which file a path leads to and the state of its content: the device and
// file number (volume and file index on Windows), the size and the time of
// the last change.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds (100 ns steps on Windows)
  bool SameFile(const FileStamp& other) const { return device == other.device && file == other.file; }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file the path leads to now, following links; nothing when
// no file is there.
std::optional<FileStamp> StampOf(const std::string& path);
// True when the path itself is a symbolic link.
bool IsLink(const std::string& path);

// How the file at a path relates to the one read from it earlier.
enum class FileChange {
  None,      // the same file with the same size and time
  Changed,   // rewritten, replaced or removed since
  Relinked,  // now a link that leads to another file
};
// `readThrough` is the file name the path led to when it was read (see
// ResolvedPath); empty when the path was no link then. Relinked means the
// path now leads through a link to another name; a file replaced under the
// same name (also the destination of a link) is Changed.
FileChange ChangeSince(const std::string& path, const FileStamp& read, const std::string& readThrough = {});
// The name of the file a path leads to through links; empty when the path
// itself is no link or leads nowhere.
std::string LinkDestination(const std::string& path);

// A file opened for reading only, in binary mode.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }
  std::uint64_t Size();
  // The open file's stamp.
  FileStamp Stamp();
  // Reads up to `count` bytes; 0 at the end of the file.
  std::size_t ReadSome(char* buffer, std::size_t count);
  // Reads exactly `count` bytes; the end of the file before them is an error.
  void ReadExact(char* buffer, std::size_t count);
  // Moves to `offset` bytes from the file's start: the next read starts there.
  void Seek(std::uint64_t offset);

 private:
  friend class AtomicFileWriter;
  std::string path_;
  void* handle_ = nullptr;
};

// The whole content of a file.
std::string ReadWholeFile(const std::string& path);
// The whole content of an open file that nothing has been read from yet.
std::string ReadWholeFile(InputFile& file);

// Writes a file through a temporary file beside it. Nothing reaches the
// target before Commit(); a writer destroyed without Commit() removes its
// temporary file and leaves the target as it was.
class AtomicFileWriter {
 public:
  // Refuses an empty path, a link that leads nowhere, a target that is no
  // regular file and one the user may not write, before anything is written.
  explicit AtomicFileWriter(const std::string& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const char* data, std::size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes and syncs the temporary file and puts it in the target's place
  // (or writes the target in place).
  void Commit();
  // As Commit, but only while the target is still the file `expected`
  // describes (nothing: no file). Returns false when it is not: then nothing
  // changed and the writer may try again with another stamp.
  bool CommitIf(const std::optional<FileStamp>& expected);
  // Gives the new file the permissions of `source` instead of the target's
  // (and, where the user may, its owner and group): for copies. Call before
  // Write.
  void KeepAccessOf(InputFile& source);
  // The stamp of the file written, once Commit() returned.
  const FileStamp& Written() const { return written_; }

 private:
  void Discard() noexcept;
  bool CommitInPlace(const std::optional<FileStamp>* expected);
  bool CommitChecked(const std::optional<FileStamp>* expected);

  std::string target_;  // the file finally replaced (a link's destination)
  std::string shown_;   // the name the caller gave, for messages
  std::string temp_;
  void* handle_ = nullptr;
  bool committed_ = false;
  bool synced_ = false;
  bool inPlace_ = false;  // the target itself is open in handle_
  std::string pending_;   // in place: the content, written at Commit()
  FileStamp written_;
};

// Replaces the file's content with `content` through AtomicFileWriter and
// returns the written file's stamp.
FileStamp WriteFileAtomically(const std::string& path, std::string_view content);

// The temporary-file names of the writers (shared by both systems): the
// prefix every temporary file of a target's name starts with, and whether
// `name` is one of them, with the process id of its writer.
std::string TempNamePrefix(std::string_view targetName);
// `ending` is ".tmp" for a temporary file, ".old" for a copy of old content.
bool ParseTempName(std::string_view name, std::string_view prefix, std::uint64_t& pid,
                   std::string_view ending = ".tmp");
// Whether `name` is a temporary file of `targetName` or of a file whose name
// starts with it (its backup), with the process id of its writer.
bool ParseLeftoverTempName(std::string_view name, std::string_view targetName, std::uint64_t& pid);
// How old an unheld temporary file of a running process id must be before it
// counts as left behind.
inline constexpr int kStaleTempSeconds = 60;

// The words of an in-place write that failed and could not put the old
// content back (shared by both systems): where its complete copy is kept, or,
// without one, that the file may be damaged. Starts with "; ".
std::string NotRestoredNote(const std::string& copy);
// The reason the clean-up gives when it cannot put back the content an
// interrupted in-place write kept in `copy`.
std::string InterruptedSaveNote(const std::string& copy, std::string_view reason);
// Whether a copy of old content, taken at `copySeconds`, still belongs in a
// target last written at `targetSeconds`: the interrupted write was the
// target's last, not a later save by anyone else.
inline bool CopyStillCurrent(std::int64_t copySeconds, std::int64_t targetSeconds) {
  return targetSeconds - copySeconds <= kStaleTempSeconds;
}

}  // namespace vexlor
