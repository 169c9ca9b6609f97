// The writers of controls and configuration files write only into the file
// whose lines they keep, and only after that file was read to its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using namespace std::string_literals;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using testing::ScratchDir;

// Sets up three small files on disk with one UnitFiles over them. A test that needs a clean read
// history makes its own UnitFiles and shares the keys.
class KeptLinesTest : public ::testing::Test {
 protected:
  // Both lists exist before a test reads a file or adds a talk. The controls file holds one
  // six-line Button block and a loose line after it, so a write can be checked inside and outside
  // a block.
  void SetUp() override {
    keys.CreateKeyList();
    keys.CreateTalkList();
    PutFile(controls, "Button\n Name: x\n Key1: A\n Key2: B\n Pressed: \n Released: \nline\n");
    PutFile(config, "seta name \"Bob\"\nseta rate 1\n");
    PutFile(otherControls, "other\n");
  }
  // Drops the name, since these tests are about the lines that stay in the state. It takes the
  // state as a parameter so that the table rows can run it on a UnitFiles other than the
  // fixture's.
  static bool ReadConfig(UnitFiles& state, const std::string& path) {
    std::string name;
    return state.ReadConfigFile(path, name);
  }

  // Members are initialised in this order. The paths are built from dir and files is built from
  // keys, so dir and keys have to stay above the members that use them.
  ScratchDir dir;
  std::string controls = dir.Path("Controls0.ctl");
  std::string otherControls = dir.Path("Controls1.ctl");
  std::string config = dir.Path("q3config.cfg");
  UnitKeys keys;
  UnitFiles files{keys};
};

TEST_F(KeptLinesTest, WritersRefuseLinesFromAnotherFileKindOrAFailedRead) {
  struct Case {
    // lastRead brings a new UnitFiles into the state under test, then one of the two writers is
    // aimed at target. reason is a part of the expected message, so a row that is refused on other
    // grounds fails.
    std::string what;
    std::function<void(UnitFiles&)> lastRead;
    std::string target;
    bool controlsWriter;
    std::string reason;
  };
  const std::string missing = dir.Path("missing.ctl");
  const std::vector<Case> cases = {
      {"nothing read yet", [](UnitFiles&) {}, controls, true, "no file of that kind"},
      {"nothing read yet", [](UnitFiles&) {}, config, false, "no file of that kind"},
      {"config lines into a controls file", [&](UnitFiles& f) { ReadConfig(f, config); }, controls, true,
       "another kind"},
      {"config lines over the config as controls", [&](UnitFiles& f) { ReadConfig(f, config); }, config, true,
       "another kind"},
      {"controls lines into a config file", [&](UnitFiles& f) { f.ReadControlsFile(controls); }, config,
       false, "another kind"},
      {"controls lines into another controls file", [&](UnitFiles& f) { f.ReadControlsFile(otherControls); },
       controls, true, "were read from \"" + otherControls + "\""},
      {"empty-path read", [&](UnitFiles& f) { f.ReadControlsFile(""); }, controls, true,
       "no file of that kind"},
      {"failed read", [&](UnitFiles& f) { EXPECT_THROW(f.ReadControlsFile(missing), IoError); }, missing,
       true, "did not complete"},
      {"failed read of an existing file",
       [&](UnitFiles& f) {
         f.ReadControlsFile(controls);
         // The path matches and the read went well, so the cleared flag is the one thing left that
         // can refuse this write.
         f.linesSource.ok = false;
       },
       controls, true, "did not complete"},
      {"config read that failed",
       [&](UnitFiles& f) { EXPECT_THROW(ReadConfig(f, dir.Path("missing.cfg")), IoError); },
       dir.Path("missing.cfg"), false, "did not complete"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new state for each row, or the read made by the row before could decide the outcome.
    UnitFiles state{keys};
    c.lastRead(state);
    // Two rows aim at files that do not exist. There are no bytes to compare for them, so the
    // check is that the refused write does not create the file.
    const bool existed = FileExists(c.target);
    const std::string before = existed ? FileBytes(c.target) : "";
    try {
      if (c.controlsWriter) {
        state.WriteControlsFile(c.target);
      } else {
        state.WriteConfigFile(c.target, "Eve");
      }
      ADD_FAILURE() << "the write was not refused";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot write \"" + c.target + "\""));
      EXPECT_THAT(e.what(), HasSubstr(c.reason));
    }
    EXPECT_EQ(FileExists(c.target), existed);
    if (existed) {
      EXPECT_EQ(FileBytes(c.target), before);
    }
  }
  EXPECT_EQ(dir.Names().size(), 3u);  // no temporary file left behind
}

TEST_F(KeptLinesTest, WritersAcceptTheFileTheyReadAndRefuseAnEmptyPath) {
  ASSERT_TRUE(files.ReadControlsFile(controls));
  // The refusal leaves the earlier read usable: the write on the next line goes through without
  // reading again.
  EXPECT_THROW(files.WriteControlsFile(""), IoError);
  files.WriteControlsFile(controls);
  // The Pressed line comes back with two blanks after the colon where the file had one. The other
  // lines return as they were read, the loose last one included.
  EXPECT_EQ(FileBytes(controls), "Button\n Name: x\n Key1: A\n Key2: B\n Pressed:  \n Released: \nline\n");

  ASSERT_TRUE(ReadConfig(files, config));
  EXPECT_THROW(files.WriteConfigFile("", "x"), IoError);
  files.WriteConfigFile(config, "Eve");
  EXPECT_EQ(FileBytes(config), "seta name \"Eve\"\nseta rate 1\n");
}

TEST_F(KeptLinesTest, ValuesWithALineBreakAreRefusedAndTheFileKept) {
  const std::string controlsBefore = FileBytes(controls);
  // The third text is given its length of 3, because a string made from the bare literal would end
  // at the NUL and be the harmless "a".
  for (const auto& [name, key, text] : std::vector<std::tuple<std::string, std::string, std::string>>{
           // A line break in a talk text is said as \n or \r; in a name or a key it cannot be.
           {"QELT Talk a\nb", "T", "a"},
           {"QELT Talk a", "T\n", "a"},
           {"QELT Talk a", "T", std::string("a\0b", 3)}}) {
    // Reading again gives each row a completed read of the unchanged file, so what is refused is
    // the row's own value.
    ASSERT_TRUE(files.ReadControlsFile(controls));
    keys.AddTalk(name, key, text);
    try {
      files.WriteControlsFile(controls);
      ADD_FAILURE() << "the write was not refused";
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot write \"" + controls + "\""));
      // One check serves all rows, so it takes the name of any of the three bytes.
      EXPECT_THAT(e.what(),
                  AnyOf(HasSubstr("a line feed"), HasSubstr("a carriage return"), HasSubstr("a NUL")));
    }
    EXPECT_EQ(FileBytes(controls), controlsBefore);
  }

  ASSERT_TRUE(ReadConfig(files, config));
  // A CR ends the game's command as an LF does; a NUL ends the text it reads.
  for (const std::string& name : {"Bob\nseta rate 9"s, "Bob\rseta rate 9"s, "Bob\0x"s}) {
    // The s suffix keeps what follows a NUL: the last name is five bytes long, not "Bob", which
    // would be written without complaint.
    EXPECT_THROW(files.WriteConfigFile(config, name), IoError);
    EXPECT_EQ(FileBytes(config), "seta name \"Bob\"\nseta rate 1\n");
  }
  EXPECT_EQ(dir.Names().size(), 3u);
}

TEST_F(KeptLinesTest, ReadOnlyTargetIsRefusedAndKeptAsItWas) {
  ASSERT_TRUE(ReadConfig(files, config));
  std::filesystem::permissions(config, std::filesystem::perms::owner_read);
  EXPECT_THROW(files.WriteConfigFile(config, "Eve"), IoError);
  EXPECT_EQ(FileBytes(config), "seta name \"Bob\"\nseta rate 1\n");
  EXPECT_EQ(dir.Names().size(), 3u);
  // Gives the owner full access back, as a read-only file cannot be deleted on Windows.
  std::filesystem::permissions(config, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace vexlor
