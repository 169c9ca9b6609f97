// Zip archives, as the Quake III engines keep game data in them (.pk3
// files). The directory at an archive's end lists its entries: each one's
// name, sizes, check sum and where its data lies; an entry's data is stored
// as it is or deflated. Opening an archive reads only its end and its
// directory; only the entries asked for are unpacked, each up to a bound.
// An archive the program cannot read with certainty (damaged, cut short,
// spread over disks, ZIP64, entries that overlap or lie outside it, an entry
// larger than the bound) is refused with an IoError naming the archive, the
// entry when it is one, and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io.h"

namespace vexlor {

struct ZipEntry {
  std::string name;  // as the archive spells it
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0: stored, 8: deflated
  std::uint32_t crc = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t header = 0;  // its local header, from the archive's start
  std::uint64_t room = 0;    // where the next entry or the directory starts
};

// The directory of an archive holds at most this many bytes.
inline constexpr std::uint64_t MaxZipDirectory = 16ull * 1024 * 1024;

class ZipArchive {
 public:
  // Opens the archive and reads its directory.
  explicit ZipArchive(const std::string& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::string& Path() const { return path_; }
  const std::vector<ZipEntry>& Entries() const { return entries_; }

  // The entry the engines' file system takes for a file name: A to Z match
  // either letter case, "/", "\" and ":" match each other, and of entries
  // named alike the directory's last is found. Null when none.
  const ZipEntry* Find(std::string_view name) const;

  // The entry's bytes, when it unpacks to at most `limit` bytes.
  std::string Read(const ZipEntry& entry, std::size_t limit);

 private:
  void ReadAt(std::uint64_t offset, char* buffer, std::size_t count);

  std::string path_;
  std::unique_ptr<InputFile> file_;
  std::uint64_t size_ = 0;
  std::uint64_t shift_ = 0;  // bytes before the archive (a program it was appended to)
  std::vector<ZipEntry> entries_;
};

// True when two file names are the same name to the engines' file system
// inside archives (see ZipArchive::Find).
bool SameArchiveName(std::string_view a, std::string_view b);

}  // namespace vexlor
