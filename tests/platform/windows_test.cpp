// Windows-only behaviour of the platform layer: the machine registry and the
// start of programs. The registry tests write HKEY_LOCAL_MACHINE and run only
// in the disposable Wine prefix of tools/wine-check.sh.
#ifdef _WIN32

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using testing::ReadAll;
using testing::ScratchDir;

// Only whether the variable is set counts; its value is not looked at.
bool InWineCheck() { return std::getenv("VEXLOR_WINE_CHECK") != nullptr; }

// Runs a command line and waits for it; its exit code, or -1.
int Run(std::string commandLine) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no application name given, Windows takes the program from the first token of the command
  // line and searches for it, so a bare "reg.exe" is enough. The call wants a writable buffer,
  // hence the string taken by value.
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
    return -1;
  ::WaitForSingleObject(process.hProcess, 60000);
  // The result of the wait is not looked at: a command still running after 60 seconds gives
  // STILL_ACTIVE (259) here, which a caller expecting 0 counts as a failure.
  DWORD code = 0;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// The /f overwrites an existing value without asking; otherwise a second run in the same prefix
// would stop at reg's question. The caller quotes keys and data that contain blanks.
int RegAdd(const std::string& arguments) { return Run("reg.exe add " + arguments + " /f"); }

TEST(WindowsRegistry, ReadsStringValuesThatRegWrote) {
  if (!InWineCheck()) GTEST_SKIP() << "writes HKEY_LOCAL_MACHINE; runs in the Wine check only";
  const std::string key = R"("HKLM\Software\Vexlor Check\Game")";
  // /reg:32 and /reg:64 choose the registry view. "Path" gets different data in each, so the text
  // read back shows which view was asked first, while "Only64" exists as a value and as a key in
  // the 64-bit view alone.
  ASSERT_EQ(RegAdd(key + R"( /v Path /t REG_SZ /d "C:\Games\Serious Sam" /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v Icon /t REG_EXPAND_SZ /d "%ProgramFiles%\Castle\WolfMP.exe" /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v Size /t REG_DWORD /d 132 /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v Empty /t REG_SZ /d "" /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v Path /t REG_SZ /d "C:\Native view" /reg:64)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v Only64 /t REG_SZ /d "D:\Sixty four" /reg:64)"), 0);
  ASSERT_EQ(RegAdd(R"("HKLM\Software\Vexlor Check\Only64" /v Path /t REG_SZ /d "E:\Native" /reg:64)"), 0);

  struct Case {
    const char* key;
    const char* name;
    const char* text;
  };
  // A leading backslash and the case of key and value names make no difference to the result. A
  // number, an empty string, a missing value and a missing key all read as "".
  const Case cases[] = {
      {"\\Software\\Vexlor Check\\Game", "Path", "C:\\Games\\Serious Sam"},  // the 32-bit view first
      {"Software\\vexlor check\\GAME", "path", "C:\\Games\\Serious Sam"},
      {"\\Software\\Vexlor Check\\Game", "Icon", "%ProgramFiles%\\Castle\\WolfMP.exe"},  // not expanded
      {"\\Software\\Vexlor Check\\Game", "Size", ""},                                    // a number
      {"\\Software\\Vexlor Check\\Game", "Empty", ""},
      {"\\Software\\Vexlor Check\\Game", "Missing", ""},
      {"\\Software\\Vexlor Check\\Game", "Only64", "D:\\Sixty four"},  // then the native view
      {"\\Software\\Vexlor Check\\Only64", "Path", "E:\\Native"},
      {"\\Software\\Vexlor Check\\Nothing", "Path", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadMachineString(c.key, c.name), c.text) << c.key << " " << c.name;
  // Reading created nothing.
  HKEY opened = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Vexlor Check\\Nothing", 0, KEY_READ, &opened),
            ERROR_SUCCESS);
}

TEST(WindowsRegistry, MailClientIsTheLastProgramNameOfTheHtmlClientsKey) {
  if (!InWineCheck()) GTEST_SKIP() << "writes HKEY_LOCAL_MACHINE; runs in the Wine check only";
  const std::string key = R"("HKLM\Software\Microsoft\Shared Tools\HTML\Clients")";
  ASSERT_EQ(RegAdd(key + R"( /v "C:\Mail\mail.exe" /t REG_SZ /d "" /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v "notes.txt" /t REG_SZ /d "" /reg:32)"), 0);
  ASSERT_EQ(RegAdd(key + R"( /v "C:\Tools\SEND.EXE" /t REG_SZ /d "" /reg:32)"), 0);
  // The programs are the names of the values; their data is empty. The count of 3 below holds only
  // while nothing else has put values under this key.
  const std::vector<std::string> names =
      ListMachineValueNames("\\Software\\Microsoft\\Shared Tools\\HTML\\Clients");
  ASSERT_EQ(names.size(), 3u);
  // The registry promises no order of enumeration, so the expected program is worked out from the
  // same list instead of being written here. The two checks after it rule out an empty answer and
  // the one name that is no program.
  EXPECT_EQ(FindMailClient(), LastProgramName(names));
  EXPECT_NE(FindMailClient(), "");
  EXPECT_NE(FindMailClient(), "notes.txt");
}

// Starts the recording program copied to `program` and returns its record.
std::string StartAndRecord(const ScratchDir& dir, const std::string& program, const std::string& argument) {
  const std::string out = dir.Path("record.txt");
  // A record left by an earlier start would end the wait below at once and be returned as the new
  // one. Removing a file that is not there is no error.
  std::filesystem::remove(out);
  ::SetEnvironmentVariableA("VEXLOR_RECORD_OUT", out.c_str());
  if (!StartProgram(program, argument)) return "not started";
  // Waits up to 10 seconds (1000 times 10 ms). The recorder writes under another name and renames
  // at the end, so once the file exists it is complete.
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ReadAll(out);
}

TEST(WindowsProcess, StartsTheNamedProgramWithItsArgumentWhole) {
  const std::string recorder = AppDir() + "vexlor_record_start.exe";
  if (!std::filesystem::exists(recorder)) GTEST_SKIP() << "the recording program was not built";
  ScratchDir dir;
  // A program in a folder with blanks, and a decoy where an unquoted command
  // line would look first.
  std::filesystem::create_directories(dir.Path("Mail Program"));
  const std::string program = dir.Path("Mail Program\\mail client.exe");
  std::filesystem::copy_file(recorder, program);
  // Unquoted, "...\Mail Program\mail client.exe" is first tried as "...\Mail", to which Windows
  // adds ".exe". The decoy records too, so such a start would show up as the wrong path in the
  // record's first line.
  std::filesystem::copy_file(recorder, dir.Path("Mail.exe"));

  const std::string argument = "mailto:author@example.org?subject=Quillfex v1.4";
  const std::string record = StartAndRecord(dir, program, argument);
  EXPECT_EQ(record.substr(0, record.find('\n')), program);
  // The recorder writes the argument count before the first argument. Split at its blank, this
  // argument would give a count of 2 and a first argument ending in "Quillfex", and the search
  // would fail.
  EXPECT_NE(record.find("\n1\n" + argument + "\n"), std::string::npos) << record;

  const std::string tricky = "a \"quoted\" \\\" end\\";
  EXPECT_NE(StartAndRecord(dir, program, tricky).find("\n1\n" + tricky + "\n"), std::string::npos);
  EXPECT_EQ(StartAndRecord(dir, dir.Path("missing.exe"), argument), "not started");
}

}  // namespace
}  // namespace vexlor

#endif
