#include <string>
#include <string_view>

#include "gamefiles/engine_rules.h"
#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

constexpr std::string_view kSetaName = "seta name \"";

}  // namespace

bool UnitFiles::ReadConfigFile(const std::string& path, std::string& name) {
  StartLinesRead(LinesKind::Config, path);
  name.clear();
  NameLineIndex = -1;
  NameLineForm = false;
  NameLineEnd = LineEnd::None;
  if (path.empty()) return false;

  // The kept lines stay in the file's own buffer, moved to its front.
  const std::string_view text = OtherLines.AdoptFileBytes(ReadTextFile(path, &linesSource.stamp));
  linesFileSize = text.size();
  LineEndCount ends;
  LineReader lines(text);
  for (int n = 0; lines.HasText(); ++n) {
    const std::string_view line = lines.Next();
    ends.Add(lines.LastEnd());
    if (StartsWithIgnoringCase(line, "name")) {
      NameLineForm = false;
      name = StripLabel("name", line);
      NameLineIndex = n;
      NameLineEnd = lines.LastEnd();
    } else if (StartsWithIgnoringCase(line, "seta name")) {
      NameLineForm = true;
      name = StripLabel("seta name", line);
      NameLineIndex = n;
      NameLineEnd = lines.LastEnd();
    } else {
      OtherLines.KeepInPlace(line);
      OtherLineEnds.push_back(lines.LastEnd());
    }
  }
  if (name.size() > 2) {
    if (name.front() == '"') name.erase(0, 1);
    if (name.back() == '"') name.pop_back();
  }
  PrevailingLineEnd = ends.Prevailing();
  linesSource.ok = true;
  return true;
}

template <class Out>
void UnitFiles::EmitConfigLines(EndedLines<Out>& lines, const std::string& name) const {
  // A file without a name line gets one as its first line, unless the name is empty.
  const std::ptrdiff_t at = NameLineIndex == -1 && !name.empty() ? 0 : NameLineIndex;
  const LineEnd nameEnd = NameLineIndex == -1 ? PrevailingLineEnd : NameLineEnd;
  const std::size_t count = OtherLines.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (static_cast<std::ptrdiff_t>(i) == at) lines.Line(nameEnd, kSetaName, name, "\"");
    lines.Line(OtherLineEnds[i], OtherLines[i]);
  }
  if (at >= 0 && static_cast<std::size_t>(at) >= count) lines.Line(nameEnd, kSetaName, name, "\"");
  lines.Finish();
}

void UnitFiles::CheckConfigFileWrite(const std::string& path, const std::string& name) const {
  RequireKeptLines(LinesKind::Config, "configuration", path);
  const std::string refused = "Cannot write " + Quoted(path);
  if (const char* what = LineBreakIn(name)) ThrowIoError(refused, std::string("the name holds ") + what);
  if (const char* what = Q3NameRefusal(name))
    ThrowIoError(refused, std::string("the game does not accept ") + what + " in a player name");
  const std::size_t lineBytes = kSetaName.size() + name.size() + 1;
  if (lineBytes > Q3LineLimit)
    ThrowIoError(refused, "the name line would be " + std::to_string(lineBytes) +
                              " bytes long, and the game reads at most " + std::to_string(Q3LineLimit) +
                              " bytes of a line as one command");
  ByteCount size;
  EndedLines<ByteCount> lines(size, PrevailingLineEnd);
  EmitConfigLines(lines, name);
  RequireReadableSize(path, size.bytes);
  // A file the older engines ran must stay small enough for them to run it.
  if (linesFileSize <= Q3ConfigLimit) {
    if (size.bytes > Q3ConfigLimit)
      ThrowIoError(refused, "the file would grow to " + std::to_string(size.bytes) +
                                " bytes, and Quake III Arena 1.32 and Return to Castle Wolfenstein skip a "
                                "configuration file of more than " +
                                std::to_string(Q3ConfigLimit) + " bytes whole");
  }
}

bool UnitFiles::WriteConfigFile(const std::string& path, const std::string& name, const BeforeWrite& before) {
  PreparedWrite write = PrepareConfigFileWrite(path, name);
  return CommitAfter(write, before);
}

PreparedWrite UnitFiles::PrepareConfigFileWrite(const std::string& path, const std::string& name) {
  CheckConfigFileWrite(path, name);
  return PreparedWrite(path, linesSource, [this, name](TextFileWriter& out) {
    EndedLines<TextFileWriter> lines(out, PrevailingLineEnd);
    EmitConfigLines(lines, name);
  });
}

}  // namespace vexlor
