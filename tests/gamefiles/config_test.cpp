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

// The file's lines with every line end made CR LF.
std::string WithCrLf(const std::string& lfText) {
  std::string out;
  for (char c : lfText) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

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
    EXPECT_EQ(FileBytes(path), WithCrLf(expected));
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

TEST_F(ConfigFileTest, FileWithoutNameLineKeepsTheFormOfTheLastNameRead) {
  Read("seta name x");
  EXPECT_EQ(Read("a\n"), "");
  EXPECT_TRUE(state->NameLineForm);
  EXPECT_EQ(state->NameLineIndex, -1);
}

TEST_F(ConfigFileTest, WriterPutsTheNameLineBack) {
  struct Case {
    std::string file, name, written;
  };
  const std::vector<Case> cases = {
      {"a\nseta name \"x\"\nb\n", "^1Bob", "a\r\nseta name \"^1Bob\"\r\nb\r\n"},
      {"a\r\nname x", "Bob", "a\r\nname \"Bob\"\r\n"},  // last line stays last
      {"name x\n", "y \"q\"", "name \"y \"q\"\"\r\n"},  // alone; never escaped
      {"seta name \"\"\n", "\"\"", "seta name \"\"\"\"\r\n"},
      {"a\nb\n", "Bob", "name \"Bob\"\r\na\r\nb\r\n"},  // added as the first line
      {"a\nb", "", "a\r\nb\r\n"},                       // an empty name adds none
      {"", "Bob", "name \"Bob\"\r\n"},
      {"name \"A\"\na\nseta name \"B\"\nb\nc", "C", "a\r\nb\r\nseta name \"C\"\r\nc\r\n"},
      {"a\nname \"A\"\nseta name \"B\"", "C", "a\r\nseta name \"C\"\r\n"},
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
  EXPECT_EQ(FileBytes(path).size(), std::string("seta name \"x\"\r\n").size() + 2 * (1u << 20));
}

}  // namespace
}  // namespace vexlor
