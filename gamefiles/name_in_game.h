// Which command gives the player name a Quake III engine game uses: at start
// the game runs its configuration file, then autoexec.cfg as its file system
// finds it, each with the files they run with exec (each such file runs
// right where its exec command stands), and the last command that sets the
// variable "name" counts.
//
// The file system finds a file in the game's folders and in the .pk3
// archives (zip files) in them. The folders are searched in their order (the
// home folder before the install folder, a mod before the game it runs on);
// in each folder its archives are searched from the last name to the first
// in the engines' order of names (letter case of A to Z and "\" against "/"
// do not count, bytes compared as signed chars), so "zz.pk3" before
// "pak0.pk3". The engine families differ (their sources, FS_AddGameDirectory
// and FS_FOpenFileRead):
// - Quake III Arena 1.32 and Return to Castle Wolfenstein MP 1.41 (Id) search
//   a folder's archives before the folder's own loose files, and take any
//   file from an archive: autoexec.cfg, and the configuration file itself.
// - ioquake3 and iortcw (Io) search a folder's loose files before its
//   archives, and never take "autoexec.cfg" or the configuration file's name
//   from an archive; the test is on the name exactly as given, so an exec of
//   "AUTOEXEC.cfg" or "/autoexec.cfg" finds it in archives all the same.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/config_script.h"
#include "platform/io.h"

namespace vexlor {

// The files of a game's start.
struct GameScripts {
  std::string configPath;  // the configuration file
  // The game's folders (each ending with the separator) in the order its file
  // system searches them for autoexec.cfg and for the files run with exec.
  // Without any, the configuration file runs alone.
  std::vector<std::string> searchFolders;
  // Return to Castle Wolfenstein's multiplayer archives: "mp_..." searched
  // as "zz_...", "sp_..." left out (its FS_AddGameDirectory).
  bool multiplayerArchives = false;
};

// Files run with exec inside files run with exec are followed this deep.
inline constexpr int MaxExecDepth = 4;

// Bytes of a file inside an archive the program reads: more than either
// engine's command buffer takes (an engine runs none of a larger file).
inline constexpr std::size_t MaxArchivedScript = 1024 * 1024;

// One command the game ran.
struct RunCommand {
  std::size_t file = 0;     // index into StartRun::files
  std::size_t command = 0;  // index into that file's commands (ParseScript for the engine)
  std::size_t begin = 0;    // the command's bytes in the file, up to the next command
  std::size_t next = 0;
  std::vector<std::string> words;
};

// A command that set the name.
struct NameSetting {
  std::size_t file = 0;
  std::size_t command = 0;
  std::string value;
};

struct EngineRun {
  std::vector<RunCommand> commands;  // every command with words run, in order
  std::optional<NameSetting> name;   // the command that set the name last
  std::vector<bool> ran;             // per file: the engine ran it
  std::vector<std::uint64_t> room;   // per file: the bytes the engine would take of it
};

struct StartRun {
  // The files run, the configuration file first: a loose file, or the
  // archive that holds it (entries names it).
  std::vector<std::string> files;
  std::vector<std::string> entries;  // per file: its name inside the archive; empty for a loose file
  std::vector<std::string> bytes;    // each file's content
  std::vector<FileStamp> stamps;     // each file as it was read
  std::array<EngineRun, 2> engines;

  const EngineRun& Of(Q3Engine engine) const { return engines[static_cast<std::size_t>(engine)]; }
  // The command that gives the name: the Id engines' one when they set it,
  // else the Io engines'.
  const std::optional<NameSetting>& Name() const;
  // The file holding that command; the configuration file when no command
  // sets the name.
  std::size_t NameFile() const { return Name() ? Name()->file : 0; }
  bool InArchive(std::size_t file) const { return !entries[file].empty(); }
};

// Runs a game's start as both engine families do. `replacedPath`, when not
// empty, is read as `replacedBytes` (a write being checked). IoError when a
// file or an archive searched cannot be read.
StartRun RunAtStart(const GameScripts& scripts, const std::string& replacedPath = {},
                    std::string_view replacedBytes = {});

// A part of a file's bytes.
struct ByteRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// True when the two runs ran the same commands (words and files), leaving out
// the commands without words and those of the file `path` that touch the
// bytes `inA` in run a, or `inB` in run b (what a write changed).
bool SameCommandsApartFrom(const StartRun& a, ByteRange inA, const StartRun& b, ByteRange inB,
                           Q3Engine engine, const std::string& path);

}  // namespace vexlor
