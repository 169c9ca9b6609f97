// A configuration file read, written and read again gives the same name and
// other lines, with the name line in the seta form. The one change: an empty
// name read from a name line is written as two double quotes, which read back
// as that text. A write the games would not read as written is refused and
// leaves the file as it was.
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
  const vexlor::TextLines lines = files.OtherLines;
  const bool hadNameLine = files.NameLineIndex != -1;

  const std::string before = file.Get();
  try {
    files.WriteConfigFile(file.Path(), name);
  } catch (const vexlor::IoError&) {
    VEXLOR_FUZZ_CHECK(file.Get() == before);
    return 0;
  }
  std::string again;
  VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), again));
  VEXLOR_FUZZ_CHECK(again == (hadNameLine && name.empty() ? "\"\"" : name));
  VEXLOR_FUZZ_CHECK(files.NameLineForm == hadNameLine);
  VEXLOR_FUZZ_CHECK((files.NameLineIndex != -1) == hadNameLine);
  VEXLOR_FUZZ_CHECK(files.OtherLines == lines);
  return 0;
}
