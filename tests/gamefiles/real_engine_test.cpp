// Configuration files saved by the program, run by a real Quake III engine:
// ioquake3's dedicated server (Debian's ioquake3-server) starts a throw-away
// standalone game of its own, with no game data and no network, runs the
// configuration file and autoexec.cfg as a game's start does, and lists its
// variables. After a save the engine's name is the name typed (or the save
// was refused and the files are unchanged), every other variable is as
// before, and the name the program showed before the save is the one the
// engine had. ioquake3 reads some layouts differently from Quake III Arena
// 1.32 and Return to Castle Wolfenstein (see config_script.h); for those the
// test's model of the id engines is checked as well.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

#include "gamefiles/engine_rules.h"
#include "gamefiles/q3_engine_model.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using namespace std::string_literals;
using filetest::FileBytes;
using testing::Q3NameAfterStart;
using testing::ScratchDir;

// The dedicated server: where Debian installs it, or on the PATH.
[[maybe_unused]] std::string EngineProgram() {
  for (const char* path : {"/usr/lib/ioquake3/ioq3ded", "/usr/games/ioq3ded", "/usr/bin/ioq3ded"})
    if (std::filesystem::exists(path)) return path;
  return {};
}

constexpr const char* kGame = "vexlortest";  // the game folder of our own standalone game

// A throw-away standalone game: its install folder (fs_basepath) and its
// home (fs_homepath), each with the game's folder.
class EngineGame {
 public:
  explicit EngineGame(std::string program) : program(std::move(program)) {
    // The engine will not start without a default.cfg of the base game.
    dir.Write("base/"s + kGame + "/default.cfg", "// the test game's defaults\n");
  }

  std::string Home(const std::string& file) const { return dir.Path("home/"s + kGame + "/" + file); }
  std::string Base(const std::string& file) const { return dir.Path("base/"s + kGame + "/" + file); }
  GameScripts Scripts() const {
    return {Home("q3config_server.cfg"),
            {dir.Path("home/"s + kGame) + kPathSeparator, dir.Path("base/"s + kGame) + kPathSeparator}};
  }

  // Starts the engine on the files as they are and returns its variables.
  std::map<std::string, std::string> RunEngine() {
    const std::string out = dir.Path("out.txt");
    const std::string command =
        "cd '" + dir.Root() + "' && HOME='" + dir.Root() + "' '" + program +
        "' +set dedicated 1 +set net_enabled 0 +set com_standalone 1 +set com_basegame " + kGame +
        " +set fs_basepath '" + dir.Path("base") + "' +set fs_homepath '" + dir.Path("home") +
        "' +set fs_steampath '' +set fs_gogpath '' +set fs_microsoftstorepath '' +cvarlist +quit > '" + out +
        "' 2>&1 < /dev/null";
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
  std::string program;
};

class RealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "ioquake3's dedicated server is run on Linux only";
#else
    program = EngineProgram();
    if (program.empty()) GTEST_SKIP() << "ioq3ded is not installed (Debian package ioquake3-server)";
#endif
  }

  std::string program;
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
};

// Saves the typed name into the layout's files and checks it with the engine.
void CheckLayout(const std::string& program, const Layout& layout) {
  SCOPED_TRACE(layout.what);
  EngineGame engine(program);
  const ScratchDir& dir = engine.dir;
  auto Home = [&](const std::string& file) { return engine.Home(file); };
  auto Base = [&](const std::string& file) { return engine.Base(file); };
  auto Scripts = [&] { return engine.Scripts(); };
  auto RunEngine = [&] { return engine.RunEngine(); };
  auto put = [&] {
    dir.Write("home/"s + kGame + "/q3config_server.cfg", layout.config);
    if (layout.autoexec) dir.Write("home/"s + kGame + "/autoexec.cfg", *layout.autoexec);
    if (layout.baseAutoexec) dir.Write("base/"s + kGame + "/autoexec.cfg", *layout.baseAutoexec);
  };
  put();
  std::map<std::string, std::string> before = RunEngine();
  put();  // the engine writes its configuration file when it quits

  UnitKeys keys;
  UnitFiles files(keys);
  std::string shown;
  ASSERT_TRUE(files.ReadGameConfig(Scripts(), shown));
  // The name shown is the name the engine had (none: the game's default);
  // where the engines differ, the name one of them has.
  const std::optional<std::string> engineBefore =
      before.count("name") ? std::optional<std::string>(before["name"]) : std::nullopt;
  const std::optional<std::string> idBefore =
      Q3NameAfterStart(layout.config, layout.autoexec ? layout.autoexec : layout.baseAutoexec);
  if (layout.idDiffers) {
    EXPECT_TRUE(shown == engineBefore || (idBefore && shown == *idBefore)) << shown;
  } else if (engineBefore) {
    EXPECT_EQ(shown, *engineBefore);
    EXPECT_TRUE(files.ConfigNameSet);
  } else {
    EXPECT_EQ(shown, "");
    EXPECT_FALSE(files.ConfigNameSet);
  }
  const std::string config = FileBytes(Home("q3config_server.cfg"));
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
  if (target != Home("q3config_server.cfg")) {
    EXPECT_EQ(FileBytes(Home("q3config_server.cfg")), config);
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
    EXPECT_EQ(Q3NameAfterStart(FileBytes(Home("q3config_server.cfg")), autoexec), layout.typed);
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

TEST_F(RealEngineTest, SavedNamesAreTheNamesTheEngineUses) {
  const std::string game =
      "// generated by ioq3, do not modify\nseta rate \"25000\"\nseta name \"Old\"\nseta snaps \"20\"\n";
  std::string crLf;
  for (char c : game) crLf += c == '\n' ? "\r\n" : std::string(1, c);
  const std::vector<Layout> layouts = {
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
      {"refused: semicolon", game, {}, {}, "a;b", true},
      {"refused: quote", game, {}, {}, "a\"b", true},
      {"refused: backslash", game, "seta name \"Auto\"\n", {}, "a\\b", true},
      {"refused: command too long", game, {}, {}, std::string(Q3LineLimit - 11, 'n'), true},
      {"refused: engines differ", "seta b 1 // x; seta name \"Old\"\n", {}, {}, "New", true, true},
  };
  // Four layouts at a time, each in a game of its own.
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (std::size_t at; (at = next++) < layouts.size();) {
        try {
          CheckLayout(program, layouts[at]);
        } catch (const std::exception& e) {
          ADD_FAILURE() << layouts[at].what << ": " << e.what();
        }
      }
    });
  for (std::thread& worker : workers) worker.join();
}

}  // namespace
}  // namespace vexlor
