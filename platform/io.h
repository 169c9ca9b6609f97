// File access shared by every reader and writer of the program.
//
// Every failure raises IoError with a message that says what failed, on which
// file and why, for example
//   Cannot open "/games/sam/Players/Player3.plr" for reading: No such file or directory
// Writers never touch the target until the whole new content is safely on
// disk: they write a temporary file in the same folder and replace the target
// with it only after the write, flush and sync succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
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

// A file opened for reading only, in binary mode.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const std::string& Path() const { return path_; }
  std::uint64_t Size();
  // Reads up to `count` bytes; 0 at the end of the file.
  std::size_t ReadSome(char* buffer, std::size_t count);
  // Reads exactly `count` bytes; the end of the file before them is an error.
  void ReadExact(char* buffer, std::size_t count);

 private:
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
  // Refuses an empty path and an existing read-only target.
  explicit AtomicFileWriter(const std::string& target);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(const char* data, std::size_t count);
  void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
  // Flushes and syncs the temporary file, gives it the target's permissions
  // and puts it in the target's place.
  void Commit();

 private:
  void Discard() noexcept;

  std::string target_;  // the file finally replaced (a link's destination)
  std::string shown_;   // the name the caller gave, for messages
  std::string temp_;
  void* handle_ = nullptr;
  bool committed_ = false;
};

// Replaces the file's content with `content` through AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view content);

}  // namespace vexlor
