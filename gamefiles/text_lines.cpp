/*
 * Moves text files between disk and memory. A file is read whole under a size limit, LineReader
 * cuts the text into views, and TextLines keeps lines either by copying them or by closing the
 * gaps inside an adopted file buffer. Either way the kept lines lie back to back, so a line starts
 * where the one before it ends. Output is gathered into chunks, and Finish must come last to pass
 * on the remainder.
 */
#include "gamefiles/text_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "gamefiles/unit_keys.h"
#include "platform/io.h"

namespace vexlor {
namespace {

[[noreturn]] void ThrowTooLarge(const std::string& path) {
  ThrowTextFileTooLarge("Cannot read " + Quoted(path), "the file is");
}

}  // namespace

void ThrowTextFileTooLarge(const std::string& what, const char* it) {
  ThrowIoError(
      what, std::string(it) + " too large (over " + std::to_string(MaxTextFileSize / (1024 * 1024)) + " MB)");
}

FileBytes::FileBytes(std::size_t capacity)
    : data_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

FileBytes ReadTextFile(const std::string& path, FileStamp* stamp) {
  InputFile file(path);
  // One look at the open file gives both its stamp and its size.
  const FileStamp opened = file.Stamp();
  if (stamp) *stamp = opened;
  const std::uint64_t size = opened.size;
  if (size > MaxTextFileSize) ThrowTooLarge(path);
  // One byte more than the size, to notice a file that grew meanwhile.
  FileBytes content(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  for (std::size_t got; (got = file.ReadSome(content.Data() + done, content.Capacity() - done)) > 0;) {
    done += got;
    if (done > MaxTextFileSize) ThrowTooLarge(path);
    // A full buffer would make the next read ask for 0 bytes and look like the end of the file.
    // With a stamped size of 100, a 101st byte grows the buffer from 101 to 202; the cap leaves
    // one byte over the limit, enough to detect an oversized file.
    if (done == content.Capacity()) {
      FileBytes larger(std::min<std::size_t>(2 * done, MaxTextFileSize + 1));
      std::memcpy(larger.Data(), content.Data(), done);
      content = std::move(larger);
    }
  }
  content.SetSize(done);
  return content;
}

TextFileWriter::TextFileWriter(const std::string& path) : file_(path) { buffer_.reserve(kChunk); }

TextFileWriter& TextFileWriter::WriteThrough(std::string_view bytes) {
  // Older bytes go first to keep the output in order. The buffer stays below kChunk because larger
  // pieces bypass it.
  file_.Write(buffer_);
  buffer_.clear();
  if (bytes.size() >= kChunk) {
    file_.Write(bytes);
  } else {
    buffer_ += bytes;
  }
  return *this;
}

AtomicFileWriter& TextFileWriter::Finish() {
  file_.Write(buffer_);
  buffer_.clear();
  return file_;
}

const char* LineBreakIn(std::string_view value) {
  // The explicit length keeps the NUL in the search set; a plain C string would end before it.
  const std::size_t at = value.find_first_of(std::string_view("\n\r\0", 3));
  if (at == std::string_view::npos) return nullptr;
  return value[at] == '\n' ? "a line feed" : value[at] == '\r' ? "a carriage return" : "a NUL byte";
}

std::string_view LineReader::Next() {
  lastEnd_ = LineEnd::None;
  if (pos_ >= text_.size()) return {};
  const char* begin = text_.data() + pos_;
  const void* lf = std::memchr(begin, '\n', text_.size() - pos_);
  std::size_t length;
  if (lf) {
    length = static_cast<std::size_t>(static_cast<const char*>(lf) - begin);
    pos_ += length + 1;
    lastEnd_ = LineEnd::Lf;
    // For "a\r\nb", length is 2 at the LF and drops to 1 here, while pos_ is already 3, past both
    // bytes.
    if (length > 0 && begin[length - 1] == '\r') {
      --length;
      lastEnd_ = LineEnd::CrLf;
    }
  } else {
    length = text_.size() - pos_;
    pos_ = text_.size();
  }
  return {begin, length};
}

TextLines::TextLines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) push_back(line);
}

TextLines::TextLines(const TextLines& other) : bytes_(other.bytes_.Size()), ends_(other.ends_) {
  if (other.bytes_.Size() > 0) std::memcpy(bytes_.Data(), other.bytes_.Data(), other.bytes_.Size());
  bytes_.SetSize(other.bytes_.Size());
}

TextLines& TextLines::operator=(const TextLines& other) {
  // The copy is complete before the move, so a failed allocation leaves this list unchanged.
  if (this != &other) *this = TextLines(other);
  return *this;
}

std::string_view TextLines::operator[](std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return {bytes_.Data() + begin, ends_[index] - begin};
}

std::string_view TextLines::at(std::size_t index) const {
  if (index >= ends_.size()) throw ListIndexError(static_cast<std::ptrdiff_t>(index));
  return (*this)[index];
}

void TextLines::push_back(std::string_view line) {
  const std::size_t size = bytes_.Size();
  // Subtracting from the limit avoids a sum that could wrap, and keeps each end offset within 32
  // bits.
  if (line.size() > std::numeric_limits<std::uint32_t>::max() - size)
    throw std::length_error("TextLines: more than 4 GB of text");
  if (line.size() > bytes_.Capacity() - size) {
    FileBytes larger(std::max<std::size_t>({2 * bytes_.Capacity(), size + line.size(), 256}));
    if (size > 0) std::memcpy(larger.Data(), bytes_.Data(), size);
    bytes_ = std::move(larger);
  }
  if (!line.empty()) std::memcpy(bytes_.Data() + size, line.data(), line.size());
  bytes_.SetSize(size + line.size());
  ends_.push_back(static_cast<std::uint32_t>(size + line.size()));
}

void TextLines::clear() {
  // Give the memory back: a huge file read once should not stay resident.
  bytes_ = FileBytes();
  std::vector<std::uint32_t>().swap(ends_);
}

std::string_view TextLines::AdoptFileBytes(FileBytes bytes) {
  clear();
  if (bytes.Capacity() > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("TextLines: more than 4 GB of text");
  // Moving the buffer hands over the same heap block, so this view stays valid. Size 0 then marks
  // that no line is kept yet.
  const std::string_view text = bytes.View();
  bytes_ = std::move(bytes);
  bytes_.SetSize(0);
  return text;
}

void TextLines::KeepInPlace(std::string_view line) {
  char* const end = bytes_.Data() + bytes_.Size();
  const auto first = reinterpret_cast<std::uintptr_t>(line.data());
  const auto start = reinterpret_cast<std::uintptr_t>(end);
  const std::size_t room = bytes_.Capacity() - bytes_.Size();
  // The order matters: each test ensures that the unsigned subtraction after it cannot wrap.
  if (first < start || first - start > room || line.size() > room - (first - start))
    throw std::logic_error("TextLines: a line kept in place lies outside the adopted bytes");
  // Source and target may overlap, hence memmove. Keeping "ab" and "cd" of "ab\ncd" moves "cd"
  // from 3 to 2; bytes after the kept line stay untouched, so later lines can still be read.
  if (line.data() != end) std::memmove(end, line.data(), line.size());
  bytes_.SetSize(bytes_.Size() + line.size());
  ends_.push_back(static_cast<std::uint32_t>(bytes_.Size()));
}

}  // namespace vexlor
