// A configuration file read, written and read again gives the same name, name
// line form and other lines. The one change: an empty name read from a name
// line is written as two double quotes, which read back as that text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_file.h"
#include "gamefiles/unit_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vexlor::fuzz::ScratchFile file(".cfg");
  file.Put(data, size);
  vexlor::UnitKeys keys;
  vexlor::UnitFiles files(keys);
  std::string name;
  VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), name));
  const vexlor::TextLines lines = files.OtherLines;
  const bool form = files.NameLineForm;
  const bool hadNameLine = files.NameLineIndex != -1;

  files.WriteConfigFile(file.Path(), name);
  std::string again;
  VEXLOR_FUZZ_CHECK(files.ReadConfigFile(file.Path(), again));
  VEXLOR_FUZZ_CHECK(again == (hadNameLine && name.empty() ? "\"\"" : name));
  VEXLOR_FUZZ_CHECK(files.NameLineForm == form);
  VEXLOR_FUZZ_CHECK((files.NameLineIndex != -1) == hadNameLine);
  VEXLOR_FUZZ_CHECK(files.OtherLines == lines);
  return 0;
}
