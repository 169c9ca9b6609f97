#include "discovery/discovery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "discovery/engine_games.h"
#include "discovery/game_search.h"
#include "gamefiles/name_in_game.h"

#include "platform/letter_case.h"
#include "platform/paths.h"
#include "platform/scratch_dir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vexlor {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

// A registry whose Windows paths name folders below a scratch folder:
// "C:\x\y" is <root>/c/x/y.
class FakeRegistry : public RegistryView {
 public:
  explicit FakeRegistry(std::string root) : root_(std::move(root)) {}
  std::map<std::string, std::string> values;  // "M|key|value" or "U|key|value"

  std::string ReadString(RegistryHive hive, const std::string& key, const std::string& value) const override {
    const auto it = values.find((hive == RegistryHive::LocalMachine ? "M|" : "U|") + key + "|" + value);
    return it == values.end() ? std::string() : it->second;
  }
  std::string NativePath(const std::string& windowsPath) const override {
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return {};
    std::string path = root_ + "/" + char(windowsPath[0] | 0x20);
    for (const char c : windowsPath.substr(2)) path += c == '\\' ? '/' : c;
    return path;
  }
  std::string Description() const override { return "the fake registry"; }

 private:
  std::string root_;
};

// The real file system, with a count of what the search asks of it.
class CountingFiles : public FileView {
 public:
  std::vector<FileEntry> List(const std::string& folder) const override {
    ++calls;
    ++lists[folder];
    return RealFiles().List(folder);
  }
  bool IsFolder(const std::string& path) const override {
    ++calls;
    return RealFiles().IsFolder(path);
  }
  std::optional<std::string> Read(const std::string& path, std::size_t limit) const override {
    ++calls;
    ++reads;
    return RealFiles().Read(path, limit);
  }
  std::optional<std::int64_t> ModifiedTime(const std::string& path) const override {
    ++calls;
    return RealFiles().ModifiedTime(path);
  }
  std::string Identity(const std::string& path) const override {
    ++calls;
    return RealFiles().Identity(path);
  }
  mutable std::map<std::string, int> lists;  // by folder
  mutable int calls = 0;
  mutable int reads = 0;
};

class FindGamesTest : public ::testing::Test {
 protected:
  std::string Home() const { return dir_.Path("home"); }
  std::string HomePath(const std::string& relative) const { return dir_.Path("home/" + relative); }
  void File(const std::string& relative, const std::string& bytes = "x") {
    dir_.Write("home/" + relative, bytes);
  }
  void Folder(const std::string& relative) { fs::create_directories(HomePath(relative)); }
  // Sets the time of a file, some hours from now.
  void Age(const std::string& relative, int hours) {
    fs::last_write_time(HomePath(relative), fs::file_time_type::clock::now() + std::chrono::hours(hours));
  }

  FoundGames Find(const GameSet& wanted = kAllGames) { return Search(wanted).found; }
  // The engine games' home folders found.
  FoundGames Homes(const GameSet& wanted = kAllGames) { return Search(wanted).homes; }
  GameSearchResult Search(const GameSet& wanted = kAllGames, const FileView* files = nullptr,
                          std::function<bool()> stop = nullptr) {
    DiscoveryInput input;
    input.files = files;
    input.stop = std::move(stop);
    input.home = Home();
    input.environment = [this](const std::string& name) {
      const auto it = env.find(name);
      return it == env.end() ? std::string() : it->second;
    };
    for (const RegistryView* r : registries) input.registries.push_back(r);
    return SearchGames(input, wanted);
  }
  // Paths compared with "/" alone, as Windows paths mix both separators.
  static std::string Slashes(std::string path) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }
  // A path inside a quoted key-value text.
  static std::string Escaped(const std::string& path) {
    std::string out;
    for (const char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
  }
  static std::vector<std::string> Slashes(std::vector<std::string> paths) {
    for (std::string& path : paths) path = Slashes(path);
    return paths;
  }
  static std::string Folder(const FoundGames& found, GameFolder game) {
    const auto& f = found[std::size_t(game)];
    return f ? Slashes(f->folder) : "<none>";
  }
  static std::string Origin(const FoundGames& found, GameFolder game) {
    const auto& f = found[std::size_t(game)];
    return f ? Slashes(f->origin) : "<none>";
  }
  std::string Expected(const std::string& relative) const { return Slashes(HomePath(relative) + "/"); }

  std::string Manifest(const std::string& id, const std::string& name, const std::string& dir) {
    return "\"AppState\"\n{\n\t\"appid\"\t\t\"" + id + "\"\n\t\"Universe\"\t\t\"1\"\n\t\"name\"\t\t\"" +
           name + "\"\n\t\"installdir\"\t\t\"" + dir + "\"\n}\n";
  }

  ScratchDir dir_;
  std::map<std::string, std::string> env;
  std::vector<const RegistryView*> registries;
};

TEST_F(FindGamesTest, FindsTheLinuxPortsUserFoldersInAnyLetterCase) {
  File(".local/share/Serious-Engine/serioussam/Players/Player0.plr");
  File(".local/share/Serious-Engine/serioussamse/CONTROLS/controls0.ctl");
  File(".q3a/BaseQ3/q3config.cfg");
  Folder(".q3a/missionpack");
  File(".wolf/Main/wolfconfig_mp.cfg");
  const GameSearchResult result = Search();
  const FoundGames& found = result.found;
  EXPECT_EQ(Folder(found, GameFolder::FirstEncounter), Expected(".local/share/Serious-Engine/serioussam"));
  EXPECT_EQ(Folder(found, GameFolder::SecondEncounter), Expected(".local/share/Serious-Engine/serioussamse"));
  // The engines' home folders are no install folders.
  for (std::size_t i = kFirstEngineGame; i < kGameFolderCount; ++i)
    EXPECT_FALSE(found[i]) << found[i]->folder;
  EXPECT_EQ(Folder(result.homes, GameFolder::Q3A), Expected(".q3a"));
  EXPECT_EQ(Folder(result.homes, GameFolder::Q3TA), Expected(".q3a"));
  EXPECT_EQ(Folder(result.homes, GameFolder::RtCW), Expected(".wolf"));
  EXPECT_EQ(Origin(result.homes, GameFolder::RtCW), "iortcw's home folder");
}

TEST_F(FindGamesTest, EmptyAndDecoyFoldersAreNoGames) {
  Folder(".local/share/Serious-Engine/serioussam");               // empty
  File(".local/share/Serious-Engine/serioussamse/Players.txt");   // a file, not a folder
  File(".local/share/Serious-Engine/serioussamse/Levels/x.wld");  // other folders only
  File(".q3a/baseq3.cfg");                                        // no baseq3 folder
  Folder(".wolf/mainx");
  const GameSearchResult result = Search();
  for (const FoundGames* found : {&result.found, &result.homes})
    for (const auto& f : *found) EXPECT_FALSE(f) << f->folder;
}

TEST_F(FindGamesTest, UsesXdgDataHomeAndFlatpakHomes) {
  env["XDG_DATA_HOME"] = dir_.Path("data");
  dir_.Write("data/Serious Engine/serioussamfe/Players/Player0.plr", "x");
  File(".var/app/org.ioquake3.ioquake3/.q3a/baseq3/q3config.cfg");
  File(".var/app/com.github.iortcw.iortcw/data/Serious-Engine/serioussamse/Players/Player1.plr");
  File(".var/app/com.github.iortcw.iortcw/.wolf/main/wolfconfig_mp.cfg");
  const GameSearchResult result = Search();
  const FoundGames& found = result.found;
  EXPECT_EQ(Folder(found, GameFolder::FirstEncounter),
            Slashes(dir_.Path("data/Serious Engine/serioussamfe") + "/"));
  EXPECT_EQ(Folder(result.homes, GameFolder::Q3A), Expected(".var/app/org.ioquake3.ioquake3/.q3a"));
  EXPECT_EQ(Origin(result.homes, GameFolder::Q3A), "ioquake3's home folder (Flatpak org.ioquake3.ioquake3)");
  EXPECT_EQ(Folder(found, GameFolder::SecondEncounter),
            Expected(".var/app/com.github.iortcw.iortcw/data/Serious-Engine/serioussamse"));
  EXPECT_EQ(Folder(result.homes, GameFolder::RtCW), Expected(".var/app/com.github.iortcw.iortcw/.wolf"));
}

TEST_F(FindGamesTest, FindsTheEnginesXdgAndWindowsFolders) {
  env["APPDATA"] = dir_.Path("appdata");
  dir_.Write("appdata/Quake3/baseq3/q3config.cfg", "x");
  File(".local/share/iortcw/main/wolfconfig_mp.cfg");
  File(".config/Quake3/missionpack/q3config.cfg");
  env["USERPROFILE"] = dir_.Path("profile");
  dir_.Write("profile/Documents/RTCW/main/wolfconfig_mp.cfg", "x");
  // iortcw on Windows keeps them in the documents (newer here than its XDG folder).
  fs::last_write_time(dir_.Path("profile/Documents/RTCW/main/wolfconfig_mp.cfg"),
                      fs::file_time_type::clock::now() + std::chrono::hours(1));
  const FoundGames found = Homes();
  EXPECT_EQ(Folder(found, GameFolder::Q3A), Slashes(dir_.Path("appdata/Quake3") + "/"));
  EXPECT_EQ(Origin(found, GameFolder::Q3A), "ioquake3's folder in the application data");
  EXPECT_EQ(Folder(found, GameFolder::Q3TA), Expected(".config/Quake3"));
  EXPECT_EQ(Folder(found, GameFolder::RtCW), Slashes(dir_.Path("profile/Documents/RTCW") + "/"));
  EXPECT_EQ(Origin(found, GameFolder::RtCW), "iortcw's folder in the documents");
  fs::remove_all(dir_.Path("profile"));
  EXPECT_EQ(Folder(Homes(), GameFolder::RtCW), Expected(".local/share/iortcw"));
}

// A home as players of the family have it: Quake III Arena with mods,
// OpenArena, ET: Legacy with two profiles, Urban Terror beside Quake III in
// ioquake3's folder, Jedi Academy under OpenJK and in a Steam library.
TEST_F(FindGamesTest, FindsEveryEngineGameOfTheTable) {
  env["XDG_DATA_HOME"] = HomePath(".local/share");
  env["USERPROFILE"] = dir_.Path("profile");
  File(".q3a/baseq3/q3config.cfg");
  File(".q3a/q3ut4/q3config.cfg");
  File(".openarena/baseoa/q3config.cfg");
  File(".etlegacy/legacy/profiles/ETLegacyPlayer/etconfig.cfg");
  File(".etlegacy/legacy/profiles/Second/etconfig.cfg");
  File(".local/share/openjk/base/openjk.cfg");
  File(".etwolf/etmain/readme.txt");  // the base folder alone
  dir_.Write("profile/Documents/My Games/OpenJK/base/x.pk3", "x");
  File(".local/share/Steam/steamapps/appmanifest_6030.acf", Manifest("6030", "", "Jedi Outcast"));
  File(".local/share/Steam/steamapps/common/Jedi Outcast/GameData/base/jk2mpconfig.cfg");
  Age(".local/share/openjk/base/openjk.cfg", 2);  // newer than the one in the documents
  const GameSearchResult result = Search();
  const FoundGames& found = result.homes;
  EXPECT_EQ(Folder(found, GameFolder::OpenArena), Expected(".openarena"));
  EXPECT_EQ(Origin(found, GameFolder::OpenArena), "OpenArena's home folder");
  EXPECT_EQ(Folder(found, GameFolder::EtLegacy), Expected(".etlegacy"));
  EXPECT_EQ(Folder(found, GameFolder::EnemyTerritory), Expected(".etwolf"));
  EXPECT_EQ(Folder(found, GameFolder::UrbanTerror), Expected(".q3a"));
  EXPECT_EQ(Origin(found, GameFolder::UrbanTerror), "Urban Terror's home folder");
  EXPECT_EQ(Folder(found, GameFolder::JediAcademy), Expected(".local/share/openjk"));
  EXPECT_EQ(Origin(found, GameFolder::JediAcademy), "OpenJK's data folder");
  EXPECT_EQ(Folder(result.found, GameFolder::JediOutcast),
            Expected(".local/share/Steam/steamapps/common/Jedi Outcast/GameData"));
  EXPECT_EQ(Folder(found, GameFolder::Q3A), Expected(".q3a"));
  EXPECT_FALSE(found[std::size_t(GameFolder::RtCW)]);
  EXPECT_FALSE(found[std::size_t(GameFolder::JediOutcast)]);
}

// The entries the games' installers write (Enemy Territory's, read by ET:
// Legacy's installer; the Jedi Knight games', whose folder "GameData" holds
// the game, as their installers and Steam copies write them).
TEST_F(FindGamesTest, AGameOfTheTableIsFoundInItsInstallersEntry) {
  struct Case {
    GameFolder game;
    const char* key;
    const char* value;
    const char* file;    // below the install folder
    const char* folder;  // the game's folder, below the install folder
  };
  const Case cases[] = {
      {GameFolder::EnemyTerritory, "\\Software\\Activision\\Wolfenstein - Enemy Territory", "InstallPath",
       "etmain/profiles/Player/etconfig.cfg", ""},
      {GameFolder::JediOutcast,
       "\\SOFTWARE\\LucasArts Entertainment Company LLC\\Star Wars JK II Jedi Outcast\\1.0", "Install Path",
       "GameData/base/jk2mpconfig.cfg", "GameData/"},
      {GameFolder::JediAcademy, "\\SOFTWARE\\LucasArts\\Star Wars Jedi Knight Jedi Academy\\1.0",
       "Install Path", "GameData/base/jampconfig.cfg", "GameData/"},
  };
  FakeRegistry registry(dir_.Path("wine"));
  registries.push_back(&registry);
  for (const Case& c : cases) {
    const std::string install = "Games/" + std::to_string(int(c.game));
    registry.values[std::string("M|") + c.key + "|" + c.value] = "C:\\" + install;
    dir_.Write("wine/c/" + install + "/" + c.file, "x");
  }
  const FoundGames found = Find();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Folder(found, c.game),
              Slashes(dir_.Path("wine/c/Games/" + std::to_string(int(c.game))) + "/") + c.folder);
    EXPECT_EQ(Origin(found, c.game), "the installer's entry in the fake registry");
  }
}

// The base folder's file first, then every mod in name order: a mod with a
// file, a mod that holds only its archives (the game has not run it yet),
// never a folder without either; profiles one entry each.
TEST_F(FindGamesTest, ConfigEntriesListTheBaseFolderThenEachModAndProfile) {
  File(".q3a/baseq3/q3config.cfg");
  File(".q3a/osp/q3config.cfg");
  File(".q3a/cpma/Q3CONFIG.CFG");
  File(".q3a/defrag/zz-defrag.pk3");
  File(".q3a/screenshots/shot0001.tga");
  File(".q3a/.hidden/q3config.cfg");
  const std::string q3a = HomePath(".q3a") + "/";
  const auto entries = EngineConfigEntries(GameFolder::Q3A, q3a);
  const std::vector<EngineConfigEntry> expected = {
      {"baseq3", "", q3a + "baseq3/q3config.cfg", true},
      {"cpma", "", q3a + "cpma/Q3CONFIG.CFG", true},
      {"defrag", "", q3a + "defrag/q3config.cfg", false},
      {"osp", "", q3a + "osp/q3config.cfg", true},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].mod, expected[i].mod);
    EXPECT_EQ(entries[i].profile, expected[i].profile);
#ifdef _WIN32
    // A file system that ignores letter case opens the file by either spelling.
    EXPECT_EQ(LowerAtoZ(Slashes(entries[i].path)), LowerAtoZ(Slashes(expected[i].path)));
#else
    EXPECT_EQ(Slashes(entries[i].path), Slashes(expected[i].path));
#endif
    EXPECT_EQ(entries[i].exists, expected[i].exists) << entries[i].path;
  }

  File(".etlegacy/legacy/profiles/Alpha/etconfig.cfg");
  File(".etlegacy/legacy/profiles/Beta/etconfig.cfg");
  File(".etlegacy/etmain/profiles/Alpha/etconfig.cfg");
  File(".etlegacy/legacy/profiles/defaultprofile.dat");
  const auto et = EngineConfigEntries(GameFolder::EtLegacy, HomePath(".etlegacy") + "/");
  std::vector<std::string> names;
  for (const EngineConfigEntry& entry : et) names.push_back(entry.mod + "/" + entry.profile);
  EXPECT_EQ(names, (std::vector<std::string>{"legacy/Alpha", "legacy/Beta", "etmain/Alpha"}));

  // A game folder without the base folder's file: the file the game would
  // write, marked as missing.
  const auto none = EngineConfigEntries(GameFolder::JediAcademy, HomePath("nothing") + "/");
  ASSERT_EQ(none.size(), 1u);
  EXPECT_FALSE(none[0].exists);
  EXPECT_EQ(Slashes(none[0].path), Slashes(HomePath("nothing/base/jampconfig.cfg")));
}

// A zip archive without files: its end record alone.
const std::string kEmptyZip = std::string("PK\x05\x06", 4) + std::string(18, '\0');

// ioquake3's home folder beside Quake III installed by Steam, as the engine
// searches them: each mod once, with the file the engine reads (the home
// folder's shadows the install folder's copy), a mod only installed greyed
// with the file the engine would write in the home folder, and autoexec.cfg
// found in the install folder's baseq3.
TEST_F(FindGamesTest, EntriesOfTheHomeAndInstallFoldersAsTheEngineSeesThem) {
  File(".q3a/baseq3/q3config.cfg", "seta name \"Home\"\n");
  File(".q3a/cpma/q3config.cfg", "seta name \"HomeCpma\"\n");
  File(".q3a/osp/q3config.cfg");
  const std::string steam = ".local/share/Steam/steamapps/";
  File(steam + "appmanifest_2200.acf", Manifest("2200", "Quake III Arena", "Quake 3 Arena"));
  const std::string game = steam + "common/Quake 3 Arena/";
  File(game + "baseq3/pak0.pk3", kEmptyZip);
  File(game + "baseq3/q3config.cfg", "seta name \"Installed\"\n");  // shadowed
  File(game + "baseq3/autoexec.cfg", "seta name \"Autoexec\"\n");
  File(game + "cpma/q3config.cfg");  // shadowed
  File(game + "defrag/zz-defrag.pk3");
  File(game + "arena/q3config.cfg");     // a mod the home folder lacks
  Age(game + "baseq3/q3config.cfg", 1);  // newer: the home folder's still counts

  const GameSearchResult result = Search();
  const std::string home = HomePath(".q3a") + "/", install = HomePath(game);
  ASSERT_EQ(Folder(result.homes, GameFolder::Q3A), Slashes(home));
  ASSERT_EQ(Folder(result.found, GameFolder::Q3A), Slashes(install));
  const EngineFolders folders{result.found[std::size_t(GameFolder::Q3A)]->folder,
                              result.homes[std::size_t(GameFolder::Q3A)]->folder};
  EXPECT_EQ(EngineFolderOrder(folders), (std::vector<std::string>{folders.home, folders.install}));
  const auto entries = EngineConfigEntries(GameFolder::Q3A, folders);
  const std::vector<std::tuple<std::string, std::string, bool>> expected = {
      {"baseq3", home + "baseq3/q3config.cfg", true}, {"arena", install + "arena/q3config.cfg", true},
      {"cpma", home + "cpma/q3config.cfg", true},     {"defrag", home + "defrag/q3config.cfg", false},
      {"osp", home + "osp/q3config.cfg", true},
  };
  ASSERT_EQ(entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [mod, path, exists] = expected[i];
    EXPECT_EQ(entries[i].mod, mod);
    EXPECT_EQ(Slashes(entries[i].path), Slashes(path)) << mod;
    EXPECT_EQ(entries[i].exists, exists) << mod;
  }

  // The base folder's files: the home folder's configuration file, then
  // autoexec.cfg from the install folder, which sets the name last.
  const std::vector<std::string> search = EngineSearchFolders(entries[0], EngineFolderOrder(folders));
  EXPECT_EQ(Slashes(search), Slashes({home + "baseq3/", install + "baseq3/"}));
  const StartRun run = RunAtStart({entries[0].path, search});
  ASSERT_EQ(run.files.size(), 2u);
  EXPECT_EQ(Slashes(run.files[1]), Slashes(install + "baseq3/autoexec.cfg"));
  ASSERT_TRUE(run.Name());
  EXPECT_EQ(run.Name()->value, "Autoexec");
  // A mod searches its own folders first, then the base folder's.
  const std::vector<std::string> cpma = EngineSearchFolders(entries[2], EngineFolderOrder(folders));
  EXPECT_EQ(Slashes(cpma),
            Slashes({home + "cpma/", install + "cpma/", home + "baseq3/", install + "baseq3/"}));

  // A settings file naming the home folder as the game's folder (as older
  // versions found it) lists each entry once.
  EXPECT_EQ(EngineConfigEntries(GameFolder::Q3A, EngineFolders{home, home}),
            EngineConfigEntries(GameFolder::Q3A, home));
}

// Windows: Quake III 1.32 keeps everything in its install folder; ioquake3
// in %APPDATA%\Quake3, searched before the install folder. Folders spelt
// with backslashes and in other letters than the files.
TEST_F(FindGamesTest, WindowsHomeAndInstallFolders) {
  FakeRegistry registry(dir_.Path("wine"));
  registry.values["M|\\Software\\Id\\Quake III Arena|INSTALLPATH"] = "C:\\Games\\Quake3";
  registries.push_back(&registry);
  dir_.Write("wine/c/Games/Quake3/BASEQ3/Q3CONFIG.CFG", "seta name \"Installed\"\n");
  dir_.Write("wine/c/Games/Quake3/BASEQ3/pak0.pk3", kEmptyZip);
  dir_.Write("wine/c/Games/Quake3/osp/q3config.cfg", "x");
  dir_.Write("wine/c/Games/Quake3/BASEQ3/autoexec.cfg", "x");
  const std::string install = Slashes(dir_.Path("wine/c/Games/Quake3") + "/");

  // 1.32: one folder.
  GameSearchResult result = Search();
  ASSERT_EQ(Folder(result.found, GameFolder::Q3A), install);
  EXPECT_FALSE(result.homes[std::size_t(GameFolder::Q3A)]);
  const std::string found = result.found[std::size_t(GameFolder::Q3A)]->folder;
  auto entries = EngineConfigEntries(GameFolder::Q3A, EngineFolders{found, {}});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(LowerAtoZ(Slashes(entries[0].path)), LowerAtoZ(install + "baseq3/q3config.cfg"));
  EXPECT_TRUE(entries[0].exists);
  EXPECT_EQ(entries[1].mod, "osp");

  // ioquake3: its folder in the application data comes first.
  env["APPDATA"] = dir_.Path("appdata");
  dir_.Write("appdata/Quake3/baseq3/q3config.cfg", "x");
  result = Search();
  ASSERT_TRUE(result.homes[std::size_t(GameFolder::Q3A)]);
  const std::string appData = result.homes[std::size_t(GameFolder::Q3A)]->folder;
  EXPECT_EQ(Slashes(appData), Slashes(dir_.Path("appdata/Quake3") + "/"));
  entries = EngineConfigEntries(GameFolder::Q3A, EngineFolders{found, appData});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Slashes(entries[0].path), Slashes(dir_.Path("appdata/Quake3/baseq3/q3config.cfg")));
  EXPECT_EQ(LowerAtoZ(Slashes(entries[1].path)), LowerAtoZ(install + "osp/q3config.cfg"));
  const auto search = EngineSearchFolders(entries[0], EngineFolderOrder(EngineFolders{found, appData}));
  ASSERT_EQ(search.size(), 2u);
  EXPECT_EQ(LowerAtoZ(Slashes(search[1])), LowerAtoZ(install + "baseq3/"));
  EXPECT_EQ(search[1].back(), kPathSeparator);
}

// Steam in ~/.local/share/Steam with a second library listed in
// libraryfolders.vdf, in both forms of that file.
TEST_F(FindGamesTest, FindsGamesInEverySteamLibrary) {
  const std::string second = dir_.Path("disk/SteamLibrary");
  const std::string lists[] = {
      "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(HomePath(".local/share/Steam")) +
          "\"\n\t\t\"apps\" { \"2200\" \"1\" }\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(second) +
          "\"\n\t\t\"label\"\t\t\"\"\n\t}\n}\n",
      "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1700000000\"\n\t\"1\"\t\t\"" + Escaped(second) +
          "\"\n}\n"};
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    fs::remove_all(dir_.Path("disk"));
    fs::remove_all(HomePath(".local"));
    File(".local/share/Steam/steamapps/libraryfolders.vdf", list);
    // In the first library: Quake III Arena with Team Arena in its folder.
    File(".local/share/Steam/steamapps/appmanifest_2200.acf",
         Manifest("2200", "Quake III Arena", "Quake 3 Arena"));
    File(".local/share/Steam/steamapps/common/Quake 3 Arena/baseq3/q3config.cfg");
    File(".local/share/Steam/steamapps/common/Quake 3 Arena/missionpack/q3config.cfg");
    // In the second: a renamed folder, and a game run through Proton (its
    // files in the game's folder); an app of another game is passed over.
    dir_.Write("disk/SteamLibrary/steamapps/appmanifest_41050.acf",
               Manifest("41050", "Serious Sam Classic: The First Encounter", "Sam TFE renamed"));
    dir_.Write("disk/SteamLibrary/steamapps/common/Sam TFE renamed/Players/Player0.plr", "x");
    dir_.Write("disk/SteamLibrary/steamapps/appmanifest_9010.acf",
               Manifest("9010", "Return to Castle Wolfenstein", "RTCW"));
    dir_.Write("disk/SteamLibrary/steamapps/common/RTCW/Main/wolfconfig_mp.cfg", "x");
    dir_.Write("disk/SteamLibrary/steamapps/appmanifest_440.acf",
               Manifest("440", "Team Fortress 2", "Team Fortress 2"));
    dir_.Write("disk/SteamLibrary/steamapps/common/Team Fortress 2/Players/Player0.plr", "x");
    const FoundGames found = Find();
    EXPECT_EQ(Folder(found, GameFolder::Q3A), Expected(".local/share/Steam/steamapps/common/Quake 3 Arena"));
    EXPECT_EQ(Folder(found, GameFolder::Q3TA), Expected(".local/share/Steam/steamapps/common/Quake 3 Arena"));
    EXPECT_EQ(Folder(found, GameFolder::FirstEncounter),
              Slashes(second + "/steamapps/common/Sam TFE renamed/"));
    EXPECT_EQ(Origin(found, GameFolder::FirstEncounter),
              Slashes("the Steam library " + second + " (Serious Sam Classic: The First Encounter)"));
    EXPECT_EQ(Folder(found, GameFolder::RtCW), Slashes(second + "/steamapps/common/RTCW/"));
    EXPECT_FALSE(found[std::size_t(GameFolder::SecondEncounter)]);
  }
}

TEST_F(FindGamesTest, SteamAppsAreKnownByIdOrNameAndNeverLeaveTheLibrary) {
  // Known by its name alone (another id), in a Flatpak Steam.
  const std::string steam = ".var/app/com.valvesoftware.Steam/.local/share/Steam/";
  File(steam + "steamapps/appmanifest_99.acf",
       Manifest("99", "serious sam classic: the second encounter", "TSE"));
  File(steam + "steamapps/common/TSE/Players/Player0.plr");
  // An install folder that would lead out of the library.
  File(steam + "steamapps/appmanifest_2200.acf", Manifest("2200", "Quake III Arena", "../../../q3"));
  File(steam + "q3/baseq3/q3config.cfg");
  // A broken manifest.
  File(steam + "steamapps/appmanifest_9010.acf", "\"AppState\" { \"appid\" \"9010\" \"installdir");
  const FoundGames found = Find();
  EXPECT_EQ(Folder(found, GameFolder::SecondEncounter), Expected(steam + "steamapps/common/TSE"));
  EXPECT_EQ(Origin(found, GameFolder::SecondEncounter),
            Slashes("the Steam library " + HomePath(steam.substr(0, steam.size() - 1)) +
                    " (Serious Sam Classic: The Second Encounter) (Flatpak com.valvesoftware.Steam)"));
  EXPECT_FALSE(found[std::size_t(GameFolder::Q3A)]);
  EXPECT_FALSE(found[std::size_t(GameFolder::RtCW)]);
}

TEST_F(FindGamesTest, ReadsInstallerEntriesAndWindowsSteamFromTheRegistry) {
  FakeRegistry registry(dir_.Path("drives"));
  registry.values["M|\\Software\\Croteam\\SeriousSam|Path"] = "C:\\Games\\Serious Sam";
  registry.values["U|Software\\Valve\\Steam|SteamPath"] = "c:/program files (x86)/steam";
  dir_.Write("drives/c/Games/Serious Sam/Players/Player0.plr", "x");
  dir_.Write("drives/c/program files (x86)/steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\" { \"1\" { \"path\" \"D:\\\\SteamLibrary\" } }");
  dir_.Write("drives/d/SteamLibrary/steamapps/appmanifest_2350.acf",
             Manifest("2350", "Quake III: Team Arena", "Quake 3 Arena"));
  dir_.Write("drives/d/SteamLibrary/steamapps/common/Quake 3 Arena/missionpack/q3config.cfg", "x");
  registries.push_back(&registry);
  const FoundGames found = Find();
  EXPECT_EQ(Folder(found, GameFolder::FirstEncounter),
            Slashes(dir_.Path("drives/c/Games/Serious Sam") + "/"));
  EXPECT_EQ(Origin(found, GameFolder::FirstEncounter), "the installer's entry in the fake registry");
  EXPECT_EQ(Folder(found, GameFolder::Q3TA),
            Slashes(dir_.Path("drives/d/SteamLibrary/steamapps/common/Quake 3 Arena") + "/"));
  EXPECT_FALSE(found[std::size_t(GameFolder::Q3A)]);  // Team Arena's folder holds no baseq3
}

TEST_F(FindGamesTest, TakesTheMostRecentlyChangedCandidate) {
  File(".local/share/Serious-Engine/serioussam/Players/Player0.plr");
  File(".local/share/Steam/steamapps/appmanifest_41050.acf",
       Manifest("41050", "Serious Sam Classic: The First Encounter",
                "Serious Sam Classic The First Encounter"));
  File(".local/share/Steam/steamapps/common/Serious Sam Classic The First Encounter/Controls/Controls0.ctl");
  Age(".local/share/Serious-Engine/serioussam/Players/Player0.plr", -48);
  Age(".local/share/Steam/steamapps/common/Serious Sam Classic The First Encounter/Controls/Controls0.ctl",
      -1);
  EXPECT_EQ(Folder(Find(), GameFolder::FirstEncounter),
            Expected(".local/share/Steam/steamapps/common/Serious Sam Classic The First Encounter"));
  Age(".local/share/Serious-Engine/serioussam/Players/Player0.plr", 1);
  EXPECT_EQ(Folder(Find(), GameFolder::FirstEncounter), Expected(".local/share/Serious-Engine/serioussam"));
}

TEST_F(FindGamesTest, LooksOnlyForTheWantedGamesAndWritesNothing) {
  File(".q3a/baseq3/q3config.cfg");
  File(".wolf/main/wolfconfig_mp.cfg");
  File(".local/share/Steam/steamapps/libraryfolders.vdf",
       "\"libraryfolders\" { \"0\" { \"path\" \"/nowhere\" } }");
  const auto snapshot = [this] {
    std::map<std::string, fs::file_time_type> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.Root()))
      tree[entry.path().string()] = fs::last_write_time(entry.path());
    return tree;
  };
  const auto before = snapshot();
  const FoundGames found = Homes({false, false, false, false, true});
  EXPECT_FALSE(found[std::size_t(GameFolder::Q3A)]);
  EXPECT_EQ(Folder(found, GameFolder::RtCW), Expected(".wolf"));
  EXPECT_EQ(snapshot(), before);
}

// A Steam library whose manifests name many folders that are missing: the
// library's "common" folder is listed once, not once per manifest, so the
// search stays linear in the files it looks at.
TEST_F(FindGamesTest, ListsASteamLibraryOnceHoweverManyManifestsNameMissingFolders) {
  const std::string steamapps = ".local/share/Steam/steamapps/";
  for (int i = 0; i < 40; ++i) {
    File(steamapps + "appmanifest_" + std::to_string(100 + i) + ".acf",
         Manifest("2200", "Quake III Arena", "Missing " + std::to_string(i)));
    Folder(steamapps + "common/Other " + std::to_string(i));
  }
  File(steamapps + "appmanifest_9010.acf", Manifest("9010", "Return to Castle Wolfenstein", "rtcw"));
  File(steamapps + "common/RTCW/Main/wolfconfig_mp.cfg");  // the manifest's folder in other letters
  CountingFiles files;
  const GameSearchResult result = Search(kAllGames, &files);
  EXPECT_TRUE(result.complete);
#ifdef _WIN32
  // A file system that ignores letter case opens the manifest's own spelling.
  EXPECT_EQ(LowerAtoZ(Folder(result.found, GameFolder::RtCW)),
            LowerAtoZ(Expected(steamapps + "common/RTCW")));
#else
  EXPECT_EQ(Folder(result.found, GameFolder::RtCW), Expected(steamapps + "common/RTCW"));
#endif
  int commonLists = 0;
  for (const auto& [folder, count] : files.lists)
    if (Slashes(folder).ends_with("steamapps/common")) commonLists += count;
  EXPECT_EQ(commonLists, 1);
  EXPECT_EQ(files.reads, 41);
}

// The search asks to stop before each step and, told to, ends at once with
// what it found until then.
TEST_F(FindGamesTest, StopsWhenToldWithWhatItFoundUntilThen) {
  File(".q3a/baseq3/q3config.cfg");
  Folder(".local/share/Steam/steamapps/common");
  for (int i = 0; i < 100; ++i)
    File(".local/share/Steam/steamapps/appmanifest_" + std::to_string(100 + i) + ".acf",
         Manifest("2200", "Quake III Arena", "Missing " + std::to_string(i)));
  CountingFiles files;
  const GameSearchResult whole = Search(kAllGames, &files);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(files.reads, 100);

  CountingFiles stopped;
  const GameSearchResult part = Search(kAllGames, &stopped, [&stopped] { return stopped.reads == 5; });
  EXPECT_FALSE(part.complete);
  EXPECT_EQ(stopped.reads, 5);
  EXPECT_EQ(Folder(part.homes, GameFolder::Q3A), Expected(".q3a"));  // found before the stop

  CountingFiles never;
  EXPECT_FALSE(Search(kAllGames, &never, [] { return true; }).complete);
  EXPECT_EQ(never.calls, 0);
}

TEST_F(FindGamesTest, ASearchOnItsOwnThreadEndsAtItsTimeLimitOrWhenCancelled) {
  File(".q3a/baseq3/q3config.cfg");
  // Runs to its end and says so on its thread.
  std::atomic<bool> told{false};
  {
    GameSearch search(RealGameSearch(Home(), nullptr, "", kAllGames), kGameSearchTimeLimit,
                      [&] { told = true; });
    while (!told) std::this_thread::yield();
    EXPECT_TRUE(search.Finished());
    EXPECT_TRUE(search.Result().complete);
    EXPECT_FALSE(search.TimedOut());
    EXPECT_EQ(Folder(search.Result().homes, GameFolder::Q3A), Expected(".q3a"));
  }
  // Its time is up before it starts: it stops at once and says so.
  {
    GameSearch search(RealGameSearch(Home(), nullptr, "", kAllGames), std::chrono::seconds(0), nullptr);
    while (!search.Finished()) std::this_thread::yield();
    EXPECT_FALSE(search.Result().complete);
    EXPECT_TRUE(search.TimedOut());
  }
  // A search that would never end is cancelled: Cancel() waits for its
  // thread, which is not heard of again.
  {
    std::atomic<bool> running{false};
    told = false;
    GameSearch search(
        [&running](const std::function<bool()>& stop) {
          running = true;
          while (!stop()) std::this_thread::yield();
          return GameSearchResult{{}, false, {}};
        },
        std::chrono::hours(1), [&] { told = true; });
    while (!running) std::this_thread::yield();
    search.Cancel();
    EXPECT_TRUE(search.Finished());
    EXPECT_FALSE(search.TimedOut());
    EXPECT_FALSE(told);
  }
}

#ifndef _WIN32
// Two Wine prefixes, ~/.wine and the one WINEPREFIX names: the games'
// installer entries in "system.reg" (a 64-bit prefix keeps them under
// Wow6432Node) and Windows Steam's folder in "user.reg".
TEST_F(FindGamesTest, SearchesEveryWinePrefix) {
  const auto prefix = [this](const std::string& root, const std::string& system, const std::string& user) {
    dir_.Write(root + "/system.reg",
               "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n" + system);
    dir_.Write(root + "/user.reg",
               "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21\n\n" + user);
    fs::create_directories(dir_.Path(root + "/drive_c"));
    fs::create_directories(dir_.Path(root + "/dosdevices"));
    fs::create_directory_symlink("../drive_c", dir_.Path(root + "/dosdevices/c:"));
  };
  prefix(
      "home/.wine",
      "[Software\\\\Wow6432Node\\\\Croteam\\\\SeriousSamSE] 1700000000\n\"Path\"=\"C:\\\\Games\\\\SamSE\"\n",
      "");
  File(".wine/drive_c/GAMES/samse/Controls/Controls0.ctl");
  prefix("games-prefix", "",
         "[Software\\\\Valve\\\\Steam] 1700000000\n\"SteamPath\"=\"c:/program files (x86)/steam\"\n");
  dir_.Write("games-prefix/drive_c/Program Files (x86)/Steam/steamapps/appmanifest_2200.acf",
             Manifest("2200", "Quake III Arena", "Quake 3 Arena"));
  dir_.Write(
      "games-prefix/drive_c/Program Files (x86)/Steam/steamapps/common/Quake 3 Arena/baseq3/q3config.cfg",
      "x");

  const auto views = OpenRegistryViews(Home(), dir_.Path("games-prefix"));
  ASSERT_EQ(views.size(), 2u);
  for (const auto& view : views) registries.push_back(view.get());
  const FoundGames found = Find();
  EXPECT_EQ(Folder(found, GameFolder::SecondEncounter),
            fs::canonical(HomePath(".wine/drive_c/GAMES/samse")).string() + "/");
  EXPECT_EQ(Origin(found, GameFolder::SecondEncounter),
            "the installer's entry in the Wine prefix " + HomePath(".wine/"));
  EXPECT_EQ(Folder(found, GameFolder::Q3A),
            fs::canonical(
                dir_.Path("games-prefix/drive_c/Program Files (x86)/Steam/steamapps/common/Quake 3 Arena"))
                    .string() +
                "/");
  // The same prefix named twice is read once.
  EXPECT_EQ(OpenRegistryViews(Home(), Home() + "/.wine").size(), 1u);
}

// A pipe where Steam keeps its lists is not read: reading it would wait for
// a writer for ever.
TEST_F(FindGamesTest, SpecialFilesInSteamAreNotRead) {
  Folder(".local/share/Steam/steamapps/common/Quake 3 Arena/baseq3");
  ASSERT_EQ(::mkfifo(HomePath(".local/share/Steam/steamapps/libraryfolders.vdf").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(HomePath(".local/share/Steam/steamapps/appmanifest_2200.acf").c_str(), 0600), 0);
  EXPECT_FALSE(Find()[std::size_t(GameFolder::Q3A)]);
}

// A pipe put in a Steam file's place just after the file was looked at: the
// file is opened without waiting and refused as no regular file, never read.
// Another program swaps a pipe (holding bytes, so a reader never waits for
// them) and the real file at the manifest's name as fast as it can.
TEST_F(FindGamesTest, APipeSwappedInForASteamFileIsNeverRead) {
  const std::string manifest = Manifest("2200", "Quake III Arena", "Quake 3 Arena");
  File("steam/appmanifest_2200.acf", manifest);
  File("steam/real.acf", manifest);
  const std::string pipe = HomePath("steam/pipe"), real = HomePath("steam/real.acf"),
                    swap = HomePath("steam/swap"), target = HomePath("steam/appmanifest_2200.acf");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int held = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);  // a writer: opens never wait
  ASSERT_GE(held, 0);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string bytes(4096, 'P');
    for (bool toPipe = true; !done; toPipe = !toPipe) {
      while (::write(held, bytes.data(), bytes.size()) > 0) {
      }
      ::unlink(swap.c_str());
      if (::link((toPipe ? pipe : real).c_str(), swap.c_str()) == 0) ::rename(swap.c_str(), target.c_str());
    }
  });
  int refused = 0, read = 0;
  for (int i = 0; i < 20000; ++i) {
    const auto text = RealFiles().Read(target, 1u << 20);
    if (!text) {
      ++refused;
      continue;
    }
    ++read;
    ASSERT_EQ(*text, manifest) << "read the pipe after " << read << " reads";
  }
  done = true;
  swapper.join();
  ::close(held);
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}
#endif

TEST(ExpandFolderText, ExpandsTheHomeAndVariables) {
  const EnvironmentReader env = [](const std::string& name) {
    return name == "GAMES"     ? std::string("/srv/games")
           : name == "APPDATA" ? std::string("C:\\Users\\sam\\AppData")
                               : "";
  };
  struct Case {
    const char* typed;
    bool windows;
    const char* expanded;
  };
  const Case cases[] = {
      {"~/.q3a/", false, "/home/sam/.q3a/"},
      {"~", false, "/home/sam"},
      {"~other/x", false, "~other/x"},
      {"a/~/b", false, "a/~/b"},
      {"$GAMES/Sam/", false, "/srv/games/Sam/"},
      {"${GAMES}Sam", false, "/srv/gamesSam"},
      {"$GAMES_X/$UNSET/${GAMES", false, "$GAMES_X/$UNSET/${GAMES"},
      {"cost$", false, "cost$"},
      {"%APPDATA%\\Quake3\\", true, "C:\\Users\\sam\\AppData\\Quake3\\"},
      {"%UNSET%\\x %", true, "%UNSET%\\x %"},
      {"$GAMES\\~", true, "$GAMES\\~"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandFolderText(c.typed, "/home/sam", env, c.windows), c.expanded) << c.typed;
}

}  // namespace
}  // namespace vexlor
