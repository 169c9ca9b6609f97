// An archive of any bytes is read or refused with an IoError, never more:
// each entry read unpacks to its size in the directory and its check sum,
// within the bound; deflated data of any bytes unpacks within the bound or
// ends with a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "gamefiles/inflate.h"
#include "gamefiles/zip_archive.h"
#include "platform/io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kLimit = 1 << 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vexlor::Inflated inflated = vexlor::Inflate(bytes, kLimit);
  VEXLOR_FUZZ_CHECK(inflated.fault ? inflated.bytes.empty() : inflated.bytes.size() <= kLimit);

  static const vexlor::fuzz::ScratchFile file(".pk3");
  file.Put(data, size);
  try {
    vexlor::ZipArchive archive(file.Path());
    std::size_t read = 0;
    for (const vexlor::ZipEntry& entry : archive.Entries()) {
      if (read++ == 8) break;
      VEXLOR_FUZZ_CHECK(archive.Find(entry.name) != nullptr);
      try {
        const std::string got = archive.Read(entry, kLimit);
        VEXLOR_FUZZ_CHECK(got.size() == entry.size && got.size() <= kLimit);
        VEXLOR_FUZZ_CHECK(vexlor::Crc32(got) == entry.crc);
      } catch (const vexlor::IoError&) {
      }
    }
  } catch (const vexlor::IoError&) {
  }
  return 0;
}
