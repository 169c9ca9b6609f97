// A scratch file for the harnesses: the readers take paths, so each input is
// written to a file of its own (in memory under /dev/shm where there is one).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace vexlor::fuzz {

// Ends the run with the broken property as its finding.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

class ScratchFile {
 public:
  explicit ScratchFile(const char* extension) {
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    path_ = std::string(folder) + "/vexlor-fuzz-" + std::to_string(::getpid()) + extension;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }
  void Put(const std::uint8_t* data, std::size_t size) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.good()) Fail("cannot write the scratch file");
  }
  std::string Get() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

#define VEXLOR_FUZZ_CHECK(condition)                    \
  do {                                                  \
    if (!(condition)) ::vexlor::fuzz::Fail(#condition); \
  } while (false)

}  // namespace vexlor::fuzz
