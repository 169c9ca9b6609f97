// Starting another program.
#pragma once

#include <string>
#include <vector>

namespace vexlor {

// Starts `program` with `argument` as its one argument and returns at once,
// without waiting for the program. No shell is involved, so blanks and
// special characters in either text reach the program unchanged. A program
// name without a folder is looked up on the PATH. Returns false when the
// program could not be started (an empty name included).
bool StartProgram(const std::string& program, const std::string& argument);

// StartProgram, and a way to learn how the program ended without waiting for
// it: `ending` becomes a descriptor that turns readable when the program has
// ended and then gives its exit code as an int (128 + the signal's number for
// a program a signal ended), or -1 where the program's end cannot be watched
// (Windows). The caller closes it; closing it early leaves the program alone.
bool StartProgramWatched(const std::string& program, const std::string& argument, int& ending);
// Reads the exit code from such a descriptor once it is readable; false when
// none came (the watcher was killed).
bool ReadProgramEnding(int ending, int& exitCode);
void CloseProgramEnding(int ending);

// The program that opens "mailto:" links: on Windows the last value name
// containing ".exe" (letter case ignored) of the machine registry key
// "\Software\Microsoft\Shared Tools\HTML\Clients"; elsewhere "xdg-email",
// else "xdg-open", found on the PATH. Empty when there is none.
std::string FindMailClient();

// Of a list of registry value names, the last one that contains ".exe",
// letter case ignored, in its own letter case; empty when none does.
std::string LastProgramName(const std::vector<std::string>& names);

}  // namespace vexlor
