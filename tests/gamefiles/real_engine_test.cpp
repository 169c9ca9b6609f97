// Configuration files saved by the program, run by real Quake III engines:
// ioquake3's dedicated server (Debian's ioquake3-server) starts a throw-away
// standalone game of its own, with no game data and no network, and
// OpenArena's (Debian's openarena-server) runs OpenArena with its game data in
// a throw-away install folder and home. Each runs the configuration file and
// autoexec.cfg as a game's start does, and lists its variables. After a save
// the engine's name is the name typed (or the save was refused and the files
// are unchanged), every other variable is as before, and the name the program
// showed before the save is the one the engine had. ioquake3 reads some
// layouts differently from Quake III Arena 1.32 and Return to Castle
// Wolfenstein (see config_script.h); for those the test's model of the id
// engines is checked as well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "discovery/discovery.h"
#include "discovery/engine_games.h"
#include "gamefiles/engine_rules.h"
#include "gamefiles/q3_engine_model.h"
#include "gamefiles/save_plan.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/zip_maker.h"
#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using testing::Q3NameAfterStart;
using testing::ScratchDir;

// ioquake3's dedicated server: where Debian installs it, or on the PATH.
std::string EngineProgram() {
  for (const char* path : {"/usr/lib/ioquake3/ioq3ded", "/usr/games/ioq3ded", "/usr/bin/ioq3ded"})
    if (std::filesystem::exists(path)) return path;
  return {};
}

// OpenArena's dedicated server as Debian installs it: a start script that
// runs ioquake3's server on OpenArena's game (base folder, home folder, the
// game's data in its install folder).
constexpr const char* kOpenArenaServer = "/usr/games/openarena-server";
constexpr const char* kOpenArenaData = "/usr/lib/openarena-server/baseoa";

// How an engine runs a game: the program, the game's base folder, the home
// folder below $HOME, the configuration file the program writes there, the
// install folder's game data, and the arguments that run the game's start.
struct EngineStart {
  std::string program;
  std::string game;
  std::string home;
  std::string config;
  // A folder whose pk3 archives the install folder links to; without one the
  // install folder gets a default.cfg of its own (the engine will not start
  // without one).
  std::string data;
  // The engine's arguments before the variables are listed; "%" stands for
  // the scratch folder.
  std::string arguments;
  // The row of the engine table whose files these are; null: the reader
  // gets the configuration file and the game's folders directly.
  const EngineGame* row = nullptr;
  // The mod (fs_game) whose folder holds the configuration file, on top of
  // the base folder; empty: the base folder's own.
  std::string mod = {};
};

// A throw-away game: its install folder (fs_basepath) and its home, each
// with the game's folder.
class ScratchGame {
 public:
  explicit ScratchGame(const EngineStart& start) : start(start) {
    if (start.data.empty())
      dir.Write(BaseRelative("default.cfg"), "// the test game's defaults\n");
    else
      for (const auto& entry : std::filesystem::directory_iterator(start.data))
        if (LowerAtoZ(entry.path().extension().string()) == ".pk3")
          std::filesystem::create_symlink(entry.path(), Base(entry.path().filename().string()));
  }

  // The configuration file's folder in the home: the mod's, else the base folder's.
  std::string HomeRelative(const std::string& file) const {
    return start.home + "/" + (start.mod.empty() ? start.game : start.mod) + "/" + file;
  }
  std::string BaseRelative(const std::string& file) const { return "base/" + start.game + "/" + file; }
  std::string Home(const std::string& file) const { return dir.Path(HomeRelative(file)); }
  std::string Base(const std::string& file) const {
    std::filesystem::create_directories(dir.Path("base/" + start.game));
    return dir.Path(BaseRelative(file));
  }
  // The files of the game's start, as the program finds them.
  GameScripts Scripts() const {
    const std::string base = dir.Path("base") + kPathSeparator;
    const std::string home = dir.Path(start.home) + kPathSeparator;
    if (!start.row)
      return {Home(start.config), {home + start.game + kPathSeparator, base + start.game + kPathSeparator}};
    // The game's folder is its home: the entry of the base folder or the
    // mod there; the engine searches the mod's folders (home, then install
    // folder) before the base folder's.
    const std::string folder = start.mod.empty() ? start.game : start.mod;
    for (const EngineConfigEntry& entry : EngineConfigEntries(start.row->folder, dir.Path(start.home))) {
      if (entry.mod != folder) continue;
      EXPECT_TRUE(entry.exists);
      GameScripts scripts{entry.path, {}};
      for (const std::string& searched : {entry.mod, std::string(start.row->baseFolder)})
        for (const std::string& where : {home, base}) {
          const std::string path = where + searched + kPathSeparator;
          if (std::find(scripts.searchFolders.begin(), scripts.searchFolders.end(), path) ==
              scripts.searchFolders.end())
            scripts.searchFolders.push_back(path);
        }
      return scripts;
    }
    ADD_FAILURE() << "no entry for " << folder;
    return {};
  }

  // Starts the engine on the files as they are and returns its variables.
  std::map<std::string, std::string> RunEngine() {
    const std::string out = dir.Path("out.txt");
    std::string arguments;
    for (char c : start.arguments) arguments += c == '%' ? dir.Root() : std::string(1, c);
    const std::string command =
        "cd '" + dir.Root() + "' && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME='" + dir.Root() + "' '" +
        start.program + "' +set dedicated 1 +set net_enabled 0 +set fs_basepath '" + dir.Path("base") + "' " +
        arguments + " +cvarlist +quit > '" + out + "' 2>&1 < /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> cvars;
    bool listing = false;
    const std::string text = FileBytes(out);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      if (line.find("Common Initialization Complete") != std::string::npos) listing = true;
      if (!listing || line.size() < 3 || line.back() != '"') continue;
      const std::size_t quote = line.find(" \"");
      if (quote == std::string::npos) continue;
      const std::size_t nameStart = line.rfind(' ', quote - 1) + 1;
      // A variable is named as first made, and found in any letter case.
      cvars[LowerAtoZ(line.substr(nameStart, quote - nameStart))] =
          line.substr(quote + 2, line.size() - quote - 3);
    }
    EXPECT_FALSE(cvars.empty()) << text;
    cvars.erase("net_qport");  // random at every start
    return cvars;
  }

  ScratchDir dir;
  EngineStart start;
};

struct Layout {
  std::string what;
  std::string config;
  std::optional<std::string> autoexec;      // beside the configuration file
  std::optional<std::string> baseAutoexec;  // in the install folder
  std::string typed;
  bool refused = false;
  bool idDiffers = false;  // ioquake3 reads it differently from the id engines
  std::vector<std::pair<std::string, std::string>> others = {};  // more files beside the configuration file
  // Archives: "home/<name>.pk3" or "base/<name>.pk3", each with its entries.
  std::vector<std::pair<std::string, std::vector<testing::ZipItem>>> packs = {};
  // The name the id engines have where the model does not follow the files
  // (archives, exec); the model's otherwise.
  std::optional<std::string> idName = {};
};

// Saves the typed name into the layout's files and checks it with the engine.
void CheckLayout(const EngineStart& start, const Layout& layout) {
  SCOPED_TRACE(layout.what);
  ScratchGame engine(start);
  const ScratchDir& dir = engine.dir;
  const std::string configFile = start.config;
  auto Home = [&](const std::string& file) { return engine.Home(file); };
  auto Base = [&](const std::string& file) { return engine.Base(file); };
  auto Scripts = [&] { return engine.Scripts(); };
  auto RunEngine = [&] { return engine.RunEngine(); };
  auto put = [&] {
    dir.Write(engine.HomeRelative(configFile), layout.config);
    if (layout.autoexec) dir.Write(engine.HomeRelative("autoexec.cfg"), *layout.autoexec);
    if (layout.baseAutoexec) dir.Write(engine.BaseRelative("autoexec.cfg"), *layout.baseAutoexec);
    for (const auto& [file, bytes] : layout.others) dir.Write(engine.HomeRelative(file), bytes);
    for (const auto& [where, items] : layout.packs) {
      const std::size_t slash = where.find('/');
      const std::string file = where.substr(slash + 1);
      dir.Write(where.substr(0, slash) == "home" ? engine.HomeRelative(file) : engine.BaseRelative(file),
                testing::ZipBytes(items));
    }
  };
  put();
  std::map<std::string, std::string> before = RunEngine();
  put();  // the engine may write its configuration file when it quits

  UnitKeys keys;
  UnitFiles files(keys);
  std::string shown;
  ASSERT_TRUE(files.ReadGameConfig(Scripts(), shown));
  // The name shown is the name the engine had (none: the game's default);
  // where the engines differ, the name one of them has.
  const std::optional<std::string> engineBefore =
      before.count("name") ? std::optional<std::string>(before["name"]) : std::nullopt;
  const std::optional<std::string> idBefore =
      layout.idName
          ? layout.idName
          : Q3NameAfterStart(layout.config, layout.autoexec ? layout.autoexec : layout.baseAutoexec);
  // The program's reading of ioquake3 is the engine's, on every layout.
  const StartRun run = RunAtStart(Scripts());
  const std::optional<NameSetting>& ioName = run.Of(Q3Engine::Io).name;
  EXPECT_EQ(ioName ? std::optional<std::string>(ioName->value) : std::nullopt, engineBefore);
  if (layout.idDiffers) {
    EXPECT_TRUE(shown == engineBefore || (idBefore && shown == *idBefore)) << shown;
  } else if (engineBefore) {
    EXPECT_EQ(shown, *engineBefore);
    EXPECT_TRUE(files.ConfigNameSet);
  } else {
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(files.ConfigNameSet);
  }
  const std::string config = FileBytes(Home(configFile));
  const std::string target = files.linesSource.path;
  const std::string targetBefore = FileBytes(target);
  bool refused = false;
  try {
    files.WriteConfigFile(target, layout.typed);
  } catch (const IoError& e) {
    refused = true;
    EXPECT_THAT(e.what(), ::testing::HasSubstr(target));
  }
  EXPECT_EQ(refused, layout.refused);
  const std::string targetAfter = FileBytes(target);
  if (refused) {
    EXPECT_EQ(targetAfter, targetBefore);
    return;
  }
  if (target != Home(configFile)) {
    EXPECT_EQ(FileBytes(Home(configFile)), config);
  }

  // What the program reads back is what it saved.
  std::string again;
  ASSERT_TRUE(files.ReadGameConfig(Scripts(), again));
  EXPECT_EQ(again, layout.typed);
  EXPECT_EQ(files.linesSource.path, target);

  // The id engines, by the model: the same name (their start runs the
  // configuration file, then the autoexec.cfg found first).
  const std::optional<std::string> autoexec =
      layout.autoexec       ? FileBytes(Home("autoexec.cfg"))
      : layout.baseAutoexec ? std::optional<std::string>(FileBytes(Base("autoexec.cfg")))
                            : std::nullopt;
  if (!layout.typed.empty() && layout.others.empty()) {  // the model follows no exec
    EXPECT_EQ(Q3NameAfterStart(FileBytes(Home(configFile)), autoexec), layout.typed);
  }

  // The engine (which rewrites its configuration file when it quits, so last).
  std::map<std::string, std::string> after = RunEngine();
  if (layout.typed.empty() && !engineBefore) {
    EXPECT_EQ(after.count("name"), 0u);
  } else {
    EXPECT_EQ(after["name"], layout.typed);
  }
  before.erase("name");
  after.erase("name");
  EXPECT_EQ(after, before);  // every other variable as it was
}

// The files players have, each saved with a name.
std::vector<Layout> Layouts() {
  const std::string game =
      "// generated by ioq3, do not modify\nseta rate \"25000\"\nseta name \"Old\"\nseta snaps \"20\"\n";
  std::string crLf;
  for (char c : game) crLf += c == '\n' ? "\r\n" : std::string(1, c);
  return {
      {"game-written", game, {}, {}, "^1New ^7One"},
      {"CR LF", crLf, {}, {}, "New"},
      {"set", "set name \"Old\"\nseta b 1\n", {}, {}, "New"},
      {"sets", "SETS Name Old\n", {}, {}, "New"},
      {"setu", "setu name \"Old\" // mine\n", {}, {}, "New"},
      {"tab", "seta\tname\t\"Old\"\n", {}, {}, "New"},
      {"indented", "  \t seta name \"Old\"\n", {}, {}, "New"},
      {"after another command", "seta rate \"25000\"; seta name \"Old\"; seta snaps 20\n", {}, {}, "New"},
      {"name_color before", "seta name_color \"7\"\nseta name \"Old\"\n", {}, {}, "New"},
      {"two name lines", "seta name \"A\"\nseta b 1\nseta name \"B\"\nseta c 2\n", {}, {}, "New"},
      {"plain after seta", "seta name \"A\"\nname B\n", {}, {}, "New"},
      {"none", "seta b 1\n", {}, {}, "New"},
      {"none, no last line end", "seta b 1", {}, {}, "New"},
      {"bare value", "seta name Old\nseta b 1\n", {}, {}, "caf\xE9 ^3x"},
      {"two bare words", "seta name Two Words\n", {}, {}, "New", false, true},
      {"empty name", "seta name \"Old\"\n", {}, {}, ""},
      {"longest command", "seta name \"Old\"\n", {}, {}, std::string(Q3LineLimit - 12, 'n')},
      {"autoexec", game, "seta name \"Auto\"\nseta c 3\n", {}, "New"},
      {"autoexec in the install folder", game, {}, "seta c 3; seta name \"Base\"\n", "New"},
      {"autoexec beside wins", game, "seta c 3\n", "seta name \"Base\"\n", "New"},
      {"autoexec plain name", game, "name Auto\n", {}, "New"},
      {"made with a semicolon", "seta name \"a;b\"\n", {}, {}, "New"},
      {"exec",
       "seta name \"Old\"\nexec mine\n",
       {},
       {},
       "New",
       false,
       false,
       {{"mine.cfg", "seta name \"Mine\"\n"}}},
      {"exec in autoexec, two deep",
       game,
       "exec one.cfg\n",
       {},
       "New",
       false,
       false,
       {{"one.cfg", "seta name \"One\"; exec two\nseta d 4\n"},
        {"two.cfg", "seta e 5\nseta name \"Two\"\n"}}},
      // Archives: ioquake3 runs autoexec.cfg only as a loose file, the id
      // engines from an archive too (searched before the folder's loose
      // files); the files run with exec both take from archives.
      {"autoexec.cfg in an archive",
       game,
       {},
       {},
       "New",
       true,
       true,
       {},
       {{"home/zz-name.pk3", {{"maps/x.txt", "x"}, {"autoexec.cfg", "seta c 3\nseta name \"Zip\"\n", true}}}},
       "Zip"},
      {"exec of a file in an archive",
       "seta name \"Old\"\nexec mine\nseta b 1\n",
       {},
       {},
       "New",
       true,
       false,
       {},
       {{"base/scripts.pk3", {{"mine.cfg", "seta d 4; seta name \"Packed\"\n", true}}}}},
      {"archives from the last name",
       "exec mine\n",
       {},
       {},
       "New",
       true,
       false,
       {},
       {{"home/pak0.pk3", {{"mine.cfg", "seta name \"Pak0\"\n"}}},
        {"home/Z_last.PK3", {{"Mine.CFG", "seta name \"Last\"\n", true}}},
        {"home/zz-name.pk3", {{"mine.cfg", "seta name \"Zz\"\n"}}}}},
      {"loose file before an archive",
       game,
       "seta name \"Auto\"\n",
       {},
       "New",
       false,
       false,
       {},
       {{"base/zz-name.pk3", {{"autoexec.cfg", "seta name \"Zip\"\n", true}}}}},
      {"loose file before the same folder's archive",
       "exec mine\n",
       {},
       {},
       "New",
       true,
       true,
       {{"mine.cfg", "seta name \"Loose\"\n"}},
       {{"home/zz-name.pk3", {{"mine.cfg", "seta name \"Zip\"\n", true}}}},
       "Zip"},
      {"refused: semicolon", game, {}, {}, "a;b", true},
      {"refused: quote", game, {}, {}, "a\"b", true},
      {"refused: backslash", game, "seta name \"Auto\"\n", {}, "a\\b", true},
      {"refused: command too long", game, {}, {}, std::string(Q3LineLimit - 11, 'n'), true},
      {"refused: engines differ", "seta b 1 // x; seta name \"Old\"\n", {}, {}, "New", true, true},
  };
}

// Saves every layout (that `pick` picks) in a game of its own, four at a time.
void CheckLayouts(const EngineStart& start, bool (*pick)(const Layout&) = nullptr) {
  std::vector<Layout> layouts = Layouts();
  if (pick) std::erase_if(layouts, [&](const Layout& layout) { return !pick(layout); });
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (std::size_t at; (at = next++) < layouts.size();) {
        try {
          CheckLayout(start, layouts[at]);
        } catch (const std::exception& e) {
          ADD_FAILURE() << layouts[at].what << ": " << e.what();
        }
      }
    });
  for (std::thread& worker : workers) worker.join();
}

// ioquake3 running a standalone game of our own, its configuration file the
// one its dedicated server runs at start.
TEST(RealEngineTest, SavedNamesAreTheNamesTheEngineUses) {
#ifdef _WIN32
  GTEST_SKIP() << "ioquake3's dedicated server is run on Linux only";
#endif
  const std::string program = EngineProgram();
  if (program.empty()) GTEST_SKIP() << "ioq3ded is not installed (Debian package ioquake3-server)";
  const std::string game = "vexlortest";
  CheckLayouts({program,
                game,
                "home",
                "q3config_server.cfg",
                {},
                "+set com_standalone 1 +set com_basegame " + game +
                    " +set fs_homepath '%/home' +set fs_steampath '' +set fs_gogpath '' +set "
                    "fs_microsoftstorepath ''"});
}

// OpenArena's dedicated server on the folders of OpenArena's row of the
// engine table: the configuration file the game writes in the home folder
// its engine keeps, found by the program's search of that folder. The server
// runs its own configuration file at start (q3config_server.cfg); it starts
// in safe mode, without that file and autoexec.cfg, and runs the game's
// configuration file and autoexec.cfg as the game's start does. It needs the
// game's data (default.cfg in pak0.pk3).
class RealOpenArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "OpenArena's dedicated server is run on Linux only";
#endif
    if (!std::filesystem::exists(kOpenArenaServer) ||
        !std::filesystem::exists(std::string(kOpenArenaData) + "/pak0.pk3"))
      GTEST_SKIP() << "OpenArena's dedicated server is not installed (Debian package openarena-server)";
    ASSERT_EQ(row.homes[0].base, HomeBase::Home);
  }

  // The game's start, in the base folder or in a mod (fs_game).
  EngineStart Start(const std::string& mod = {}) const {
    const std::string config = row.configFiles[0];
    return {
        kOpenArenaServer,
        row.baseFolder,
        row.homes[0].path,
        config,
        kOpenArenaData,
        (mod.empty() ? "" : "+set fs_game " + mod + " ") + "+safe +exec " + config + " +exec autoexec.cfg",
        &row,
        mod};
  }

  const EngineGame& row = *EngineGameOf(GameFolder::OpenArena);
};

TEST_F(RealOpenArenaTest, SavedNamesAreTheNamesOpenArenaUses) { CheckLayouts(Start()); }

// A mod keeps its own configuration file beside the base folder, and runs
// the base folder's autoexec.cfg and files when it has none of its own: the
// layouts with files besides the configuration file.
TEST_F(RealOpenArenaTest, SavedModNamesAreTheNamesTheModUses) {
  CheckLayouts(Start("vexlormod"), [](const Layout& layout) {
    return layout.what == "game-written" || layout.autoexec || layout.baseAutoexec || !layout.others.empty();
  });
}

// One name saved to the base folder and two mods at once, the way the
// window saves it: each start read into kept parts of its own, one plan
// writing the file each takes the name from (a mod's own file, or a file of
// the base folder it runs). Then the server runs each of them, and each has
// the name, every other variable as before.
TEST_F(RealOpenArenaTest, OneNameSavedToEveryModIsTheNameEachModUses) {
  const std::vector<std::string> mods = {"", "vexlormod", "vexlorshared"};
  ScratchGame engine(Start());
  const ScratchDir& dir = engine.dir;
  const std::string home = std::string(row.homes[0].path) + "/";
  const std::string config = row.configFiles[0];
  dir.Write(home + "baseoa/" + config,
            "// generated by ioq3, do not modify\nseta rate \"25000\"\nseta name \"Old\"\n");
  dir.Write(home + "vexlormod/" + config, "seta name \"Mod\"\r\nseta snaps \"20\"\r\n");
  dir.Write(home + "vexlorshared/" + config, "seta b 1\nexec shared\n");
  dir.Write(home + "baseoa/shared.cfg", "seta name \"Shared\"; seta c 2\n");
  auto run = [&](const std::string& mod) {
    engine.start = Start(mod);
    return engine.RunEngine();
  };
  std::vector<std::map<std::string, std::string>> before;
  for (const std::string& mod : mods) before.push_back(run(mod));
  EXPECT_EQ(before[0]["name"], "Old");
  EXPECT_EQ(before[1]["name"], "Mod");
  EXPECT_EQ(before[2]["name"], "Shared");

  std::vector<GameScripts> starts;
  for (const std::string& mod : mods) {
    engine.start = Start(mod);
    starts.push_back(engine.Scripts());
  }
  ConfigTargets targets;
  targets.Read(starts);
  for (std::size_t i = 0; i < mods.size(); ++i) EXPECT_EQ(targets.NameRead(i), before[i]["name"]);
  SaveRequest request;
  request.source = TSourceKind::Q3Game;
  request.chosen = 0;
  request.nameModified = true;
  request.name = "^2All ^7One";
  request.targets = &targets;
  UnitKeys keys;
  UnitFiles files(keys);
  ASSERT_TRUE(SavePlan::For(request, files).Run(files, {}));

  for (std::size_t i = 0; i < mods.size(); ++i) {
    SCOPED_TRACE(mods[i]);
    std::map<std::string, std::string> after = run(mods[i]);
    EXPECT_EQ(after["name"], request.name);
    after.erase("name");
    before[i].erase("name");
    EXPECT_EQ(after, before[i]);
  }
  EXPECT_EQ(FileBytes(dir.Path(home + "vexlorshared/" + config)), "seta b 1\nexec shared\n");
}

}  // namespace
}  // namespace vexlor
