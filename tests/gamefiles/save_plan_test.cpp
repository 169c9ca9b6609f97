// The save's decisions without a window: which files a save writes, and that
// a save of two files writes both or neither, backups included; one name
// saved to the configuration files of a game and its mods at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gamefiles/engine_rules.h"
#include "gamefiles/name_in_game.h"
#include "gamefiles/q3_engine_model.h"
#include "gamefiles/save_plan.h"
#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using ::testing::HasSubstr;
using testing::Le32;
using testing::ScratchDir;

std::string Profile(const std::string& name) {
  return "PLC4" + Le32(static_cast<std::uint32_t>(name.size())) + name + Le32(4) + "Team" +
         std::string(48, '\x5A');
}

std::string Message(const std::function<void()>& step) { return filetest::MessageOf(step); }

SaveRequest Request(TSourceKind source, bool name, bool talk, int chosen = -1,
                    const std::string& clicked = {}) {
  SaveRequest request;
  request.source = source;
  request.nameModified = name;
  request.talkModified = talk;
  request.chosen = chosen;
  request.browserClicked = clicked;
  return request;
}

class SavePlanTest : public ::testing::Test {
 public:
  void SetUp() override {
    keys.CreateKeyList();
    keys.CreateTalkList();
    PutFile(profile, Profile("Sam"));
    PutFile(controls, testing::Fixture("serious-sam/Controls0.ctl"));
  }

  // The two files of a Serious Sam player read as the window reads them, a
  // talk action added and a new name typed.
  SaveRequest EditedPlayer() {
    std::string name;
    EXPECT_TRUE(files.ReadControlsFile(controls));
    EXPECT_TRUE(files.ReadPlayerFile(profile, name));
    keys.AddTalk("QELT Talk Hi", "T", "Hi");
    SaveRequest request;
    request.source = TSourceKind::SamPlayer;
    request.chosen = 0;
    request.nameModified = true;
    request.talkModified = true;
    request.profilePath = profile;
    request.controlsPath = controls;
    request.name = "NewName";
    return request;
  }

  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> out;
    for (const std::string& name : dir.Names())
      out[name] =
          std::filesystem::is_regular_file(dir.Path(name)) ? FileBytes(dir.Path(name)) : "<not a file>";
    return out;
  }

  ScratchDir dir;
  std::string profile = dir.Path("Player0.plr");
  std::string controls = dir.Path("Controls0.ctl");
  UnitKeys keys;
  UnitFiles files{keys};
};

TEST_F(SavePlanTest, WhichFilesEachSourceWrites) {
  std::string name;
  ASSERT_TRUE(files.ReadPlayerFile(profile, name));
  struct Case {
    const char* what;
    SaveRequest request;
    std::vector<SaveFileKind> kinds;
    std::string refusal;  // part of the message when nothing may be planned
  };
  const std::string other = dir.Path("Other.plr");
  SaveRequest typed;
  typed.nameTyped = true;
  std::vector<Case> cases = {
      {"nothing chosen, nothing pending", Request(TSourceKind::None, false, false), {}, ""},
      {"a typed name with nothing chosen",
       typed,
       {},
       "The name was not saved: no player, game or file has been chosen to save it to."},
      {"player, name and talk",
       Request(TSourceKind::SamPlayer, true, true, 2),
       {SaveFileKind::Profile, SaveFileKind::Controls},
       ""},
      {"player, talk only", Request(TSourceKind::SamPlayer, false, true, 2), {SaveFileKind::Controls}, ""},
      {"no player selected",
       Request(TSourceKind::SamPlayer, false, true),
       {},
       "The talk actions were not saved: no player is selected on the \"Serious Sam\" page."},
      {"engine game", Request(TSourceKind::Q3Game, true, false, 1), {SaveFileKind::Config}, ""},
      {"engine game, no name change", Request(TSourceKind::Q3Game, false, false, 1), {}, ""},
      {"profile from the browser",
       Request(TSourceKind::PlayerFile, true, false, -1, profile),
       {SaveFileKind::Profile},
       ""},
      {"another file clicked since, nothing pending",
       Request(TSourceKind::PlayerFile, false, false, -1, other),
       {},
       ""},
      {"another file clicked since, a name pending",
       Request(TSourceKind::PlayerFile, true, false, -1, other),
       {},
       "The name was not saved: \"" + other + "\" has been selected on the Files page since \"" + profile +
           "\" was loaded."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.refusal.empty()) {
      EXPECT_EQ(Message([&] { SavePlan::For(c.request, files); }), c.refusal);
      continue;
    }
    const SavePlan plan = SavePlan::For(c.request, files);
    std::vector<SaveFileKind> kinds;
    for (const SaveStep& step : plan.Steps()) kinds.push_back(step.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST_F(SavePlanTest, BothFilesAreWrittenAfterBothBackups) {
  const SaveRequest request = EditedPlayer();
  const std::string profileBefore = FileBytes(profile);
  const std::string controlsBefore = FileBytes(controls);
  SaveQuestions questions;
  questions.makeBackups = true;
  ASSERT_TRUE(SavePlan::For(request, files).Run(files, questions));
  EXPECT_EQ(FileBytes(BackupPath(profile)), profileBefore);
  EXPECT_EQ(FileBytes(BackupPath(controls)), controlsBefore);
  std::string name;
  ASSERT_TRUE(files.ReadPlayerFile(profile, name));
  EXPECT_EQ(name, "NewName");
  ASSERT_TRUE(files.ReadControlsFile(controls));
  ASSERT_EQ(keys.Talks().Count(), 1u);
  EXPECT_EQ(keys.Talks().Talk(0).Text, "Hi");
}

#ifndef _WIN32
// Whatever stops the second file, found only when it is opened for writing or
// when its backup is made, stops the save before the first file is written.
TEST_F(SavePlanTest, ASaveOfTwoFilesWritesBothOrNeither) {
  struct Case {
    const char* what;
    std::function<void(SavePlanTest&)> spoil;
    std::string reason;
  } cases[] = {
      {"read-only", [](SavePlanTest& t) { filetest::MakeReadOnly(t.controls); }, "the file is read-only"},
      {"a link to nothing",
       [](SavePlanTest& t) {
         std::filesystem::remove(t.controls);
         std::filesystem::create_symlink(t.dir.Path("gone.ctl"), t.controls);
       },
       "it is a link to a missing file"},
      {"a pipe",
       [](SavePlanTest& t) {
         std::filesystem::remove(t.controls);
         ::mkfifo(t.controls.c_str(), 0644);
       },
       "not a regular file"},
      {"a folder where its backup goes",
       [](SavePlanTest& t) { std::filesystem::create_directory(BackupPath(t.controls)); }, "_Backup"},
      {"a folder where the first file's backup goes",
       [](SavePlanTest& t) { std::filesystem::create_directory(BackupPath(t.profile)); }, "_Backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : dir.Names()) std::filesystem::remove_all(dir.Path(name));
    SetUp();
    const SaveRequest request = EditedPlayer();
    c.spoil(*this);
    const auto before = Snapshot();
    SaveQuestions questions;
    questions.makeBackups = true;
    bool asked = false;
    questions.overwriteChanged = [&](const std::string&) { return asked = true; };
    const std::string message = Message([&] { SavePlan::For(request, files).Run(files, questions); });
    EXPECT_THAT(message, HasSubstr(c.reason));
    EXPECT_EQ(Snapshot(), before);  // no file, backup or temporary file written
  }
}

TEST_F(SavePlanTest, ASecondFileFailingAtItsLastStepPutsTheFirstBack) {
  const SaveRequest request = EditedPlayer();
  const std::string profileBefore = FileBytes(profile);
  const std::string controlsBefore = FileBytes(controls);
  // The profile fits under the limit, the controls file does not.
  ASSERT_LT(profileBefore.size() + 16, 200u);
  ASSERT_GT(controlsBefore.size(), 200u);
  const auto outcome =
      filetest::WithFileSizeLimit(200, [&] { SavePlan::For(request, files).Run(files, {}); });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(FileBytes(profile), profileBefore);
  EXPECT_EQ(FileBytes(controls), controlsBefore);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"Player0.plr", "Controls0.ctl"}));
}
#endif  // !_WIN32

TEST_F(SavePlanTest, NoToAChangedFileWritesNeither) {
  const SaveRequest request = EditedPlayer();
  // The game rewrote the controls file meanwhile.
  PutFile(controls, testing::Fixture("serious-sam/Controls0.ctl") + "\r\n");
  const auto before = Snapshot();
  std::vector<std::string> asked;
  SaveQuestions questions;
  questions.makeBackups = true;
  questions.overwriteChanged = [&](const std::string& path) {
    asked.push_back(path);
    return false;
  };
  EXPECT_FALSE(SavePlan::For(request, files).Run(files, questions));
  EXPECT_EQ(asked, std::vector<std::string>{controls});
  EXPECT_EQ(Snapshot(), before);

  // Without anyone to ask, a changed file is refused.
  EXPECT_THAT(Message([&] { SavePlan::For(request, files).Run(files, {}); }),
              HasSubstr("it has changed since it was read"));
  EXPECT_EQ(Snapshot(), before);
}

// A Quake III Arena home with the base game and three mods, each with its own
// configuration file, and one name saved to all of them at once.
class SaveToModsTest : public ::testing::Test {
 public:
  static constexpr const char* kMods[] = {"baseq3", "cpma", "defrag", "osp"};

  void SetUp() override {
    for (const char* mod : kMods) std::filesystem::create_directories(Folder(mod));
    for (const char* mod : kMods)
      PutFile(Config(mod), std::string("seta name \"") + mod + "\"\r\nseta sensitivity \"5\"\r\n");
  }

  std::string Folder(const std::string& mod) const {
    return dir.Root() + kPathSeparator + mod + kPathSeparator;
  }
  std::string Config(const std::string& mod) const { return Folder(mod) + "q3config.cfg"; }

  // Each mod's start as the game runs it (the mod's folder, then baseq3),
  // read as the window reads it when the entry for all of them is selected.
  void ReadAll() {
    std::vector<GameScripts> starts;
    for (const char* mod : kMods) {
      starts.push_back({Config(mod), {Folder(mod)}});
      if (Folder(mod) != Folder("baseq3")) starts.back().searchFolders.push_back(Folder("baseq3"));
    }
    targets.Read(starts);
  }

  SavePlan Plan(const std::string& name) {
    SaveRequest request;
    request.source = TSourceKind::Q3Game;
    request.chosen = 4;
    request.nameModified = true;
    request.name = name;
    request.targets = &targets;
    return SavePlan::For(request, files);
  }

  // Every file below the folder with its bytes, backups and temporary files
  // included.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Root()))
      if (entry.is_regular_file()) out[entry.path().string()] = FileBytes(entry.path().string());
    return out;
  }

  // The name each mod's game has after its start, by the engine model.
  std::vector<std::string> NamesInGame() const {
    std::vector<std::string> names;
    for (const char* mod : kMods) {
      const std::string autoexec = Folder(mod) + "autoexec.cfg";
      const auto name = testing::Q3NameAfterStart(
          FileBytes(Config(mod)), FileExists(autoexec) ? std::optional<std::string>(FileBytes(autoexec))
                                                       : std::optional<std::string>());
      names.push_back(name.value_or("<refused>"));
    }
    return names;
  }

  ScratchDir dir;
  UnitKeys keys;
  UnitFiles files{keys};
  ConfigTargets targets;
};

TEST_F(SaveToModsTest, EveryFileIsWrittenAfterEveryBackupAndOneQuestion) {
  ReadAll();
  const auto before = Snapshot();
  std::vector<std::vector<std::string>> asked;
  SaveQuestions questions;
  questions.makeBackups = true;
  questions.confirmFiles = [&](const std::vector<std::string>& paths) {
    asked.push_back(paths);
    return true;
  };
  ASSERT_TRUE(Plan("^1One").Run(files, questions));
  std::vector<std::string> configs;
  for (const char* mod : kMods) configs.push_back(Config(mod));
  EXPECT_EQ(asked, std::vector<std::vector<std::string>>{configs});
  EXPECT_EQ(NamesInGame(), std::vector<std::string>(4, "^1One"));
  for (const char* mod : kMods) {
    EXPECT_EQ(FileBytes(BackupPath(Config(mod))), before.at(Config(mod))) << mod;
    EXPECT_THAT(FileBytes(Config(mod)), HasSubstr("seta sensitivity \"5\"\r\n")) << mod;
  }

  // No to the question writes nothing.
  const auto after = Snapshot();
  ReadAll();
  questions.confirmFiles = [](const std::vector<std::string>&) { return false; };
  EXPECT_FALSE(Plan("Two").Run(files, questions));
  EXPECT_EQ(Snapshot(), after);
}

TEST_F(SaveToModsTest, ARefusalOfAnyFileWritesNoneAndNoBackup) {
  struct Case {
    const char* what;
    std::function<void(SaveToModsTest&)> spoil;  // after the read
    std::string reason;
    bool beforeQuestion = true;  // found before the question that lists the files
  } cases[] = {
      // The engine skips a configuration file past its size whole.
      {"the last file would grow past the engine's size",
       [](SaveToModsTest& t) {
         std::string comments;
         while (comments.size() + 3 < Q3ConfigLimit - 8) comments += "//\n";
         PutFile(t.Config("osp"), comments);
         t.ReadAll();
       },
       "Quake III Arena 1.32 and Return to Castle Wolfenstein skip"},
      // The name of one mod comes from a command that would outgrow the
      // engine's command line.
      {"a command too long in one file",
       [](SaveToModsTest& t) {
         PutFile(t.Config("defrag"), "seta name \"x\" // " + std::string(Q3LineLimit - 19, 'c') + "\n");
         t.ReadAll();
       },
       "bytes as one command"},
#ifndef _WIN32
      {"a read-only file", [](SaveToModsTest& t) { filetest::MakeReadOnly(t.Config("defrag")); },
       "the file is read-only"},
      {"a folder where the last backup goes",
       [](SaveToModsTest& t) { std::filesystem::create_directory(BackupPath(t.Config("osp"))); }, "_Backup",
       false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : dir.Names()) std::filesystem::remove_all(dir.Path(name));
    SetUp();
    ReadAll();
    c.spoil(*this);
    const auto before = Snapshot();
    SaveQuestions questions;
    questions.makeBackups = true;
    bool confirmed = false;
    questions.confirmFiles = [&](const std::vector<std::string>&) { return confirmed = true; };
    EXPECT_THAT(Message([&] { Plan("Nine").Run(files, questions); }), HasSubstr(c.reason));
    EXPECT_EQ(Snapshot(), before);  // no file, backup or temporary file written
    EXPECT_NE(confirmed, c.beforeQuestion);
  }
}

TEST_F(SaveToModsTest, AFileChangedSinceItWasReadIsAskedAbout) {
  ReadAll();
  // The game rewrote one mod's file meanwhile, keeping the name.
  PutFile(Config("cpma"), "seta name \"cpma\"\r\nseta sensitivity \"7\"\r\n");
  const auto before = Snapshot();
  std::vector<std::string> asked;
  SaveQuestions questions;
  questions.changedFile = [&](const std::string& path) {
    asked.push_back(path);
    return ChangedFileAnswer::Cancel;
  };
  EXPECT_FALSE(Plan("Mine").Run(files, questions));
  EXPECT_EQ(asked, std::vector<std::string>{Config("cpma")});
  EXPECT_EQ(Snapshot(), before);

  // Applied to the file as it is now: the game's change stays.
  questions.changedFile = [](const std::string&) { return ChangedFileAnswer::Reapply; };
  ASSERT_TRUE(Plan("Mine").Run(files, questions));
  EXPECT_EQ(NamesInGame(), std::vector<std::string>(4, "Mine"));
  EXPECT_THAT(FileBytes(Config("cpma")), HasSubstr("sensitivity \"7\""));
}

TEST_F(SaveToModsTest, AFileTwoStartsTakeTheNameFromIsWrittenOnce) {
  // An autoexec.cfg of the base folder sets the name for the base game and
  // every mod without one of its own; osp has its own.
  PutFile(Folder("baseq3") + "autoexec.cfg", "seta name \"Auto\"\n");
  PutFile(Folder("osp") + "autoexec.cfg", "echo osp\n");
  ReadAll();
  std::vector<std::string> asked;
  SaveQuestions questions;
  questions.confirmFiles = [&](const std::vector<std::string>& paths) {
    asked = paths;
    return true;
  };
  const auto configs = Snapshot();
  ASSERT_TRUE(Plan("Both").Run(files, questions));
  EXPECT_EQ(asked, (std::vector<std::string>{Folder("baseq3") + "autoexec.cfg", Config("osp")}));
  EXPECT_EQ(FileBytes(Folder("baseq3") + "autoexec.cfg"), "seta name \"Both\"\n");
  EXPECT_EQ(FileBytes(Config("cpma")), configs.at(Config("cpma")));
  EXPECT_THAT(FileBytes(Config("osp")), HasSubstr("seta name \"Both\""));
}

TEST_F(SaveToModsTest, AFileTwoStartsShareMustPassTheChecksOfBoth) {
  // Both the base game and cpma run name.cfg; cpma runs it with so much of
  // its own file (and the exec of autoexec.cfg behind it) still queued that
  // the older engines' buffer takes only two bytes more of it.
  const std::string nameFile = Folder("baseq3") + "name.cfg";
  const auto comments = [](std::size_t bytes) {
    std::string text;
    while (bytes - text.size() > 200) text += "//" + std::string(97, '-') + "\n";
    return text + "//" + std::string(bytes - text.size() - 3, '-') + "\n";
  };
  const std::string name = "seta name \"x\"\n" + comments(986);
  PutFile(nameFile, name);
  PutFile(Config("baseq3"), "exec name.cfg\n");
  PutFile(Config("cpma"), "exec name.cfg\n" + comments(Q3CommandBuffer - 4 - name.size() -
                                                       std::string("exec autoexec.cfg\n").size()));
  const StartRun cpma = RunAtStart({Config("cpma"), {Folder("cpma"), Folder("baseq3")}});
  ASSERT_EQ(cpma.files.at(1), nameFile);
  ASSERT_EQ(cpma.Of(Q3Engine::Id).room.at(1), name.size() + 2);
  ReadAll();
  const auto before = Snapshot();
  EXPECT_THAT(Message([&] { Plan("Nine").Run(files, {}); }), HasSubstr("the file would grow to"));
  EXPECT_EQ(Snapshot(), before);
  // A name that still fits is written once, for both.
  ASSERT_TRUE(Plan("Ni").Run(files, {}));
  EXPECT_EQ(FileBytes(nameFile).substr(0, 15), "seta name \"Ni\"\n");
}

#ifndef _WIN32
TEST_F(SaveToModsTest, AFailureAtTheLastFilePutsTheEarlierOnesBack) {
  // The last file is longer than the file-size limit; the others fit.
  PutFile(Config("osp"), "seta name \"osp\"\n" + std::string(300, '/') + "\n");
  ReadAll();
  const auto before = Snapshot();
  const auto outcome = filetest::WithFileSizeLimit(200, [&] { Plan("Lost").Run(files, {}); });
  EXPECT_TRUE(outcome.ioError) << outcome.message;
  EXPECT_EQ(Snapshot(), before);
}
#endif  // !_WIN32

}  // namespace
}  // namespace vexlor
