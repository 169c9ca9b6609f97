// A read-only view of the file system for game discovery: it can list,
// test, read and date, and nothing else, so discovery never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexlor {

struct FileEntry {
  std::string name;
  bool folder = false;
};

class FileView {
 public:
  virtual ~FileView() = default;
  // The entries of a folder (without "." and ".."); empty when it cannot be
  // listed.
  virtual std::vector<FileEntry> List(const std::string& folder) const = 0;
  // True for a folder, or a link to one.
  virtual bool IsFolder(const std::string& path) const = 0;
  // The content of a regular file of at most `limit` bytes; nothing for a
  // missing, special or larger file.
  virtual std::optional<std::string> Read(const std::string& path, std::size_t limit) const = 0;
  // The time of the last change, comparable between paths; nothing when the
  // path does not exist.
  virtual std::optional<std::int64_t> ModifiedTime(const std::string& path) const = 0;
  // One name per file or folder, links followed; the path itself when that
  // fails.
  virtual std::string Identity(const std::string& path) const = 0;
};

// The real file system.
const FileView& RealFiles();

}  // namespace vexlor
