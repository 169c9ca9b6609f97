#include "discovery/file_view.h"

#include <filesystem>
#include <fstream>
#include <iterator>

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
    std::error_code error;
    const fs::path file(path);
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > limit) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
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
