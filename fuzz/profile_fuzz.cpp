// A player profile that reads writes back byte for byte with its name
// unchanged, and reads again to the same name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_file.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexlor::fuzz::ScratchFile file(".plr");
  file.Put(data, size);
  vexlor::UnitKeys keys;
  vexlor::UnitFiles files(keys);
  std::string name;
  try {
    if (!files.ReadPlayerFile(file.Path(), name)) return 0;
  } catch (const vexlor::IoError&) {
    return 0;  // a clear refusal is a fine answer to a bad file
  }
  try {
    files.WritePlayerFile(file.Path(), name);
  } catch (const vexlor::IoError&) {
    // Only a name that is no one line (or that the game cuts at a NUL) is
    // refused, and the file stays as it was.
    VEXLOR_FUZZ_CHECK(name.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos);
    VEXLOR_FUZZ_CHECK(file.Get() == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
  }
  VEXLOR_FUZZ_CHECK(file.Get() == std::string(reinterpret_cast<const char*>(data), size));
  std::string again;
  VEXLOR_FUZZ_CHECK(files.ReadPlayerFile(file.Path(), again));
  VEXLOR_FUZZ_CHECK(again == name);
  return 0;
}
