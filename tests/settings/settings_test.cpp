/*
 * Checks how the program's settings are gathered from its INI file, completed from registry
 * entries where game folders are empty, and written back without losing what others put into the
 * file. Most tests hand ReadSettingsValues a fake registry reader and a mapper that leaves paths
 * alone, so the results do not depend on the machine; the Wine test leaves both out and goes
 * through the prefix. Where the file changes between reading and writing, the SettingsFileState
 * filled by the read must be passed on to the write, which uses it to tell the program's changes
 * from other people's.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "platform/io.h"
#include "platform/paths.h"
#include "platform/scratch_dir.h"
#include "platform/system_hooks.h"
#include "platform/wine_prefix.h"

namespace vexlor {
namespace {

using testing::ReadAll;
using testing::ScratchDir;
#ifndef _WIN32
using testing::WinePrefixTest;
#endif

constexpr char kSep = kPathSeparator;

// A registry holding the given values; records what was asked.
struct FakeRegistry {
  // Lookup is exact, including letter case and the leading backslash, so tests must spell keys
  // just as the settings code asks for them.
  std::map<std::pair<std::string, std::string>, std::string> values;
  // Requests are kept in order, as "key|name", including those that find nothing.
  std::vector<std::string> asked;
  // The returned function points back at this object and must not outlive it. Passing
  // FakeRegistry().Reader() straight into a call works because the temporary lives until the full
  // expression ends.
  MachineStringReader Reader() {
    return [this](const std::string& key, const std::string& name) {
      asked.push_back(key + "|" + name);
      const auto it = values.find({key, name});
      return it == values.end() ? std::string() : it->second;
    };
  }
};

// Leaves Windows paths as they are, so the same expectations hold on every platform.
const WindowsPathMapper kAsIs = [](const std::string& path) { return path; };

TEST(Settings, FirstStartWithoutFileOrRegistryGivesTheDefaults) {
  ScratchDir dir;
  FakeRegistry registry;
  const SettingsValues v = ReadSettingsValues(dir.Path("Vexlor.ini"), registry.Reader(), kAsIs);
  SettingsValues expected;
  // The one field in which a first start differs from a default-constructed SettingsValues:
  // without a game folder the browser folder is the relative "Players".
  expected.lastOpenPath = std::string("Players") + kSep;
  EXPECT_EQ(v, expected);
  EXPECT_EQ(v.lastPage, 4);
  EXPECT_EQ(v.colorBack, 20480);
  EXPECT_EQ(v.addColor, "000000");
  EXPECT_EQ(v.addTrans, "ff");
  EXPECT_TRUE(v.makeBackup && v.activeDblClick);
  // Pins both the order and the number of lookups: eight, one for each game with a registry entry.
  // OpenArena, for instance, has a folder setting but is never asked for.
  EXPECT_EQ(registry.asked, (std::vector<std::string>{"\\Software\\Croteam\\SeriousSam|Path",
                                                      "\\Software\\Croteam\\SeriousSamSE|Path",
                                                      "\\Software\\Id\\Quake III Arena|INSTALLPATH",
                                                      "\\Software\\Id\\Quake III Team Arena|INSTALLPATH",
                                                      "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninst"
                                                      "all\\Return to Castle Wolfenstein|DisplayIcon",
                                                      "\\Software\\Activision\\Wolfenstein - Enemy Territory|"
                                                      "InstallPath",
                                                      "\\SOFTWARE\\LucasArts Entertainment Company LLC\\Star "
                                                      "Wars JK II Jedi Outcast\\1.0|Install Path",
                                                      "\\SOFTWARE\\LucasArts\\Star Wars Jedi Knight Jedi "
                                                      "Academy\\1.0|Install Path"}));
}

TEST(Settings, GameFoldersDerivedFromRegistryValues) {
  struct Case {
    GameFolder game;
    const char* value;
    const char* folder;
  };
  // Most values are folders and just get a backslash. For RtCW the value names a program file, so
  // everything after the last backslash or colon is cut: "C:game.exe" leaves "C:", and "game.exe"
  // leaves nothing. Jedi Academy gets "\GameData\" appended. An empty value stays empty and does
  // not become a lone backslash.
  const Case cases[] = {
      {GameFolder::FirstEncounter, "D:\\Games\\Sam", "D:\\Games\\Sam\\"},
      {GameFolder::SecondEncounter, "D:\\Games\\Sam\\", "D:\\Games\\Sam\\\\"},  // appended without looking
      {GameFolder::Q3A, "C:\\Quake III Arena", "C:\\Quake III Arena\\"},
      {GameFolder::Q3TA, "", ""},
      {GameFolder::RtCW, "D:\\Games\\Castle\\game.exe", "D:\\Games\\Castle\\"},
      {GameFolder::RtCW, "C:game.exe", "C:"},
      {GameFolder::RtCW, "game.exe", ""},
      {GameFolder::RtCW, "", ""},
      {GameFolder::JediAcademy, "C:\\Games\\Jedi Academy", "C:\\Games\\Jedi Academy\\GameData\\"},
  };
  for (const Case& c : cases) {
    // Answers every key with the same value, so these cases test how the folder is derived, not
    // which key is read.
    const MachineStringReader reader = [&](const std::string&, const std::string&) { return c.value; };
    EXPECT_EQ(GameFolderFromRegistry(c.game, reader, kAsIs), c.folder) << c.value;
  }
  // The Windows folder is handed to the mapper; what it returns is used.
  const MachineStringReader reader = [](const std::string&, const std::string&) { return "C:\\Sam"; };
  const WindowsPathMapper map = [](const std::string& path) { return "/wine/" + path; };
  EXPECT_EQ(GameFolderFromRegistry(GameFolder::FirstEncounter, reader, map), "/wine/C:\\Sam\\");
}

TEST(Settings, RegistryFillsOnlyEmptyFoldersAndTheDefaultBrowserFolderFollows) {
  ScratchDir dir;
  // One folder for each situation: empty, so the registry may fill it; typed, so the registry's
  // value is ignored; and "0", which is text like any other and counts as filled. Note the key
  // names: SamTSEPath holds firstEncounterPath and SamTFEPath holds secondEncounterPath. Swapping
  // them would exchange the two folders in files already written.
  const std::string ini = dir.Write("Vexlor.ini",
                                    "[Editor]\r\n"
                                    "SamTSEPath=\r\n"
                                    "SamTFEPath=E:\\Typed\r\n"
                                    "Q3APath=0\r\n");
  FakeRegistry registry;
  registry.values[{"\\Software\\Croteam\\SeriousSam", "Path"}] = "D:\\Games\\Sam";
  registry.values[{"\\Software\\Croteam\\SeriousSamSE", "Path"}] = "D:\\Games\\SamSE";
  const SettingsValues v = ReadSettingsValues(ini, registry.Reader(), kAsIs);
  EXPECT_EQ(v.firstEncounterPath, "D:\\Games\\Sam\\");
  EXPECT_EQ(v.secondEncounterPath, "E:\\Typed");  // used unchanged, no separator added
  EXPECT_EQ(v.q3aPath, "0");
  // LastOpenPath is missing from the file, so it is built from the first game's folder, which the
  // registry has just supplied. The folder must therefore be filled before this default is worked
  // out.
  EXPECT_EQ(v.lastOpenPath, std::string("D:\\Games\\Sam\\Players") + kSep);

  WriteSettingsValues(ini, v);
  // The second read gets an empty registry and still finds the folder: a value taken from the
  // registry is saved like a typed one and then no longer depends on the registry.
  EXPECT_EQ(ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs).firstEncounterPath, "D:\\Games\\Sam\\");
}

TEST(Settings, WritesAllKeysInOrderAndReadsThemBack) {
  ScratchDir dir;
  const std::string ini = dir.Path("Vexlor.ini");
  SettingsValues v;
  v.firstEncounterPath = "C:\\A\\";
  v.secondEncounterPath = "C:\\B\\";
  v.q3aPath = "";
  v.q3taPath = "/games/q3ta/";
  v.rtcwPath = "D:\\Castle\\";
  v.lastOpenPath = "C:\\A\\Players\\";
  v.samGame = -1;
  v.flashBack = 10;
  // Colours are written in decimal: 0xFF8040 is 255 * 65536 + 128 * 256 + 64 = 16744512, the
  // ColorBack line below.
  v.colorBack = 0x00FF8040;
  v.addColor = "ff00aa";
  v.addFlash = "9";
  v.addTrans = "80";
  v.fade1 = 0;
  v.fade2 = 0x00FFFFFF;
  v.activeDblClick = false;
  v.makeBackup = true;
  v.lastPage = 2;
  v.enginePreview = true;
  // Both accessors return a reference into v, so assigning to the result changes the setting
  // itself.
  FolderSetting(v, GameFolder::OpenArena) = "~/.openarena/";
  FolderSetting(v, GameFolder::JediAcademy) = "C:\\JA\\GameData\\";
  HomeFolderSetting(v, GameFolder::Q3A) = "~/.q3a/";
  HomeFolderSetting(v, GameFolder::JediAcademy) = "C:\\Users\\P\\Documents\\My Games\\OpenJK\\";
  WriteSettingsValues(ini, v);
  // The bytes are compared exactly: every key is written, even with an empty value, in this fixed
  // order and with CRLF on every platform. A new setting changes this text.
  EXPECT_EQ(ReadAll(ini),
            "[Editor]\r\n"
            "SamTSEPath=C:\\A\\\r\n"
            "SamTFEPath=C:\\B\\\r\n"
            "Q3APath=\r\n"
            "Q3TAPath=/games/q3ta/\r\n"
            "RtCWPath=D:\\Castle\\\r\n"
            "LastOpenPath=C:\\A\\Players\\\r\n"
            "SamGame=-1\r\n"
            "FlashBack=10\r\n"
            "ColorBack=16744512\r\n"
            "AddColor=ff00aa\r\n"
            "AddFlash=9\r\n"
            "AddTrans=80\r\n"
            "Fade1=0\r\n"
            "Fade2=16777215\r\n"
            "LastPage=2\r\n"
            "ActiveDblClick=0\r\n"
            "MakeBackup=1\r\n"
            "EnginePreview=1\r\n"
            "OpenArenaPath=~/.openarena/\r\n"
            "ETPath=\r\n"
            "ETLegacyPath=\r\n"
            "UrTPath=\r\n"
            "JK2Path=\r\n"
            "JKAPath=C:\\JA\\GameData\\\r\n"
            "Q3AHomePath=~/.q3a/\r\n"
            "Q3TAHomePath=\r\n"
            "RtCWHomePath=\r\n"
            "OpenArenaHomePath=\r\n"
            "ETHomePath=\r\n"
            "ETLegacyHomePath=\r\n"
            "UrTHomePath=\r\n"
            "JK2HomePath=\r\n"
            "JKAHomePath=C:\\Users\\P\\Documents\\My Games\\OpenJK\\\r\n");
  FakeRegistry registry;
  registry.values[{"\\Software\\Id\\Quake III Arena", "INSTALLPATH"}] = "C:\\Q3";
  // Other empty folders are looked up again too, but the fake registry holds nothing for them, so
  // only q3aPath differs from what was written.
  SettingsValues expected = v;
  expected.q3aPath = "C:\\Q3\\";  // written empty, so looked up again
  EXPECT_EQ(ReadSettingsValues(ini, registry.Reader(), kAsIs), expected);
}

TEST(Settings, ValuesThatAreNoNumbersOrNoPageGiveTheirDefaults) {
  ScratchDir dir;
  // Section and key names are in mixed letter case and must still match. "yes", "green" and the
  // empty SamGame are no integers and give the defaults, while 0x00FF00 is accepted as a number.
  const std::string ini = dir.Write("Vexlor.ini",
                                    "[editor]\n"
                                    "makebackup=yes\n"
                                    "ActiveDblClick=0\n"
                                    "ColorBack=0x00FF00\n"
                                    "Fade1=green\n"
                                    "SamGame=\n"
                                    "LastPage=1\n");
  SettingsValues v = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs);
  EXPECT_TRUE(v.makeBackup);
  EXPECT_FALSE(v.activeDblClick);
  EXPECT_EQ(v.colorBack, 0xFF00);
  EXPECT_EQ(v.fade1, 20480);
  EXPECT_EQ(v.samGame, 0);
  EXPECT_EQ(v.lastPage, 1);
  EXPECT_FALSE(v.enginePreview);  // older files lack the key
  // A number that is no page gives the default page 4 and is not clamped: -1 becomes 4, not 0.
  for (const char* page : {"5", "-1", "99"}) {
    dir.Write("Vexlor.ini", std::string("[Editor]\nLastPage=") + page + "\n");
    EXPECT_EQ(ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs).lastPage, 4) << page;
  }
}

TEST(Settings, WritingKeepsOtherLinesAndCreatesMissingFolders) {
  ScratchDir dir;
  const std::string ini = dir.Write("Vexlor.ini",
                                    "; my notes\n"
                                    "[Window]\nLeft=10\n"
                                    "[Editor]\nMakeBackup=0\nMine=1\n");
  SettingsValues v;
  v.makeBackup = false;
  WriteSettingsValues(ini, v);
  const std::string text = ReadAll(ini);
  // rfind with position 0 tests only how the text begins. MakeBackup keeps its place, the missing
  // keys follow "Mine=1" inside the same section, and old lines keep their LF while new ones end
  // in CRLF.
  EXPECT_EQ(text.rfind("; my notes\n[Window]\nLeft=10\n[Editor]\nMakeBackup=0\nMine=1\nSamTSEPath=\r\n", 0),
            0u)
      << text;
  // The search starts at "Mine", after the original MakeBackup line, so a hit could only be a
  // second copy.
  EXPECT_EQ(text.find("MakeBackup", text.find("Mine")), std::string::npos);  // not written twice

  // Neither "cfg" nor the folder inside it exists yet; the write has to create both.
  const std::string nested = dir.Path(std::string("cfg") + kSep + "Vexlor" + kSep + "Vexlor.ini");
  WriteSettingsValues(nested, v);
  EXPECT_EQ(ReadSettingsValues(nested, FakeRegistry().Reader(), kAsIs).makeBackup, false);
}

TEST(Settings, AFailedWriteRaisesAndLeavesTheFileAsItWas) {
  ScratchDir dir;
  const std::string ini = dir.Write("Vexlor.ini", "[Editor]\r\nLastPage=1\r\n");
  std::filesystem::permissions(ini, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  // Only the file is read-only; its folder still accepts changes. On POSIX systems a rename could
  // therefore replace the file, so the refusal has to come from respecting the file's own
  // permissions.
  EXPECT_THROW(WriteSettingsValues(ini, SettingsValues{}), IoError);
  std::filesystem::permissions(ini, std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadAll(ini), "[Editor]\r\nLastPage=1\r\n");
  // A folder where the file should be.
  std::filesystem::create_directories(dir.Path("Taken.ini"));
  // The path exists but is a folder, which must raise the same error type and not pass for a
  // missing file.
  EXPECT_THROW(WriteSettingsValues(dir.Path("Taken.ini"), SettingsValues{}), IoError);
}

// A file that is there but cannot be read raises, so that nobody writes the
// values of no file over it; held by another program on Windows, refused by
// the reader (far too large for a settings file) everywhere.
TEST(Settings, ASettingsFileThatCannotBeReadRaises) {
  ScratchDir dir;
  // The padding is 5 * 1048576 = 5242880 semicolons on a line of their own, which is a comment, so
  // the size alone makes the file unreadable.
  const std::string ini = dir.Write("Vexlor.ini", "[Editor]\r\nLastPage=1\r\n" + std::string(5 << 20, ';'));
  try {
    ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs);
    // Reached only when nothing was thrown; without it a read that succeeds would let the test
    // pass.
    ADD_FAILURE() << "read";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot read \"" + ini + "\": the file is too large for a settings file");
  }
  // A missing file is no error.
  EXPECT_EQ(ReadSettingsValues(dir.Path("None.ini"), FakeRegistry().Reader(), kAsIs).lastPage,
            kInfoPageIndex);
}

TEST(Settings, SettingsFileIsPortableBesideTheProgramWhenPossible) {
  ScratchDir dir;
  // The program folder is passed with its trailing separator, and the file name is joined directly
  // to it.
  EXPECT_EQ(SettingsFilePath(dir.Root() + kSep), dir.Path("Vexlor.ini"));
  // A program folder that cannot take the file: the per-user folder.
  const std::string missing = dir.Path("gone") + kSep;
  const std::string user = UserConfigDir();
  // Stops here when there is no per-user folder, since the path expected below would then be a
  // bare relative one. UserConfigDir already ends in a separator, as "Vexlor" is appended without
  // one.
  ASSERT_FALSE(user.empty());
  EXPECT_EQ(SettingsFilePath(missing), user + "Vexlor" + kSep + "Vexlor.ini");
}

// Two copies of the program, or the player's editor and the program: what
// one changed in the file while the other ran stays when the other closes,
// unless the other changed that setting too.
TEST(Settings, AChangeSomeoneElseMadeMeanwhileIsKept) {
  ScratchDir dir;
  const std::string ini = dir.Write("Vexlor.ini", "[Editor]\r\nQ3APath=/q3/\r\nLastPage=1\r\nFade1=7\r\n");
  SettingsFileState read;
  // The last argument receives what the file held at this moment; the write below needs it to see
  // who changed what.
  const SettingsValues started = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs, &read);
  // The player's editor, while the program runs.
  dir.Write("Vexlor.ini", "; mine\r\n[Editor]\r\nQ3APath=/editor/\r\nLastPage=3\r\nFade1=8\r\n");
  SettingsValues closing = started;
  closing.lastPage = 2;  // changed by the program as well: the program's
  // Three versions meet for each key: as read, as the program has it, and as the file has it now.
  // Fade1 was read as 7 and the program still has 7, so the file's 8 stays. LastPage was read as
  // 1, the file says 3 and the program says 2, so the program's 2 wins.
  WriteSettingsValues(ini, closing, &read);
  const SettingsValues now = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs);
  EXPECT_EQ(now.q3aPath, "/editor/");
  EXPECT_EQ(now.fade1, 8);
  EXPECT_EQ(now.lastPage, 2);
  EXPECT_EQ(ReadAll(ini).rfind("; mine\r\n", 0), 0u);
  // Unchanged since the start: every key is the program's.
  SettingsFileState again;
  SettingsValues v = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs, &again);
  v.fade1 = 9;
  // The state comes from the second read, so the file matches it and the new Fade1 of 9 replaces
  // the 8 that was kept before.
  WriteSettingsValues(ini, v, &again);
  EXPECT_EQ(ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs).fade1, 9);
}

#ifndef _WIN32
// The other copy closes while this one is between its read of the file and
// the replacement: this one reads the file again and keeps the other's change.
TEST(Settings, AnotherCopyClosingAtTheSameMomentKeepsItsChange) {
  ScratchDir dir;
  const std::string ini = dir.Write("Vexlor.ini", "[Editor]\r\nQ3APath=/q3/\r\nLastPage=1\r\n");
  SettingsFileState a;
  SettingsFileState b;
  SettingsValues va = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs, &a);
  SettingsValues vb = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs, &b);
  // The copies start from the same file and change different keys, so both changes can survive; on
  // the same key one would have to win.
  va.lastPage = 2;
  vb.q3aPath = "/other/";
  filetest::hooks::Scope hooks;
  // The open's look and the reader's look, then the size look of the read.
  filetest::hooks::AfterStat([&] { WriteSettingsValues(ini, vb, &b); }, 2);
  // The other copy's save runs inside this call, after the file's old text was looked at. Without
  // a second read, this write would put the old "/q3/" back over "/other/".
  WriteSettingsValues(ini, va, &a);
  const SettingsValues now = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs);
  EXPECT_EQ(now.q3aPath, "/other/");
  EXPECT_EQ(now.lastPage, 2);
}

TEST(Settings, AFileReplacedByALinkMeanwhileIsNotWrittenThrough) {
  ScratchDir dir;
  const std::string ini = dir.Write("Vexlor.ini", "[Editor]\r\nLastPage=1\r\n");
  const std::string elsewhere = dir.Write("elsewhere.txt", "someone else's file");
  SettingsFileState read;
  const SettingsValues v = ReadSettingsValues(ini, FakeRegistry().Reader(), kAsIs, &read);
  // The name must be free first, because create_symlink fails on an existing one.
  std::filesystem::remove(ini);
  std::filesystem::create_symlink(elsewhere, ini);
  try {
    // The state describes a regular file, but the name now leads elsewhere. Following the link
    // would put the settings into a file the program never read, so the write raises and names the
    // reason.
    WriteSettingsValues(ini, v, &read);
    ADD_FAILURE() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Cannot write \"" + ini + "\": it has been replaced by a link to another file since it was read");
  }
  EXPECT_EQ(ReadAll(elsewhere), "someone else's file");
}
#endif  // !_WIN32

#ifndef _WIN32
TEST_F(WinePrefixTest, FirstStartFindsTheGamesInstalledUnderWine) {
  // Without a reader and a mapper the defaults are used, which look into the prefix that
  // WINEPREFIX names.
  const SettingsValues v = ReadSettingsValues(dir_.Path("Vexlor.ini"));
  EXPECT_EQ(v.firstEncounterPath, drive_c_ + "/Games/Serious Sam/");
  EXPECT_EQ(v.lastOpenPath, drive_c_ + "/Games/Serious Sam/Players/");
  // The scratch prefix has no such folder, so a folder from the registry is taken over without
  // checking that it exists.
  EXPECT_EQ(v.secondEncounterPath, drive_c_ + "/Games/Serious Sam SE/");
  // The registry names a program file on drive D:, so the file name is cut off and the drive link
  // is resolved to the folder outside the prefix.
  EXPECT_EQ(v.rtcwPath, std::filesystem::canonical(dir_.Path("elsewhere")).string() + "/Castle/");
}

#endif

}  // namespace
}  // namespace vexlor
