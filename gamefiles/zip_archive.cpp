/*
 * Opens an archive by working backwards from its end: the constructor finds the end record, checks
 * its figures, and parses the directory into entries_. It then gives each entry a room, the offset
 * its data must not pass. Find picks an entry from that list, and Read fetches, unpacks and checks
 * its bytes through the same open file. Offsets held in the archive count from the archive's
 * start, so shift_ is added to them before each ReadAt. Whatever fails a check here leaves through
 * ThrowIoError.
 */
#include "gamefiles/zip_archive.h"

#include <algorithm>
#include <string>

#include "gamefiles/inflate.h"

namespace vexlor {
namespace {

constexpr std::size_t kEndSize = 22;  // the end record without its comment
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::size_t kEntrySize = 46;   // a directory entry without its name, extra field and comment
constexpr std::size_t kHeaderSize = 30;  // a local header without its name and extra field
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::uint32_t kHeaderSignature = 0x04034b50;

// Reads two bytes, the low one first: 0x50 0x4B gives 0x4B50. The cast to unsigned char keeps a
// byte from 0x80 on from spreading its sign into the high bits. Nothing checks the range, so
// callers must know that at + 1 lies inside bytes.
std::uint32_t U16(std::string_view bytes, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(bytes[at])) |
         std::uint32_t(static_cast<unsigned char>(bytes[at + 1])) << 8;
}
std::uint32_t U32(std::string_view bytes, std::size_t at) {
  return U16(bytes, at) | U16(bytes, at + 2) << 16;
}

// Folds without regard to the locale, so a byte from 0x80 on matches only itself.
char FoldedArchiveChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == '\\' || c == ':') return '/';
  return c;
}

}  // namespace

// The sizes must be compared first, since std::equal reads as many characters of b as a has.
bool SameArchiveName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldedArchiveChar(x) == FoldedArchiveChar(y);
         });
}

ZipArchive::~ZipArchive() = default;

// Moves the single position of file_, so each read has to seek first and cannot rely on where the
// last one stopped.
void ZipArchive::ReadAt(std::uint64_t offset, char* buffer, std::size_t count) {
  file_->Seek(offset);
  file_->ReadExact(buffer, count);
}

ZipArchive::ZipArchive(const std::string& path) : path_(path), file_(std::make_unique<InputFile>(path)) {
  const std::string what = "Cannot read the archive " + Quoted(path);
  size_ = file_->Size();
  // Without this bound the subtraction of kEndSize from the tail's size would wrap around.
  if (size_ < kEndSize) ThrowIoError(what, "it is too short to be a zip archive");

  // The end record: the last one in the file's last 64 KB, as the games find it.
  std::string tail(std::size_t(std::min<std::uint64_t>(size_, kEndSize + kMaxComment)), '\0');
  const std::uint64_t tailStart = size_ - tail.size();
  ReadAt(tailStart, tail.data(), tail.size());
  // Starts one past the last place where a whole end record fits, as the loop steps back before it
  // tests. For a file of 100 bytes end starts at 79 and the first place tested is 78.
  std::size_t end = tail.size() - kEndSize + 1;
  do {
    --end;
  } while (U32(tail, end) != kEndSignature && end > 0);
  // The loop also stops at place 0 without a match, so the signature is tested once more.
  if (U32(tail, end) != kEndSignature)
    ThrowIoError(what, "it is no zip archive (its directory's end is missing)");
  const std::uint64_t endAt = tailStart + end;
  const std::uint32_t disk = U16(tail, end + 4);
  const std::uint32_t directoryDisk = U16(tail, end + 6);
  const std::uint32_t diskEntries = U16(tail, end + 8);
  const std::uint32_t count = U16(tail, end + 10);
  const std::uint64_t directorySize = U32(tail, end + 12);
  const std::uint64_t directoryStart = U32(tail, end + 16);
  // A field with all its bits set is the zip format's sign that the real value stands in a ZIP64
  // record.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryStart == 0xFFFFFFFF)
    ThrowIoError(what, "it is a ZIP64 archive, which the games do not read");
  if (disk != 0 || directoryDisk != 0 || diskEntries != count)
    ThrowIoError(what, "it is one part of an archive spread over several files");
  // The sum is made in 64 bits and cannot overflow. Passing this test also keeps shift_ from going
  // below zero: with the end record at 1500 and a directory of 100 bytes at 400, shift_ becomes
  // 1000.
  if (directoryStart + directorySize > endAt) ThrowIoError(what, "its directory lies beyond its end");
  // Bounds the directory's size before memory is taken for it.
  if (directorySize > MaxZipDirectory)
    ThrowIoError(what, "its directory of " + std::to_string(directorySize) + " bytes is larger than the " +
                           std::to_string(MaxZipDirectory) + " bytes the program reads");
  if (std::uint64_t(count) * kEntrySize > directorySize) ThrowIoError(what, "its directory is cut short");
  // Bytes before the archive move every offset in it.
  shift_ = endAt - (directoryStart + directorySize);

  std::string directory(std::size_t(directorySize), '\0');
  ReadAt(shift_ + directoryStart, directory.data(), directory.size());
  entries_.reserve(count);
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The check of the lengths further down keeps at within the directory, so this subtraction
    // cannot wrap. The size is tested before the signature because U32 reads without a check.
    if (directory.size() - at < kEntrySize || U32(directory, at) != kEntrySignature)
      ThrowIoError(what, "its directory is damaged");
    ZipEntry entry;
    entry.flags = static_cast<std::uint16_t>(U16(directory, at + 8));
    entry.method = static_cast<std::uint16_t>(U16(directory, at + 10));
    entry.crc = U32(directory, at + 16);
    entry.packedSize = U32(directory, at + 20);
    entry.size = U32(directory, at + 24);
    const std::size_t nameSize = U16(directory, at + 28);
    // The extra field and the entry's comment are not used, but their lengths are needed to reach
    // the next entry.
    const std::size_t extra = std::size_t(U16(directory, at + 30)) + U16(directory, at + 32);
    entry.header = U32(directory, at + 42);
    if (directory.size() - at - kEntrySize < nameSize + extra) ThrowIoError(what, "its directory is damaged");
    entry.name = directory.substr(at + kEntrySize, nameSize);
    if (entry.packedSize == 0xFFFFFFFF || entry.size == 0xFFFFFFFF || entry.header == 0xFFFFFFFF)
      ThrowIoError(what,
                   "its entry " + Quoted(entry.name) + " is of the ZIP64 kind, which the games do not read");
    at += kEntrySize + nameSize + extra;
    entries_.push_back(std::move(entry));
  }

  // Each entry's header and data lie before the next entry's and before
  // the directory: entries that overlap are refused.
  std::vector<ZipEntry*> byPlace;
  // The pointers are taken once entries_ has stopped growing, since growth could move its
  // elements. Sorting pointers leaves entries_ in directory order, on which Find depends.
  for (ZipEntry& entry : entries_) byPlace.push_back(&entry);
  std::sort(byPlace.begin(), byPlace.end(),
            [](const ZipEntry* a, const ZipEntry* b) { return a->header < b->header; });
  for (std::size_t i = 0; i < byPlace.size(); ++i) {
    ZipEntry& entry = *byPlace[i];
    entry.room = i + 1 < byPlace.size() ? byPlace[i + 1]->header : directoryStart;
    // Uses the name length from the directory and leaves out the local extra field, which has not
    // been read yet, so Read checks again with the real lengths. A header at 0 with a name of 5
    // and 100 packed bytes needs a room of at least 135. Two entries with the same header always
    // fail, as the first gets no room.
    if (entry.header + kHeaderSize + entry.name.size() + entry.packedSize > entry.room)
      ThrowIoError(
          what, "its entry " + Quoted(entry.name) + " overlaps " +
                    (i + 1 < byPlace.size() ? "the entry " + Quoted(byPlace[i + 1]->name) : "its directory"));
  }
}

// Searches from the back so that the last of several equal names wins. The pointer leads into
// entries_, so it must not outlive the archive.
const ZipEntry* ZipArchive::Find(std::string_view name) const {
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry)
    if (SameArchiveName(entry->name, name)) return &*entry;
  return nullptr;
}

// The entry must come from this archive, because its header and room are places in this file.
std::string ZipArchive::Read(const ZipEntry& entry, std::size_t limit) {
  const std::string what = "Cannot read " + Quoted(entry.name) + " in the archive " + Quoted(path_);
  if ((entry.flags & 1) != 0) ThrowIoError(what, "it is encrypted");
  if (entry.method != 0 && entry.method != 8)
    ThrowIoError(what, "it is packed by method " + std::to_string(entry.method) +
                           ", and the games read only stored and deflated entries");
  // Together with the next check this bounds both buffers before they are allocated: a deflated
  // entry of 65536 bytes may take at most 65536 + 1024 + 4096 = 70656 packed bytes.
  if (entry.size > limit)
    ThrowIoError(what, "it unpacks to " + std::to_string(entry.size) + " bytes, more than the " +
                           std::to_string(limit) + " bytes the program reads of an entry");
  // Deflating never grows data by more than a few bytes per 16 KB.
  if (entry.method == 0 ? entry.packedSize != entry.size
                        : entry.packedSize > entry.size + entry.size / 64 + 4096)
    ThrowIoError(what, "its sizes in the archive's directory do not fit together");

  std::string header(kHeaderSize, '\0');
  ReadAt(shift_ + entry.header, header.data(), header.size());
  if (U32(header, 0) != kHeaderSignature) ThrowIoError(what, "its header in the archive is damaged");
  // The local header has its own name and extra field lengths, which may differ from the
  // directory's, so the data's start is worked out from these.
  const std::uint64_t dataStart = entry.header + kHeaderSize + U16(header, 26) + U16(header, 28);
  if (dataStart + entry.packedSize > entry.room)
    ThrowIoError(what, "its data overlaps the next entry or the archive's directory");
  std::string packed(std::size_t(entry.packedSize), '\0');
  ReadAt(shift_ + dataStart, packed.data(), packed.size());

  std::string bytes;
  if (entry.method == 0) {
    bytes = std::move(packed);
  } else {
    Inflated inflated = Inflate(packed, std::size_t(entry.size));
    if (inflated.fault) ThrowIoError(what, inflated.fault);
    if (inflated.bytes.size() != entry.size)
      ThrowIoError(what, "it unpacks to another size than the archive's directory gives");
    bytes = std::move(inflated.bytes);
  }
  // The sum covers the unpacked bytes, so stored and deflated entries are both checked here.
  if (Crc32(bytes) != entry.crc) ThrowIoError(what, "its check sum does not match its bytes");
  return bytes;
}

}  // namespace vexlor
