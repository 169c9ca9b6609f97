// The save's decisions without a window: which files a save writes, and that
// a save of two files writes both or neither, backups included.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gamefiles/save_plan.h"
#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/unit_keys.h"
#include "platform/io.h"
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

}  // namespace
}  // namespace vexlor
