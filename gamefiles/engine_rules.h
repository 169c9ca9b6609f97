// How the games read back what the program writes: the limits and the string
// rules of their engines, so that a name or talk text reaches the game as the
// player typed it, or is refused before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexlor {

// Bytes of a player name a Quake III engine game keeps in play, colour codes
// included: the game module cleans every name into a 36-byte buffer with its
// terminating NUL (Quake III Arena 1.32, Team Arena and RtCW alike).
inline constexpr std::size_t Q3NameLimit = 35;

// Characters (as its undecorating counts them, tags not counted) a name can
// reach in the name box of Serious Sam's player profile menu: the box is set
// to 25, and it takes a typed character while the name has at most 25, so
// the 26th still goes in.
inline constexpr std::size_t SamNameLimit = 26;

// Bytes of a chat message Serious Sam sends when the player is a client; a
// longer one is dropped without a word.
inline constexpr std::size_t SamChatLimit = 256;

// Bytes of a controls-file line, CRs not counted, that Serious Sam reads as
// one line; a longer line is cut and its rest read as the next line.
inline constexpr std::size_t SamLineLimit = 1022;

// Bytes of the command buffer of Quake III Arena 1.32 and Return to Castle
// Wolfenstein MP 1.41: a file run with exec must fit into it beside the
// commands still waiting there, or it is not run at all.
inline constexpr std::uint64_t Q3CommandBuffer = 16384;

// Bytes of a configuration file Quake III Arena 1.32 and Return to Castle
// Wolfenstein run at start: their command buffer still holds the next
// start-up command ("exec autoexec.cfg", 18 bytes with its line feed) and
// takes the line feed added to the file; a longer file is skipped whole.
inline constexpr std::uint64_t Q3ConfigLimit = 16365;

// Bytes of a command that a Quake III engine game runs whole: a longer one
// is cut there, the next byte dropped, and its rest run as a command of its
// own (all four engines: MAX_CMD_LINE 1024 with the NUL).
inline constexpr std::size_t Q3LineLimit = 1023;

// The first character of a name that a Quake III engine game does not take
// into a player name, described for a message ("a double quote", "a
// backslash" or "a semicolon"); nullptr when there is none. A double quote
// splits the config's name line into more words, so the game ignores the
// line; all three are refused in the user info sent to a server.
const char* Q3NameRefusal(std::string_view name);

// How a talk action's command wraps the text it says: say("<text>");
inline constexpr std::string_view SayOpen = "say(\"";
inline constexpr std::string_view SayClose = "\");";

// A talk text as a string of Serious Sam's shell: backslashes and double
// quotes get a backslash before them, a line feed and a carriage return are
// written as \n and \r (which the shell reads back as those two). Other
// bytes stay as they are.
std::string EscapeSaidText(std::string_view text);

// The text a talk action's command says, as the game's shell reads it: for a
// command of the form say("...") (in any letter case) whose string is well
// formed, the string with its escapes resolved (\n a line feed, \r a carriage
// return, \x the character x). Any other command gives the text between the
// first say(" and the first "); as far as they stand, trimmed as before.
std::string SaidText(std::string_view pressed);

}  // namespace vexlor
