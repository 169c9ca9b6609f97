// A fresh folder for one test, removed with its content afterwards. Builds on
// every system the tests run on.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexlor::testing {

class ScratchDir {
 public:
  ScratchDir() {
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; path_.empty(); ++attempt) {
      if (attempt == 100) throw std::runtime_error("cannot make a scratch folder");
      const fs::path candidate = base / ("vexlor-test-" + std::to_string(random()));
      if (fs::create_directory(candidate)) path_ = candidate;
    }
    // Searchable by everyone, so a child running as another user can reach it.
    fs::permissions(path_, fs::perms(0755));
  }
  ~ScratchDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    // A test may have taken away the right to write into a subfolder.
    for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored))
      if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::all, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The folder's name, without a final separator.
  std::string Root() const { return path_.string(); }
  std::string Path(const std::string& relative) const { return (path_ / relative).string(); }

  // Writes a file (making its folders) and returns its full name.
  std::string Write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }

  // The names in the folder (or a subfolder), to see that no temporary file stayed behind.
  std::set<std::string> Names(const std::string& sub = "") const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sub.empty() ? path_ : path_ / sub))
      names.insert(entry.path().filename().string());
    return names;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vexlor::testing
