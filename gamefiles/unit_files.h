// Readers and writers of the games' files (unit UnitFiles).
//
// Each reader keeps, in this state object, every part of the file read last
// that the editor does not edit, and the matching writer writes those parts
// back around the edited name or talk actions. OtherLines is one list shared
// by the controls-file reader and the configuration-file reader.
//
// Every kept state also records the file it came from and whether its read
// succeeded. A writer writes only into that very file and only after a
// successful read of it, and only values the game reads back as they are
// (see engine_rules.h); any other write is refused with an IoError that names
// the file and the reason, and writes nothing. The Check functions make the
// same refusals without writing, so a caller can refuse a save before it
// makes a backup or writes another file. All writers go through
// AtomicFileWriter.
//
// The text writers keep each kept line's own line end; lines they make take
// the line end most lines of the file read had.
//
// A writer makes every check first; only then does it run the caller's
// BeforeWrite step (the question whether to overwrite a file that changed
// since it was read, the backup) and write, so a refused write leaves the
// backup as it was.
//
// A save of several files (save_plan.h) prepares every write first: each
// Prepare function makes the writer's checks and opens the target for
// writing, which finds what only an open finds (a read-only file, a link to
// nothing, no permission); nothing reaches the target before Commit().
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/name_in_game.h"
#include "gamefiles/text_lines.h"
#include "gamefiles/unit_keys.h"

namespace vexlor {

class AtomicFileWriter;
class InputFile;

// The 8 header bytes of a player profile, in file order.
struct TProfileHeader {
  std::uint32_t HeadWord = 0;
  std::uint32_t NameLength = 0;
};

// A non-talk binding block of a controls file.
struct TControl {
  std::string Name;
  std::string Key1;
  std::string Key2;
  std::string Pressed;
  std::string Released;
  bool operator==(const TControl&) const = default;
};

// Where a kept state came from.
struct KeptSource {
  std::string path;     // the path the reader was given
  bool ok = false;      // the read ran to its end and returned true
  FileStamp stamp;      // the file as it was read (or as written since)
  std::string through;  // the file a link at `path` led to then (LinkDestination)
};

// The step a writer runs after its checks passed, right before it replaces
// `path`: `changed` tells that the file is no longer the one read (rewritten,
// replaced or removed since, by anyone). Returning false stops the write;
// nothing is written. Without such a step, a changed file is refused with an
// IoError. The writer looks again right before the replacement (see
// AtomicFileWriter::CommitIf): a file that changed after the step ran gets
// the step again, with `changed` true.
using BeforeWrite = std::function<bool(const std::string& path, bool changed)>;

// A write whose checks have passed and whose target is open for writing.
// Destroyed without Commit(), it leaves the target as it was.
class PreparedWrite {
 public:
  PreparedWrite(PreparedWrite&&) noexcept;
  PreparedWrite& operator=(PreparedWrite&&) noexcept;
  ~PreparedWrite();

  const std::string& Path() const { return path_; }
  // Whether the file is no longer the one read (rewritten, replaced or
  // removed since); one that now leads through a link to another file is
  // refused with an IoError. The file as this look saw it is what Commit()
  // may replace.
  bool Changed();
  // Writes the content and puts the file in place, while it is still as the
  // last Changed() saw it; records the written file as the one the kept
  // parts now stand for. False, with nothing replaced, when the file changed
  // after that look: then Changed() (and the question) comes again.
  bool Commit();
  // After Commit(): puts `content`, the file's content before, back in its
  // place. `asRead` tells that content was the file read: the kept parts then
  // stand for the file again; otherwise it counts as changed since the read.
  void PutBack(std::string_view content, bool asRead);

 private:
  friend class UnitFiles;
  using Emit = std::function<void(TextFileWriter&)>;
  PreparedWrite(const std::string& path, KeptSource& kept, Emit emit);

  std::string path_;
  KeptSource* kept_;
  std::unique_ptr<TextFileWriter> out_;
  Emit emit_;
  std::optional<FileStamp> look_;  // the file as Changed() saw it last
  bool emitted_ = false;
};

// Which reader filled OtherLines last.
enum class LinesKind { None, Controls, Config };

// Removes the first occurrence of `label` (A-Z folded) from `text`, then trims
// tabs, LF, CR and blanks from both ends.
std::string StripLabel(std::string_view label, std::string_view text);

// Copies a file byte for byte in 1024-byte blocks, through a temporary file,
// so a failed copy leaves an earlier destination intact. The copy gets the
// source's permissions (and, where the user may, its owner and group).
void CopyBinaryFile(const std::string& source, const std::string& destination);

// A CopyBinaryFile whose source is open for reading and whose destination is
// open for writing; nothing reaches the destination before Commit().
class PreparedCopy {
 public:
  PreparedCopy(const std::string& source, const std::string& destination);
  PreparedCopy(PreparedCopy&&) noexcept;
  PreparedCopy& operator=(PreparedCopy&&) noexcept;
  ~PreparedCopy();
  void Commit();

 private:
  std::unique_ptr<InputFile> in_;
  std::unique_ptr<AtomicFileWriter> out_;
};

class UnitFiles {
 public:
  explicit UnitFiles(UnitKeys& keys) : keys_(keys) {}
  // The KeyList and TalkList that ReadControlsFile fills and its writer writes.
  UnitKeys& Keys() { return keys_; }

  // Player profile.
  bool ReadPlayerFile(const std::string& path, std::string& name);
  void CheckPlayerFileWrite(const std::string& path, const std::string& name) const;
  // Each writer returns false when its BeforeWrite step stopped it.
  bool WritePlayerFile(const std::string& path, const std::string& name, const BeforeWrite& before = {});
  PreparedWrite PreparePlayerFileWrite(const std::string& path, const std::string& name);

  // Controls file: fills the TalkList, OtherControls and OtherLines and
  // rebuilds the KeyList of the UnitKeys given at construction. Talk texts
  // are read and written as strings of the game's shell.
  bool ReadControlsFile(const std::string& path);
  void CheckControlsFileWrite(const std::string& path) const;
  bool WriteControlsFile(const std::string& path, const BeforeWrite& before = {});
  PreparedWrite PrepareControlsFileWrite(const std::string& path);

  // Engine configuration file: the name the game uses at start (see
  // name_in_game.h), read from the configuration file run alone, or with
  // autoexec.cfg and the files they run. The read keeps the file whose
  // command gives that name, and the writer writes that file: it changes
  // that command's value and nothing else, or, when no command sets the
  // name, adds a seta command at the end of the file. A write after which
  // the game would not use the name as typed, or would run any other command
  // differently, is refused.
  bool ReadConfigFile(const std::string& path, std::string& name);
  bool ReadGameConfig(const GameScripts& scripts, std::string& name);
  void CheckConfigFileWrite(const std::string& path, const std::string& name) const;
  bool WriteConfigFile(const std::string& path, const std::string& name, const BeforeWrite& before = {});
  PreparedWrite PrepareConfigFileWrite(const std::string& path, const std::string& name);

  // Kept parts of the profile read last.
  TProfileHeader ProfileHeader;
  std::string ProfileTail;
  KeptSource profileSource;
  // Why the last ReadPlayerFile returned false; empty after a read.
  std::string profileRefusal;

  // How the game writes the six lines of a binding block.
  static constexpr std::array<LineEnd, 6> GameBlockLineEnds = {LineEnd::Lf,   LineEnd::Lf,   LineEnd::Lf,
                                                               LineEnd::CrLf, LineEnd::CrLf, LineEnd::CrLf};

  // Kept parts of the controls or configuration file read last.
  std::vector<TControl> OtherControls;
  TextLines OtherLines;
  // The configuration read last: the game's files and the bytes of the file
  // the name comes from (linesSource names it).
  GameScripts configScripts;
  std::string ConfigText;
  bool ConfigNameSet = false;  // a command of the files run sets the name
  // The file inside the archive linesSource names when the name comes from
  // one; empty when it comes from a loose file. No write changes an archive.
  std::string ConfigNameEntry;
  KeptSource linesSource;
  LinesKind linesKind = LinesKind::None;
  // The line ends of the controls file read last: each of OtherLines's, the
  // six lines of its first block, and the one most lines had.
  std::vector<LineEnd> OtherLineEnds;
  std::array<LineEnd, 6> BlockLineEnds = GameBlockLineEnds;
  LineEnd PrevailingLineEnd = LineEnd::Lf;
  std::uint64_t linesFileSize = 0;  // bytes of the file read last

 private:
  // Refuses, with an IoError naming the path, a write of the kept lines of
  // `kind` ("controls" or "configuration", as `what`) into `path` unless they
  // were read from that very file by a read of that kind that ran to its end.
  void RequireKeptLines(LinesKind kind, const char* what, const std::string& path) const;
  // Starts a kept-lines read of `kind` from `path`: empties the kept lines
  // and their line ends.
  void StartLinesRead(LinesKind kind, const std::string& path);
  // Refuses a text file of more bytes than its reader takes.
  static void RequireReadableSize(const std::string& path, std::uint64_t size);
  // Runs a prepared write as the single-file writers do: `before` decides
  // (see BeforeWrite), then the write commits.
  static bool CommitAfter(PreparedWrite& write, const BeforeWrite& before);
  // Emits the controls file's lines to `out`.
  template <class Out>
  void EmitControlsLines(EndedLines<Out>& out) const;
  // The kept configuration file with `name` given to the game, after every
  // check of a write into `path`.
  std::string ConfigWithName(const std::string& path, const std::string& name) const;

  UnitKeys& keys_;
};

}  // namespace vexlor
