#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using filetest::FileBytes;
using filetest::PutFile;
using ::testing::ElementsAre;
using testing::ScratchDir;

class ConfigFileTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& bytes) {
    PutFile(path, bytes);
    std::string name = "stale";
    EXPECT_TRUE(state->ReadConfigFile(path, name));
    return name;
  }
  std::string ReadAndWrite(const std::string& bytes, const std::string& newName) {
    Read(bytes);
    state->WriteConfigFile(path, newName);
    return FileBytes(path);
  }
  std::vector<std::string> Lines() const { return {state->OtherLines.begin(), state->OtherLines.end()}; }

  ScratchDir dir;
  std::string path = dir.Path("q3config.cfg");
  UnitKeys keys;
  std::unique_ptr<UnitFiles> state = std::make_unique<UnitFiles>(keys);
  // A fresh program run: no name line read yet.
  void Restart() { state = std::make_unique<UnitFiles>(keys); }
};

TEST_F(ConfigFileTest, RealFilesGiveTheirNamesAndChangeOnlyTheNameLine) {
  struct Case {
    std::string fixture, name, line;
    int index;
  };
  const std::vector<Case> cases = {
      {"quake3/q3config.cfg", "UnnamedPlayer", "seta name \"UnnamedPlayer\"\n", 111},
      {"quake3/wolfconfig_mp.cfg", "^6HACKNEY MAN DEM E8", "seta name \"^6HACKNEY MAN DEM E8\"\n", 159},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string original = testing::Fixture(c.fixture);
    EXPECT_EQ(Read(original), c.name);
    EXPECT_TRUE(state->NameLineForm);
    EXPECT_EQ(state->NameLineIndex, c.index);

    state->WriteConfigFile(path, "^1Bob");
    std::string expected = original;
    expected.replace(expected.find(c.line), c.line.size(), "seta name \"^1Bob\"\n");
    EXPECT_EQ(FileBytes(path), expected);  // the game's LF line ends stay
  }
}

TEST_F(ConfigFileTest, NameLinesAndTheirValues) {
  struct Case {
    std::string file;
    std::string name;
    bool setaForm;
    int index;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"a\nseta name \"^1Bob\"\nb\n", "^1Bob", true, 1, {"a", "b"}},
      {"name Bob", "Bob", false, 0, {}},
      {"NAME\t \"Bob \t x\r\n", "Bob \t x", false, 0, {}},  // only the first quote goes
      {"Seta Name Bob\"", "Bob", true, 0, {}},              // only the last quote goes
      {"seta name \"\"", "\"\"", true, 0, {}},              // two characters are kept as read
      {"seta name \"x", "\"x", true, 0, {}},                // so are shorter values
      {"seta name \"\"\"", "\"", true, 0, {}},
      {" seta name \"Bob\"\nseta cg_selectedPlayerName \"x\"",
       "",
       false,
       -1,
       {" seta name \"Bob\"", "seta cg_selectedPlayerName \"x\""}},
      {"namefoo \"1\"", "foo \"1", false, 0, {}},  // any word beginning with name
      {"x\nseta name \"A\"\ny\nname \"B\"\nz", "B", false, 3, {"x", "y", "z"}},  // the last one wins
      {"", "", false, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart();
    EXPECT_EQ(Read(c.file), c.name);
    EXPECT_EQ(state->NameLineForm, c.setaForm);
    EXPECT_EQ(state->NameLineIndex, c.index);
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(ConfigFileTest, TheNameLineWrittenDependsOnTheFileWrittenAlone) {
  // Whatever was read before, a new name line is a seta line: a plain one
  // never takes effect at the game's start.
  for (const char* before : {"seta name x", "name x", "a"}) {
    SCOPED_TRACE(before);
    Restart();
    Read(before);
    EXPECT_EQ(ReadAndWrite("a\n", "Bob"), "seta name \"Bob\"\na\n");
    EXPECT_FALSE(state->NameLineForm);
    EXPECT_EQ(state->NameLineIndex, -1);
  }
}

TEST_F(ConfigFileTest, WriterPutsTheNameLineBack) {
  struct Case {
    std::string file, name, written;
  };
  const std::vector<Case> cases = {
      {"a\nseta name \"x\"\nb\n", "^1Bob", "a\nseta name \"^1Bob\"\nb\n"},
      {"a\r\nname x", "Bob", "a\r\nseta name \"Bob\""},    // last line stays last, the plain form goes
      {"name x\n", "y 'q' ^", "seta name \"y 'q' ^\"\n"},  // alone
      {"seta name \"\"\n", "", "seta name \"\"\n"},
      {"a\nb\n", "Bob", "seta name \"Bob\"\na\nb\n"},  // added as the first line
      {"a\nb", "", "a\nb"},                            // an empty name adds none
      {"", "Bob", "seta name \"Bob\"\n"},
      {"name \"A\"\na\nseta name \"B\"\nb\nc", "C", "a\nb\nseta name \"C\"\nc"},
      {"a\nname \"A\"\nseta name \"B\"", "C", "a\nseta name \"C\""},
      // Each line keeps its own line end; a new line takes the one most lines have.
      {"a\r\nb\r\nc\n", "Bob", "seta name \"Bob\"\r\na\r\nb\r\nc\n"},
      {"a\nb\r\nc\n", "Bob", "seta name \"Bob\"\na\nb\r\nc\n"},
      {"a\nseta name \"x\"\r\nb\n", "y", "a\nseta name \"y\"\r\nb\n"},
      // The unended last line gets an end when the name line goes after it;
      // one ending with a CR gets CR LF, so that CR stays in it.
      {"name \"A\"\nname \"B\"\nx", "C", "x\nseta name \"C\"\n"},
      {"name \"A\"\nname \"B\"\nx\r", "C", "x\r\r\nseta name \"C\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Restart();
    EXPECT_EQ(ReadAndWrite(c.file, c.name), c.written);
  }
}

TEST_F(ConfigFileTest, EmptyPathClearsTheStateAndReturnsFalse) {
  Read("a\nseta name \"x\"\n");
  std::string name = "stale";
  EXPECT_FALSE(state->ReadConfigFile("", name));
  EXPECT_EQ(name, "");
  EXPECT_TRUE(state->OtherLines.empty());
  EXPECT_EQ(state->NameLineIndex, -1);
}

TEST_F(ConfigFileTest, BadInputReadsOrFailsCleanly) {
  std::string name;
  EXPECT_THROW(state->ReadConfigFile(dir.Path("missing.cfg"), name), IoError);
  EXPECT_THROW(state->ReadConfigFile(dir.Path(""), name), IoError);  // a folder

  const std::string longName(2 * 1024 * 1024, 'n');
  EXPECT_EQ(Read("seta name \"" + longName + "\"\n" + std::string(1 << 20, '\n')), longName);
  EXPECT_EQ(state->OtherLines.size(), 1u << 20);
  state->WriteConfigFile(path, "x");
  EXPECT_EQ(FileBytes(path).size(), std::string("seta name \"x\"\n").size() + (1u << 20));
}

}  // namespace
}  // namespace vexlor
