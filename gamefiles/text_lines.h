// Text lines of the games' 8-bit text files.
//
// Reading rules shared by the controls-file and configuration-file readers:
// a line ends at LF, a CR directly before that LF is not part of the line, the
// last line needs no LF (a file ending with LF has no empty line after it),
// empty lines are lines and a line may be of any length. A CR anywhere else
// stays in its line and every other byte, 0x1A and NUL included, is an
// ordinary character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io.h"

namespace vexlor {

// Files larger than this are refused with an IoError: the games' text files
// hold a few kilobytes, and the limit keeps the memory of a read bounded.
inline constexpr std::uint64_t MaxTextFileSize = 32ull * 1024 * 1024;

// The bytes of a whole file, in a buffer that is not filled before the read.
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::size_t capacity);
  std::string_view View() const { return {data_.get(), size_}; }
  char* Data() { return data_.get(); }
  const char* Data() const { return data_.get(); }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  void SetSize(std::size_t size) { size_ = size; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The whole content of a text file of at most MaxTextFileSize bytes, and the
// file's stamp when `stamp` is given.
FileBytes ReadTextFile(const std::string& path, FileStamp* stamp = nullptr);

// Raises IoError "<what>: <it> too large (over 32 MB)" ("the file is" when
// read, "it would be" for a write).
[[noreturn]] void ThrowTextFileTooLarge(const std::string& what, const char* it);

// What ended a line in a file: nothing (the file's last line), LF or CR LF.
enum class LineEnd : std::uint8_t { None, Lf, CrLf };

inline std::string_view LineEndBytes(LineEnd end) {
  return end == LineEnd::CrLf ? std::string_view("\r\n") : end == LineEnd::Lf ? "\n" : "";
}

// The line end most lines of a file have: CR LF when more lines end with it
// than with LF alone, otherwise LF (the games' own style).
class LineEndCount {
 public:
  void Add(LineEnd end) {
    if (end == LineEnd::Lf) ++lf_;
    if (end == LineEnd::CrLf) ++crLf_;
  }
  LineEnd Prevailing() const { return crLf_ > lf_ ? LineEnd::CrLf : LineEnd::Lf; }

 private:
  std::size_t lf_ = 0;
  std::size_t crLf_ = 0;
};

// The first byte of a value that would end its line or its text in a game's
// text file, named for a message: "a line feed", "a carriage return" or "a
// NUL byte"; nullptr when there is none. The writers refuse such values: the
// games end a command or a line at a CR too, and a C string at a NUL.
const char* LineBreakIn(std::string_view value);

// Writes a text file through AtomicFileWriter in chunks of 64 KB, so a large
// file is neither built whole in memory nor written in many small calls.
class TextFileWriter {
 public:
  explicit TextFileWriter(const std::string& path);
  TextFileWriter& operator<<(std::string_view bytes) {
    if (buffer_.size() + bytes.size() >= kChunk) return WriteThrough(bytes);
    buffer_ += bytes;
    return *this;
  }
  // Writes what is left; the file, ready to be put in place.
  AtomicFileWriter& Finish();

 private:
  TextFileWriter& WriteThrough(std::string_view bytes);

  static constexpr std::size_t kChunk = 64 * 1024;
  AtomicFileWriter file_;
  std::string buffer_;
};

// Writes lines, each with its own line end, to `Out` (a TextFileWriter or a
// ByteCount). A line that had none, the last line of the file read, gets
// `between` when another line follows it (CR LF when it ends with a CR, which
// would otherwise join that end) and stays without one when it is the last
// line written.
template <class Out>
class EndedLines {
 public:
  EndedLines(Out& out, LineEnd between) : out_(out), between_(between) {}
  template <class... Parts>
  void Line(LineEnd end, const Parts&... parts) {
    if (started_)
      out_ << LineEndBytes(pending_ != LineEnd::None ? pending_ : endsWithCr_ ? LineEnd::CrLf : between_);
    endsWithCr_ = false;
    ((out_ << std::string_view(parts), NoteLastByte(std::string_view(parts))), ...);
    pending_ = end;
    started_ = true;
  }
  // Ends the last line with its own line end.
  void Finish() {
    if (started_) out_ << LineEndBytes(pending_);
  }

 private:
  void NoteLastByte(std::string_view part) {
    if (!part.empty()) endsWithCr_ = part.back() == '\r';
  }

  Out& out_;
  LineEnd between_;
  LineEnd pending_ = LineEnd::None;
  bool started_ = false;
  bool endsWithCr_ = false;
};

// Counts the bytes a write would put out.
struct ByteCount {
  std::uint64_t bytes = 0;
  ByteCount& operator<<(std::string_view text) {
    bytes += text.size();
    return *this;
  }
};

// Hands out the lines of a text one by one.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // True while the text has bytes left.
  bool HasText() const { return pos_ < text_.size(); }
  // The next line, without its line end; empty once the text is used up.
  std::string_view Next();
  // What ended the line Next returned last (None at the end of the text).
  LineEnd LastEnd() const { return lastEnd_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  LineEnd lastEnd_ = LineEnd::None;
};

// An ordered list of text lines kept compactly: all bytes in one buffer and
// one 32-bit end offset per line, so even a file made only of line feeds
// costs a small multiple of its size.
class TextLines {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const TextLines* lines, std::size_t index) : lines_(lines), index_(index) {}
    std::string_view operator*() const { return (*lines_)[index_]; }
    std::string_view operator[](difference_type n) const { return (*lines_)[index_ + n]; }
    const_iterator& operator++() { return ++index_, *this; }
    const_iterator operator++(int) { return {lines_, index_++}; }
    const_iterator& operator--() { return --index_, *this; }
    const_iterator operator--(int) { return {lines_, index_--}; }
    const_iterator& operator+=(difference_type n) { return index_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.index_ <=> b.index_;
    }

   private:
    const TextLines* lines_ = nullptr;
    std::size_t index_ = 0;
  };

  TextLines() = default;
  TextLines(std::initializer_list<std::string_view> lines);
  TextLines(const TextLines& other);
  TextLines& operator=(const TextLines& other);
  TextLines(TextLines&&) noexcept = default;
  TextLines& operator=(TextLines&&) noexcept = default;

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The line at the index (no bounds check; see at()).
  std::string_view operator[](std::size_t index) const;
  // The line at the index; ListIndexError outside the list.
  std::string_view at(std::size_t index) const;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Appends a copy of the line; std::length_error beyond 4 GB in all.
  void push_back(std::string_view line);
  void clear();
  // The total number of bytes of all lines.
  std::size_t byteCount() const { return bytes_.Size(); }

  // Empties the list and takes over the bytes of a file read whole, so that
  // its lines can be kept without copying them elsewhere; returns those bytes
  // as text. Each KeepInPlace call takes the next kept line, a view into that
  // text at or after the end of the lines kept so far (lines in file order),
  // and moves it there. A line outside that range is a std::logic_error.
  std::string_view AdoptFileBytes(FileBytes bytes);
  void KeepInPlace(std::string_view line);

  friend bool operator==(const TextLines& a, const TextLines& b) {
    return a.ends_ == b.ends_ && a.bytes_.View() == b.bytes_.View();
  }

 private:
  FileBytes bytes_;
  std::vector<std::uint32_t> ends_;
};

}  // namespace vexlor
