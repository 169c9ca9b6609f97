#include "discovery/file_view.h"

#include <filesystem>

#include "platform/io.h"

namespace vexlor {
namespace {

namespace fs = std::filesystem;

class RealFileView : public FileView {
 public:
  std::vector<FileEntry> List(const std::string& folder) const override {
    std::vector<FileEntry> entries;
    std::error_code error;
    fs::directory_iterator it(fs::path(folder), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
      std::error_code ignored;
      entries.push_back({it->path().filename().string(), it->is_directory(ignored)});
    }
    return entries;
  }

  bool IsFolder(const std::string& path) const override {
    std::error_code error;
    return !path.empty() && fs::is_directory(fs::path(path), error);
  }

  std::optional<std::string> Read(const std::string& path, std::size_t limit) const override {
    // The readers' open: it never waits on a pipe or a device, also one put
    // in the file's place after a look at its name, and takes only a
    // regular file. The size is the open file's.
    try {
      InputFile file(path);
      if (file.Size() > limit) return std::nullopt;
      std::string text;
      char buffer[16384];
      for (std::size_t got; (got = file.ReadSome(buffer, sizeof buffer)) > 0;) {
        if (text.size() + got > limit) return std::nullopt;  // it grew while it was read
        text.append(buffer, got);
      }
      return text;
    } catch (const IoError&) {
      return std::nullopt;
    }
  }

  std::optional<std::int64_t> ModifiedTime(const std::string& path) const override {
    std::error_code error;
    const auto time = fs::last_write_time(fs::path(path), error);
    if (error) return std::nullopt;
    return static_cast<std::int64_t>(time.time_since_epoch().count());
  }

  std::string Identity(const std::string& path) const override {
    std::error_code error;
    const fs::path real = fs::canonical(fs::path(path), error);
    return error ? path : real.string();
  }
};

}  // namespace

const FileView& RealFiles() {
  static const RealFileView files;
  return files;
}

}  // namespace vexlor
