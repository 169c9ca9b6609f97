/*
 * Checks how the text of a Wine registry file is parsed into keys and values, and, outside
 * Windows, how machine strings and Windows paths are resolved through a Wine prefix. The parser
 * tests question a WineRegistry directly, built either from the shared fixture file or from a
 * short literal. The prefix tests call free functions that take no prefix argument and find it
 * through WINEPREFIX, so they rely on the variable and drive links that WinePrefixTest sets up
 * before each test.
 */
#include "platform/wine_registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/registry.h"
#include "platform/scratch_dir.h"
#include "platform/wine_prefix.h"

namespace vexlor {
namespace {

using testing::ReadAll;
using testing::ScratchDir;
#ifndef _WIN32
using testing::WinePrefixTest;
#endif

// The fixture file is read and parsed at the first call and then shared; the reference is const,
// so one test cannot disturb the next.
const WineRegistry& Fixture() {
  static const WineRegistry registry(ReadAll(VEXLOR_FIXTURES "/wine/system.reg"));
  return registry;
}

TEST(WineRegistry, ReadsStringValuesAsWineWritesThem) {
  struct Case {
    const char* key;
    const char* name;
    // nullopt stands for a missing key, a missing value or a value that is no string; an empty
    // string would be a different result and fail the comparison.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"Software\\Croteam\\SeriousSamSE", "Path", "C:\\Games\\Serious Sam SE"},
      {"\\SOFTWARE\\croteam\\seriousSAMSE", "PATH", "C:\\Games\\Serious Sam SE"},  // letter case, root
      {"Software\\Croteam\\SeriousSam", "Path", std::nullopt},                     // only under Wow6432Node
      {"Software\\Id\\Quake III Arena", "INSTALLPATH", "C:\\Program Files (x86)\\Quake III Arena\\"},
      {"Software\\Id\\Quake III Arena", "VERSION", std::nullopt},  // a number
      {"Software\\Id\\Quake III Arena", "Missing", std::nullopt},
      {"Software\\Id", "INSTALLPATH", std::nullopt},  // a key's parent holds no values
      {"Software\\Wow6432Node\\Id\\Quake III Team Arena", "INSTALLPATH", "C:\\TA\\"},  // hex(2)
      {"Software\\Wow6432Node\\Vexlor\\Test", "", "default value"},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Accents",
       "C:\\Spiele\\Gr\xF6\xDF"
       "e \"Ed\""},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Binary", std::nullopt},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Controls", "tab\there\nline"},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Cut", "before"},        // up to the first NUL
      {"Software\\Wow6432Node\\Vexlor\\Test", "Lines", std::nullopt},  // a multi-string
      {"Software\\Wow6432Node\\Vexlor\\Test", "Octal",
       "a\x01"
       "b\x01"
       "7"},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Wide", "x?y"},
      {"Software\\Wow6432Node\\Vexlor\\Test", "Written Last", "%TEMP%"},  // not expanded
      {"Software\\Wow6432Node\\Vexlor\\Test\\Sub[1]", "Name", "in brackets"},
      {"System\\CurrentControlSet\\Control\\Session Manager\\Environment", "ComSpec",
       "%SystemRoot%\\system32\\cmd.exe"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Fixture().FindString(c.key, c.name), c.text) << c.key << " " << c.name;
}

TEST(WineRegistry, ListsValueNamesInTheFilesOrder) {
  // Whole vectors are compared, so a sorted list would fail: "notes.txt" stands between two names
  // that begin with "C:".
  EXPECT_EQ(
      Fixture().ValueNames("\\Software\\Microsoft\\Shared Tools\\HTML\\Clients"),
      (std::vector<std::string>{"C:\\Program Files\\Mail\\mail.exe", "notes.txt", "C:\\Tools\\SEND.EXE"}));
  // An unknown key gives nullopt, not an empty list, and so does a registry without any text.
  EXPECT_EQ(Fixture().ValueNames("Software\\Nobody"), std::nullopt);
  EXPECT_EQ(WineRegistry("").ValueNames("Software"), std::nullopt);
  // Damaged text ends nothing badly.
  const WineRegistry damaged(
      "[Software\\\\X\n\"A\"=\"open\n[Software\\\\Y] 1\n\"B\n\"C\"=hex:4\n\"D\"=\"d\"\n");
  // Finding "D" proves that damage ends with its line: if the open quote after "A" ran on, it
  // would swallow the header of Software\Y and the values below it.
  EXPECT_EQ(damaged.FindString("Software\\Y", "D"), "d");
  EXPECT_EQ(damaged.FindString("Software\\Y", "C"), std::nullopt);
}

#ifndef _WIN32

TEST_F(WinePrefixTest, MachineStringsComeFromThePrefixThirtyTwoBitViewFirst) {
  // SeriousSam has its Path only under Wow6432Node, while SeriousSamSE has one under the plain
  // key, so the next two lookups need both views.
  EXPECT_EQ(WinePrefix(), prefix_);
  EXPECT_EQ(ReadMachineString("\\Software\\Croteam\\SeriousSam", "Path"), "C:\\Games\\Serious Sam");
  EXPECT_EQ(ReadMachineString("\\Software\\Croteam\\SeriousSamSE", "Path"), "C:\\Games\\Serious Sam SE");
  // VERSION is there but is a number; this function answers "" where FindString answers nullopt.
  EXPECT_EQ(ReadMachineString("\\Software\\Id\\Quake III Arena", "VERSION"), "");
  EXPECT_EQ(ListMachineValueNames("\\Software\\Microsoft\\Shared Tools\\HTML\\Clients").size(), 3u);

  ::setenv("WINEPREFIX", dir_.Path("no prefix here").c_str(), 1);
  // The variable changed in the middle of the test, so a prefix or registry remembered from the
  // calls above would show up here as an old value.
  EXPECT_EQ(WinePrefix(), "");
  EXPECT_EQ(ReadMachineString("\\Software\\Croteam\\SeriousSam", "Path"), "");
  EXPECT_TRUE(ListMachineValueNames("\\Software\\Microsoft\\Shared Tools\\HTML\\Clients").empty());
}

TEST_F(WinePrefixTest, WindowsPathsBecomeFoldersOfThePrefix) {
  struct Case {
    const char* windows;
    std::string native;
  };
  // Expected paths start at the resolved drive folder, not at the dosdevices link. Names found on
  // disk take their spelling from there ("GAMES" becomes "Games"), names not found stay as given,
  // and single-byte letters become UTF-8 (F6 turns into C3 B6). A path without a usable drive
  // gives "".
  const Case cases[] = {
      {"C:\\Games\\Serious Sam\\", drive_c_ + "/Games/Serious Sam/"},
      {"c:\\GAMES\\serious sam\\players\\", drive_c_ + "/Games/Serious Sam/Players/"},  // letter case
      {"C:\\Games\\Serious Sam\\\\", drive_c_ + "/Games/Serious Sam//"},
      {"C:\\Spiele\\Gr\xF6\xDF"
       "e\\",
       drive_c_ + "/Spiele/Gr\xC3\xB6\xC3\x9F"
                  "e/"},  // UTF-8 names
      {"C:\\Not There\\", drive_c_ + "/Not There/"},
      {"C:", drive_c_ + "/"},
      {"D:\\Castle\\", std::filesystem::canonical(dir_.Path("elsewhere")).string() + "/Castle/"},
      {"Z:\\tmp\\", "/tmp/"},
      {"Q:\\Games\\", ""},  // no such drive
      {"\\\\server\\share\\", ""},
      {"Games\\Sam\\", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NativePathFromWindows(c.windows), c.native) << c.windows;
}

#endif

}  // namespace
}  // namespace vexlor
