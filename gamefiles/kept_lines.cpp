// Where the kept lines of a controls or configuration file may be written.
#include <string>
#include <vector>

#include "gamefiles/unit_files.h"
#include "platform/io.h"

namespace vexlor {

// Guards a write that puts the kept lines back: it passes only if they were read completely, from
// this same path and as this kind of file. Otherwise it throws with the first reason that applies.
void UnitFiles::RequireKeptLines(LinesKind kind, const char* what, const std::string& path) const {
  if (path.empty()) ThrowIoError("Cannot write a file without a name", "");
  const std::string refused = "Cannot write " + Quoted(path) + " as a " + what + " file";
  if (linesKind != kind) {
    ThrowIoError(refused, linesKind == LinesKind::None
                              ? "no file of that kind has been read"
                              : "the lines kept in memory come from a file of another kind");
  }
  if (linesSource.path.empty()) ThrowIoError(refused, "no file of that kind has been read");
  if (linesSource.path != path)
    ThrowIoError(refused, "the lines kept in memory were read from " + Quoted(linesSource.path));
  if (!linesSource.ok) ThrowIoError(refused, "its last read did not complete");
}

// Drops the lines of the previous file before the new one is read. The source starts as not ok, so
// a read that breaks off leaves RequireKeptLines refusing the path.
void UnitFiles::StartLinesRead(LinesKind kind, const std::string& path) {
  linesKind = kind;
  linesSource = {path, false, {}, LinkDestination(path)};
  linesFileSize = 0;
  OtherLines.clear();
  // Swapping with an empty vector also gives up the memory, which clear() would keep.
  std::vector<LineEnd>().swap(OtherLineEnds);
  PrevailingLineEnd = LineEnd::Lf;
}

void UnitFiles::RequireReadableSize(const std::string& path, std::uint64_t size) {
  if (size > MaxTextFileSize) ThrowTextFileTooLarge("Cannot write " + Quoted(path), "it would be");
}

}  // namespace vexlor
