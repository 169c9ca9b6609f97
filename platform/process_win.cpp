#include <windows.h>

#include "platform/process.h"
#include "platform/registry.h"

namespace vexlor {
namespace {

// One argument as the programs' command-line parser splits it back.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');  // before the closing quote
  return quoted + '"';
}

}  // namespace

bool StartProgram(const std::string& program, const std::string& argument) {
  if (program.empty() || program.find('"') != std::string::npos) return false;
  // The program in quotes, so that a path with blanks names that program and
  // not "C:\Program.exe".
  std::string commandLine = '"' + program + "\" " + QuoteArgument(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWDEFAULT;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

bool StartProgramWatched(const std::string& program, const std::string& argument, int& ending) {
  ending = -1;  // the program started is not watched here
  return StartProgram(program, argument);
}

bool ReadProgramEnding(int, int&) { return false; }
void CloseProgramEnding(int) {}

std::string FindMailClient() {
  return LastProgramName(ListMachineValueNames("\\Software\\Microsoft\\Shared Tools\\HTML\\Clients"));
}

}  // namespace vexlor
