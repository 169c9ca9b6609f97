/*
 * Checks how a mail client is chosen and how a program is started with one argument. The POSIX
 * tests start real shell scripts made by WriteRecorder, which write down what they received;
 * WaitForFile then waits for the result, because StartProgram leaves no child to wait for.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/scratch_dir.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace vexlor {
namespace {

using testing::ReadAll;
using testing::ScratchDir;

// The last name containing ".exe" in any letter case wins, so the order of the list matters: the
// same two programs swapped give the other answer. With no such name the result is empty.
TEST(Process, MailClientIsTheLastRegisteredProgramName) {
  struct Case {
    std::vector<std::string> names;
    std::string found;
  };
  const Case cases[] = {
      {{}, ""},
      {{"notes.txt", "readme"}, ""},
      {{"C:\\Mail\\mail.exe", "notes.txt", "C:\\Tools\\SEND.EXE"}, "C:\\Tools\\SEND.EXE"},
      {{"C:\\Tools\\SEND.EXE", "C:\\Mail\\mail.exe", "notes.txt"}, "C:\\Mail\\mail.exe"},
      {{"C:\\a.exe\\b"}, "C:\\a.exe\\b"},  // ".exe" anywhere in the name
  };
  for (const Case& c : cases) EXPECT_EQ(LastProgramName(c.names), c.found);
}

TEST(Process, StartingNothingFails) {
  EXPECT_FALSE(StartProgram("", "mailto:someone@example.org"));
  ScratchDir dir;
  EXPECT_FALSE(StartProgram(dir.Path("no such program"), "x"));
}

#ifndef _WIN32

// Waits until the started program has written its file.
std::string WaitForFile(const std::string& path) {
  // Waits for the ".done" marker, not the output itself, which could be seen half written. It
  // gives up after 500 x 10 ms, about 5 seconds, and the caller's comparison then fails.
  for (int i = 0; i < 500 && !std::filesystem::exists(path + ".done"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadAll(path);
}

// A program that writes how many arguments it got and the first one.
std::string WriteRecorder(const ScratchDir& dir, const std::string& name) {
  const std::string out = dir.Path("out");
  // The marker is made after the output is complete, which WaitForFile relies on. The argument
  // count comes first, so an argument split at its blanks would show as more than 1.
  const std::string program =
      dir.Write(name, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out + "'\n: > '" + out + ".done'\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

TEST(Process, TheArgumentReachesTheProgramWholeAndNoChildStays) {
  ScratchDir dir;
  const std::string program = WriteRecorder(dir, "mail client");
  // Blanks, quotes, a command substitution, a semicolon and a star would all be changed or acted
  // on if a shell saw this text.
  const std::string argument = "mailto:a@b.org?subject=Quillfex v1.4 \"q\" $(touch hacked) ; `x` *";
  ASSERT_TRUE(StartProgram(program, argument));
  EXPECT_EQ(WaitForFile(dir.Path("out")), "1|" + argument);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("hacked")));
  // The started program belongs to no one here: nothing is left to reap.
  errno = 0;
  // A running child would give 0 and an ended one its id. Just -1 with ECHILD means that this
  // process has no children at all.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const std::string plain = dir.Write("plain", "not a program");
  EXPECT_FALSE(StartProgram(plain, "x"));  // not executable
  std::filesystem::permissions(plain, std::filesystem::perms::owner_all);
  // execvp hands such a file to the shell, which would count as a start; here it has to be a
  // failure.
  EXPECT_FALSE(StartProgram(plain, "x"));  // executable but no program format
}

// The search path is replaced so that installed mail tools are not found. It holds a missing
// folder and an empty entry before the real one, and the search must get past both.
TEST(Process, MailClientAndBareNamesAreFoundOnThePath) {
  ScratchDir dir;
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  const std::string bin = dir.Path("bin");
  std::filesystem::create_directories(bin);
  ::setenv("PATH", ("/nonexistent::" + bin).c_str(), 1);
  EXPECT_EQ(FindMailClient(), "");
  WriteRecorder(dir, "bin/xdg-open");
  EXPECT_EQ(FindMailClient(), bin + "/xdg-open");
  WriteRecorder(dir, "bin/xdg-email");
  // xdg-open is still there, so this shows that xdg-email is preferred, not merely found.
  EXPECT_EQ(FindMailClient(), bin + "/xdg-email");
  EXPECT_TRUE(StartProgram("xdg-email", "mailto:x"));
  EXPECT_EQ(WaitForFile(dir.Path("out")), "1|mailto:x");
  ::setenv("PATH", saved.c_str(), 1);
}

#endif

}  // namespace
}  // namespace vexlor
