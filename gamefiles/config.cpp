#include <string>
#include <string_view>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {

bool UnitFiles::ReadConfigFile(const std::string& path, std::string& name) {
  linesKind = LinesKind::Config;
  linesSource = {path, false};
  OtherLines.clear();
  name.clear();
  NameLineIndex = -1;
  if (path.empty()) return false;

  // The kept lines stay in the file's own buffer, moved to its front.
  const std::string_view text = OtherLines.AdoptFileBytes(ReadTextFile(path));
  LineReader lines(text);
  for (int n = 0; lines.HasText(); ++n) {
    const std::string_view line = lines.Next();
    if (StartsWithIgnoringCase(line, "name")) {
      NameLineForm = false;
      name = StripLabel("name", line);
      NameLineIndex = n;
    } else if (StartsWithIgnoringCase(line, "seta name")) {
      NameLineForm = true;
      name = StripLabel("seta name", line);
      NameLineIndex = n;
    } else {
      OtherLines.KeepInPlace(line);
    }
  }
  if (name.size() > 2) {
    if (name.front() == '"') name.erase(0, 1);
    if (name.back() == '"') name.pop_back();
  }
  linesSource.ok = true;
  return true;
}

void UnitFiles::WriteConfigFile(const std::string& path, const std::string& name) {
  RequireKeptLines(LinesKind::Config, "configuration", path);
  if (HasLineBreak(name)) ThrowIoError("Cannot write " + Quoted(path), "the name holds a line break");
  if (NameLineIndex == -1 && !name.empty()) NameLineIndex = 0;

  std::string nameLine = NameLineForm ? "seta name \"" : "name \"";
  nameLine += name;
  nameLine += "\"\r\n";

  TextFileWriter out(path);
  const std::size_t count = OtherLines.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::ptrdiff_t>(i) == NameLineIndex) out << nameLine;
    out << OtherLines[i] << "\r\n";
  }
  if (NameLineIndex >= 0 && static_cast<std::size_t>(NameLineIndex) >= count) out << nameLine;
  out.Commit();
}

}  // namespace vexlor
