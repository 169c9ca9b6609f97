// Configuration files as the Quake III engines run them.
//
// A script file (a configuration file, autoexec.cfg or a file either runs
// with exec) is a list of console commands. The engines read it as a C string
// (a NUL ends it), append a line feed and cut it into commands: a command ends
// at a line feed, a carriage return or a semicolon outside quotes (the quotes
// counted from the command's start); a command of 1,023 bytes or more runs as
// its first 1,023 bytes, the next byte is dropped and the rest runs as the
// next command. Each command is split into words: bytes up to the blank
// (and, read as signed chars, 0x80 to 0xFF) part words, a double quote starts
// a word that runs to the next double quote (or the command's end), a bare
// word ends at a blank, a quote or a comment, and // ends the words while
// /* ... */ is skipped. Command words and variable names match with A-Z
// folded.
//
// The two families of engines differ (their sources):
// - Quake III Arena 1.32 and Return to Castle Wolfenstein MP 1.41 (Id):
//   comments do not keep a semicolon or a line end from ending a command;
//   "seta", "sets" and "setu" take exactly one value (more words and nothing
//   is set), "set" joins its values with blanks; a command named like an
//   existing variable sets it to its first word; the command buffer holds
//   16,384 bytes, and a file that does not fit is not run at all.
// - ioquake3 and iortcw (Io): a semicolon inside a // comment does not end
//   the command, and a /* */ comment runs across semicolons and line ends
//   (the command ends right after it); every set command, and a command named
//   like an existing variable, joins all its values with blanks; the buffer
//   holds 128 KB.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

enum class Q3Engine { Id, Io };
inline constexpr std::array<Q3Engine, 2> Q3Engines = {Q3Engine::Id, Q3Engine::Io};

struct ScriptWord {
  std::size_t begin = 0;  // the word's bytes in the file, its quotes included
  std::size_t end = 0;
  std::string text;  // the word as the engine takes it
};

struct ScriptCommand {
  std::size_t begin = 0;  // the bytes the engine runs as this command
  std::size_t end = 0;
  std::size_t next = 0;  // where the next command starts (past the byte that ended this one)
  std::vector<ScriptWord> words;
};

// The commands of a script file, in the order the engine runs them.
std::vector<ScriptCommand> ParseScript(std::string_view file, Q3Engine engine);

// The value a command gives the variable "name", or nullopt when it does not
// set it. `nameExists`: the variable exists already, so that a command named
// "name" sets it (at the games' start it exists only once a set command of
// the files run so far has made it).
std::optional<std::string> NameSetBy(const ScriptCommand& command, Q3Engine engine, bool nameExists);

// The file an exec command runs, as the engine names it (".cfg" added to a
// name without an extension), relative to the game's folders; nullopt for any
// other command, and for a name the engines refuse to look up. `asGiven`,
// when given, gets the name as the command hands it to the file system
// (before a leading separator is dropped).
std::optional<std::string> ExecTarget(const ScriptCommand& command, Q3Engine engine,
                                      std::string* asGiven = nullptr);

// Bytes of a script file the Id engines run when `queued` bytes of commands
// still wait in their command buffer behind it: the file and the line feed
// added to it must fit beside them into its 16,384 bytes.
std::uint64_t IdScriptRoom(std::uint64_t queued);

}  // namespace vexlor
