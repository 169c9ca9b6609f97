#include <string>
#include <string_view>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {

bool UnitFiles::ReadConfigFile(const std::string& path, std::string& name) {
  linesKind = LinesKind::Config;
  linesSource = {path, false};
  OtherLines.clear();
  name.clear();
  NameLineIndex = -1;
  if (path.empty()) return false;

  const FileBytes content = ReadTextFile(path);
  LineReader lines(content.View());
  for (int n = 0; lines.HasText(); ++n) {
    const std::string_view line = lines.Next();
    if (BeginsFolded(line, "name")) {
      NameLineForm = false;
      name = StripLabel("name", line);
      NameLineIndex = n;
    } else if (BeginsFolded(line, "seta name")) {
      NameLineForm = true;
      name = StripLabel("seta name", line);
      NameLineIndex = n;
    } else {
      OtherLines.push_back(line);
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
  RequireKeptLines(*this, LinesKind::Config, "configuration", path);
  if (HasLineBreak(name)) ThrowIoError("Cannot write " + Quoted(path), "the name holds a line break");
  if (NameLineIndex == -1 && !name.empty()) NameLineIndex = 0;

  std::string nameLine = NameLineForm ? "seta name \"" : "name \"";
  nameLine += name;
  nameLine += "\"\r\n";

  std::string out;
  out.reserve(OtherLines.byteCount() + 2 * OtherLines.size() + nameLine.size());
  const std::size_t count = OtherLines.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::ptrdiff_t>(i) == NameLineIndex) out += nameLine;
    out += OtherLines[i];
    out += "\r\n";
  }
  if (NameLineIndex >= 0 && static_cast<std::size_t>(NameLineIndex) >= count) out += nameLine;
  WriteFileAtomically(path, out);
}

}  // namespace vexlor
