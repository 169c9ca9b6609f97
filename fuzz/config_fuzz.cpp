// A configuration file read, written with the name read and read again gives
// the same name, and a write the games would not read as written is refused
// and leaves the file as it was. A file whose name no command sets stays as
// it was when written with the empty name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_file.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexlor::fuzz::ScratchFile file(".cfg");
  file.Put(data, size);
  vexlor::UnitKeys keys;
  vexlor::UnitFiles files(keys);
  std::string name;
  VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), name));
  const bool nameSet = files.ConfigNameSet;

  const std::string before = file.Get();
  for (const std::string& written : {name, std::string("^1Bob")}) {
    try {
      files.WriteConfigFile(file.Path(), written);
    } catch (const vexlor::IoError&) {
      VEXLOR_FUZZ_CHECK(file.Get() == before);
      continue;
    }
    std::string again;
    VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), again));
    if (!nameSet && written.empty()) {
      VEXLOR_FUZZ_CHECK(file.Get() == before);
    } else {
      VEXLOR_FUZZ_CHECK(again == written);
    }
    file.Put(reinterpret_cast<const std::uint8_t*>(before.data()), before.size());
    VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), again));
  }
  return 0;
}
