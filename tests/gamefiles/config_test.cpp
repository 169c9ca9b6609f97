// Configuration files read as the Quake III engines run them, and the name
// written into the command that gives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gamefiles/config_script.h"
#include "gamefiles/engine_rules.h"
#include "gamefiles/name_in_game.h"
#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "gamefiles/zip_maker.h"
#include "platform/io.h"
#include "platform/paths.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using namespace std::string_literals;
using filetest::FileBytes;
using filetest::PutFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ScratchDir;

std::vector<std::vector<std::string>> WordsOf(std::string_view file, Q3Engine engine) {
  std::vector<std::vector<std::string>> commands;
  for (const ScriptCommand& command : ParseScript(file, engine)) {
    std::vector<std::string> words;
    for (const ScriptWord& word : command.words) words.push_back(word.text);
    commands.push_back(words);
  }
  return commands;
}

using Commands = std::vector<std::vector<std::string>>;

TEST(ConfigScriptTest, CommandsAndWordsAsTheEnginesSplitThem) {
  struct Case {
    std::string file;
    Commands id, io;  // io empty: as id
  };
  const std::vector<Case> cases = {
      {"seta name \"A B\"\r\nset\tx  y\rz", {{"seta", "name", "A B"}, {}, {"set", "x", "y"}, {"z"}}, {}},
      {"a \"b;c\"; d", {{"a", "b;c"}, {"d"}}, {}},
      {"a \"b\nc\"", {{"a", "b"}, {"c", ""}}, {}},  // a line end ends the command inside quotes too
      {"a\"b\"c d", {{"a", "b", "c", "d"}}, {}},
      {"a \"open", {{"a", "open"}}, {}},
      {"a // b; c", {{"a"}, {"c"}}, {{"a"}}},
      {"a /* b; c */ d; e", {{"a"}, {"c", "*/", "d"}, {"e"}}, {{"a"}, {"d"}, {"e"}}},
      {"a /* b\nc */ d", {{"a"}, {"c", "*/", "d"}}, {{"a"}, {"d"}}},
      {"a/*x*/b", {{"a", "b"}}, {{"a"}, {"b"}}},
      {"a caf\xE9 b", {{"a", "caf", "b"}}, {}},  // bytes from 0x80 part words
      {"a \"caf\xE9\"", {{"a", "caf\xE9"}}, {}},
      {"a\0; b"s, {{"a"}}, {}},  // a NUL ends the file
      {"\n\n;", {{}, {}, {}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(WordsOf(c.file, Q3Engine::Id), c.id);
    EXPECT_EQ(WordsOf(c.file, Q3Engine::Io), c.io.empty() ? c.id : c.io);
  }
}

TEST(ConfigScriptTest, ACommandRunsWholeUpTo1023Bytes) {
  for (Q3Engine engine : Q3Engines) {
    const std::string whole = "x " + std::string(Q3LineLimit - 2, 'n');
    EXPECT_EQ(WordsOf(whole + "\nb", engine), (Commands{{"x", std::string(Q3LineLimit - 2, 'n')}, {"b"}}));
    // One byte more: cut at 1,023 bytes, the next byte dropped, the rest a command of its own.
    EXPECT_EQ(WordsOf(whole + "ABC\nb", engine),
              (Commands{{"x", std::string(Q3LineLimit - 2, 'n')}, {"BC"}, {"b"}}));
  }
}

TEST(ConfigScriptTest, WhatSetsTheNameAndWhatRunsAFile) {
  struct Case {
    std::string command;
    bool exists;
    std::optional<std::string> id, io;
  };
  const std::vector<Case> cases = {
      {"seta name \"^1Bob\"", false, "^1Bob", "^1Bob"},
      {"SET NAME Bob", false, "Bob", "Bob"},
      {"sets Name Bob", false, "Bob", "Bob"},
      {"setu name \"\"", false, "", ""},
      {"set name Bob Smith", false, "Bob Smith", "Bob Smith"},
      {"seta name Bob Smith", false, std::nullopt, "Bob Smith"},  // seta takes one value in the id engines
      {"seta name", false, std::nullopt, std::nullopt},
      {"seta name_color 7", false, std::nullopt, std::nullopt},
      {"seta names x", false, std::nullopt, std::nullopt},
      {"name Bob", false, std::nullopt, std::nullopt},  // no such variable yet
      {"name Bob Smith", true, "Bob", "Bob Smith"},
      {"name", true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(NameSetBy(ParseScript(c.command, Q3Engine::Id)[0], Q3Engine::Id, c.exists), c.id);
    EXPECT_EQ(NameSetBy(ParseScript(c.command, Q3Engine::Io)[0], Q3Engine::Io, c.exists), c.io);
  }
  auto exec = [](const std::string& command, Q3Engine engine = Q3Engine::Id) {
    return ExecTarget(ParseScript(command, engine)[0], engine);
  };
  EXPECT_EQ(exec("exec my"), "my.cfg");
  EXPECT_EQ(exec("EXEC \"sub/my.txt\""), "sub/my.txt");
  EXPECT_EQ(exec("exec /sub.d/my"), "sub.d/my.cfg");
  EXPECT_EQ(exec("exec ../my.cfg"), std::nullopt);
  EXPECT_EQ(exec("exec a b"), std::nullopt);
  EXPECT_EQ(exec("execq my"), std::nullopt);
  EXPECT_EQ(exec("execq my", Q3Engine::Io), "my.cfg");
  EXPECT_EQ(IdScriptRoom(18), Q3ConfigLimit);
}

class ConfigFileTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& bytes) {
    PutFile(path, bytes);
    std::string name = "stale";
    EXPECT_TRUE(state->ReadConfigFile(path, name));
    return name;
  }
  // The file after a save of `newName`, or "refused" with the file unchanged.
  std::string ReadAndWrite(const std::string& bytes, const std::string& newName) {
    Read(bytes);
    try {
      state->WriteConfigFile(path, newName);
    } catch (const IoError&) {
      EXPECT_EQ(FileBytes(path), bytes);
      return "refused";
    }
    return FileBytes(path);
  }

  ScratchDir dir;
  std::string path = dir.Path("q3config.cfg");
  UnitKeys keys;
  std::unique_ptr<UnitFiles> state = std::make_unique<UnitFiles>(keys);
};

TEST_F(ConfigFileTest, RealFilesGiveTheirNamesAndChangeOnlyTheValue) {
  struct Case {
    std::string fixture, name, line;
  };
  const std::vector<Case> cases = {
      {"quake3/q3config.cfg", "UnnamedPlayer", "seta name \"UnnamedPlayer\"\n"},
      {"quake3/wolfconfig_mp.cfg", "^6HACKNEY MAN DEM E8", "seta name \"^6HACKNEY MAN DEM E8\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string original = testing::Fixture(c.fixture);
    EXPECT_EQ(Read(original), c.name);
    state->WriteConfigFile(path, "^1Bob");
    std::string expected = original;
    expected.replace(expected.find(c.line), c.line.size(), "seta name \"^1Bob\"\n");
    EXPECT_EQ(FileBytes(path), expected);
  }
}

// Each layout: the name the game uses, and the file after saving "^1Bob".
TEST_F(ConfigFileTest, LayoutsPlayersKeep) {
  struct Case {
    std::string file, name, written;
  };
  const std::vector<Case> cases = {
      {"a\nseta name \"x\"\nb\n", "x", "a\nseta name \"^1Bob\"\nb\n"},
      {"a\r\nseta name \"x\"\r\nb\r\n", "x", "a\r\nseta name \"^1Bob\"\r\nb\r\n"},
      {"set name \"x\"\n", "x", "set name \"^1Bob\"\n"},
      {"SETS Name x\n", "x", "SETS Name \"^1Bob\"\n"},
      {"setu name x // mine\n", "x", "setu name \"^1Bob\" // mine\n"},
      {"seta\tname\t\"x\"\n", "x", "seta\tname\t\"^1Bob\"\n"},
      {"  \tseta name \"x\"  \n", "x", "  \tseta name \"^1Bob\"  \n"},
      {"seta rate \"25000\"; seta name \"x\"; seta snaps 20\n", "x",
       "seta rate \"25000\"; seta name \"^1Bob\"; seta snaps 20\n"},
      {"seta name_color \"7\"\nseta name \"x\"\n", "x", "seta name_color \"7\"\nseta name \"^1Bob\"\n"},
      {"seta name \"A\"\nseta name \"B\"\n", "B", "seta name \"A\"\nseta name \"^1Bob\"\n"},
      {"seta name \"A\"\rseta name \"B\"", "B", "seta name \"A\"\rseta name \"^1Bob\""},
      {"set name Two Words\n", "Two Words", "set name \"^1Bob\"\n"},
      {"seta name \"A\"\nname B C\n", "B", "seta name \"A\"\nname \"^1Bob\"\n"},
      {"seta name Two Words\n", "Two Words", "seta name \"^1Bob\"\n"},  // ioquake3's reading
      {"seta name \"\"\n", "", "seta name \"^1Bob\"\n"},
      {"seta name \"open\n", "open", "seta name \"^1Bob\"\n"},
      // No command sets the name: one is added at the end.
      {"a\nb\n", "", "a\nb\nseta name \"^1Bob\"\n"},
      {"a\r\nb", "", "a\r\nb\r\nseta name \"^1Bob\"\r\n"},
      {"", "", "seta name \"^1Bob\"\n"},
      {"name x\n", "", "name x\nseta name \"^1Bob\"\n"},  // no such variable yet: no effect
      {"// seta name \"x\"\n", "", "// seta name \"x\"\nseta name \"^1Bob\"\n"},
      // The engines disagree about what runs: refused.
      {"seta a 1 // b; seta name \"x\"\n", "x", "refused"},
      {"a /* */ seta name x\n", "x", "refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Read(c.file), c.name);
    EXPECT_EQ(ReadAndWrite(c.file, "^1Bob"), c.written);
  }
}

TEST_F(ConfigFileTest, AnEmptyNameAddsNoCommandAndRoundTripsKeepTheFile) {
  EXPECT_EQ(ReadAndWrite("a\nb", ""), "a\nb");
  EXPECT_EQ(ReadAndWrite("seta name x\n", ""), "seta name \"\"\n");
  for (const std::string& file : {"x\r\nseta name \"a\"; b\r"s, "seta name \"a\"\n\n  \n"s}) {
    const std::string name = Read(file);
    EXPECT_EQ(ReadAndWrite(file, name), file);
  }
}

TEST_F(ConfigFileTest, TheCommandMayHold1023Bytes) {
  const std::string head = "seta name \"";
  const std::string fits(Q3LineLimit - head.size() - 1, 'n');
  EXPECT_EQ(ReadAndWrite("seta name x\n", fits), head + fits + "\"\n");
  EXPECT_EQ(ReadAndWrite("seta name x\n", fits + "n"), "refused");
  EXPECT_EQ(ReadAndWrite("a\n", fits), "a\n" + head + fits + "\"\n");
  try {
    Read("seta rate 1; seta name x\n");
    state->CheckConfigFileWrite(path, fits);
    ADD_FAILURE() << "not refused";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("1024 bytes long, and the game runs at most 1023 bytes as one command"));
  }
}

TEST_F(ConfigFileTest, EmptyPathClearsTheStateAndReturnsFalse) {
  Read("a\nseta name \"x\"\n");
  std::string name = "stale";
  EXPECT_FALSE(state->ReadConfigFile("", name));
  EXPECT_EQ(name, "");
  EXPECT_TRUE(state->ConfigText.empty());
  EXPECT_THROW(state->WriteConfigFile(path, "x"), IoError);
}

TEST_F(ConfigFileTest, BadInputReadsOrFailsCleanly) {
  std::string name;
  EXPECT_THROW(state->ReadConfigFile(dir.Path("missing.cfg"), name), IoError);
  EXPECT_THROW(state->ReadConfigFile(dir.Path(""), name), IoError);  // a folder

  // A 2 MB value: the engines cut it into commands of 1,023 bytes, the
  // first of which sets the name; a new value would leave the rest joined to it.
  const std::string longName(2 * 1024 * 1024, 'n');
  const std::string file = "seta name \"" + longName + "\"\n" + std::string(1 << 16, '\n');
  EXPECT_EQ(Read(file), longName.substr(0, Q3LineLimit - 11));
  EXPECT_EQ(ReadAndWrite(file, "x"), "refused");
  const std::string lines = "seta name \"a\"\n" + std::string(1 << 16, '\n');
  EXPECT_EQ(ReadAndWrite(lines, "x"), "seta name \"x\"\n" + std::string(1 << 16, '\n'));
}

// ---------------------------------------------------------------------------
// autoexec.cfg and the files run with exec.

class GameScriptsTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) const { return dir.Path(name) + kPathSeparator; }
  // Writes a file; returns its path spelt as the program spells the paths it
  // finds (with the system's separator).
  std::string Put(const std::string& relative, const std::string& bytes) {
    dir.Write(relative, bytes);
    std::string spelt = relative;
    std::replace(spelt.begin(), spelt.end(), '/', kPathSeparator);
    return dir.Path(spelt);
  }
  // Reads the game's configuration; returns the name and where it comes from.
  std::pair<std::string, std::string> Read() {
    std::string name;
    EXPECT_TRUE(files.ReadGameConfig(scripts, name));
    return {name, files.linesSource.path};
  }

  ScratchDir dir;
  GameScripts scripts{dir.Path("missionpack/q3config.cfg"), {Folder("missionpack"), Folder("baseq3")}};
  UnitKeys keys;
  UnitFiles files{keys};
};

TEST_F(GameScriptsTest, AutoexecFoundInTheEnginesOrderSetsTheNameLast) {
  Put("missionpack/q3config.cfg", "seta name \"Config\"\n");
  EXPECT_EQ(Read(), std::make_pair("Config"s, scripts.configPath));
  const std::string base = Put("baseq3/autoexec.cfg", "seta rate 1\nseta name \"Base\"\n");
  EXPECT_EQ(Read(), std::make_pair("Base"s, base));
  const std::string own = Put("missionpack/autoexec.cfg", "seta rate 1\n");
  EXPECT_EQ(Read(), std::make_pair("Config"s, scripts.configPath));  // the first one found runs, alone
  Put("missionpack/autoexec.cfg", "name Own\n");                     // the variable exists by now
  EXPECT_EQ(Read(), std::make_pair("Own"s, own));

  files.WriteConfigFile(own, "^1Bob");
  EXPECT_EQ(FileBytes(own), "name \"^1Bob\"\n");
  EXPECT_EQ(FileBytes(scripts.configPath), "seta name \"Config\"\n");
  EXPECT_EQ(Read(), std::make_pair("^1Bob"s, own));
  // The configuration file is refused: it does not hold the name in use.
  EXPECT_THROW(files.WriteConfigFile(scripts.configPath, "x"), IoError);
}

TEST_F(GameScriptsTest, FilesRunWithExecRunWhereTheirCommandStands) {
  Put("missionpack/q3config.cfg", "exec mine; seta name \"Config\"\nexec late\n");
  Put("baseq3/mine.cfg", "seta name \"Mine\"\n");
  EXPECT_EQ(Read().first, "Config");
  const std::string late = Put("missionpack/late.cfg", "exec deeper.cfg\n");
  const std::string deeper =
      Put("baseq3/deeper.cfg", "seta name \"Deep\"\nexec late\nexec deeper\n");  // loops stop
  EXPECT_EQ(Read(), std::make_pair("Deep"s, deeper));
  files.WriteConfigFile(deeper, "^2Eve");
  EXPECT_EQ(FileBytes(deeper), "seta name \"^2Eve\"\nexec late\nexec deeper\n");
  EXPECT_EQ(FileBytes(late), "exec deeper.cfg\n");

  // Deeper than a few levels is not followed.
  Put("missionpack/q3config.cfg", "exec l1");
  for (int level = 1; level <= MaxExecDepth + 1; ++level)
    Put("baseq3/l" + std::to_string(level) + ".cfg",
        "seta name L" + std::to_string(level) + "\nexec l" + std::to_string(level + 1));
  EXPECT_EQ(Read().first, "L" + std::to_string(MaxExecDepth));
}

TEST_F(GameScriptsTest, RefusalsApplyToTheFileWritten) {
  Put("missionpack/q3config.cfg", "seta name \"Config\"\n");
  const std::string autoexec = Put("baseq3/autoexec.cfg", "seta name \"Auto\"\n");
  Read();
  for (const std::string& name : {"a;b"s, "a\"b"s, "a\\b"s, "a\nb"s}) {
    try {
      files.CheckConfigFileWrite(autoexec, name);
      ADD_FAILURE() << name;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr(autoexec));
    }
  }
  // autoexec.cfg runs after the configuration file, with nothing left
  // waiting: the id engines run it up to 16,383 bytes.
  const std::string head = "seta name \"\"\n";
  Put("baseq3/autoexec.cfg", head + std::string(Q3CommandBuffer - 1 - head.size(), '\n'));
  Read();
  EXPECT_THROW(files.WriteConfigFile(autoexec, "B"), IoError);
  EXPECT_EQ(FileBytes(autoexec).size(), Q3CommandBuffer - 1);
  Put("baseq3/autoexec.cfg", head + std::string(Q3CommandBuffer - 2 - head.size(), '\n'));
  Read();
  files.WriteConfigFile(autoexec, "B");
  EXPECT_EQ(FileBytes(autoexec).size(), Q3CommandBuffer - 1);
}

// Archives (.pk3 files) in the game's folders.
TEST_F(GameScriptsTest, ArchivesAreSearchedInTheEnginesOrder) {
  using testing::ZipBytes;
  Put("missionpack/q3config.cfg", "seta name \"Config\"\n");
  auto archive = [&](const std::string& path, const std::string& entry, const std::string& name) {
    return Put(path, ZipBytes({{"maps/x.bsp", "x"}, {entry, "seta name \"" + name + "\"\n", true}}));
  };
  auto source = [&] { return std::make_pair(files.linesSource.path, files.ConfigNameEntry); };
  // Of a folder's archives the last name in the engines' order ("_" after
  // "Z", the extension in any case) is searched first; the id engines take
  // autoexec.cfg from it, ioquake3 does not.
  archive("baseq3/pak0.pk3", "autoexec.cfg", "Pak0");
  const std::string last = archive("baseq3/Z_last.PK3", "Autoexec.CFG", "Last");
  archive("baseq3/zz-name.pk3", "autoexec.cfg", "Zz");
  Put("baseq3/zz-folder.pk3/autoexec.cfg", "seta name \"Folder\"\n");  // no archive
  EXPECT_EQ(Read().first, "Last");
  EXPECT_EQ(source(), std::make_pair(last, "Autoexec.CFG"s));
  StartRun run = RunAtStart(scripts);
  EXPECT_EQ(run.Of(Q3Engine::Io).name->value, "Config");
  // The id engines search a folder's archives before its loose files,
  // ioquake3 after them.
  const std::string loose = Put("baseq3/autoexec.cfg", "seta name \"Loose\"\n");
  run = RunAtStart(scripts);
  EXPECT_EQ(run.Of(Q3Engine::Id).name->value, "Last");
  EXPECT_EQ(run.Of(Q3Engine::Io).name->value, "Loose");
  // A save would not reach the game: refused before anything is written.
  Read();
  const std::string bytes = FileBytes(last);
  try {
    files.WriteConfigFile(files.linesSource.path, "New");
    ADD_FAILURE() << "written";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"Autoexec.CFG\" in the archive \"" + last + "\" sets the name last"));
  }
  EXPECT_EQ(FileBytes(last), bytes);
  EXPECT_EQ(FileBytes(loose), "seta name \"Loose\"\n");

  // A loose autoexec.cfg of a folder searched earlier comes first for every
  // engine, and Save writes it.
  const std::string own = Put("missionpack/autoexec.cfg", "seta name \"Own\"\n");
  EXPECT_EQ(Read(), std::make_pair("Own"s, own));
  EXPECT_EQ(files.ConfigNameEntry, "");
  files.WriteConfigFile(own, "New");
  EXPECT_EQ(Read(), std::make_pair("New"s, own));
}

TEST_F(GameScriptsTest, FilesRunWithExecAndTheConfigurationAreFoundInArchives) {
  using testing::ZipBytes;
  Put("missionpack/q3config.cfg", "seta name \"Config\"\nexec scripts/mine\n");
  Put("baseq3/scripts.pk3", ZipBytes({{"scripts\\mine.cfg", "seta name \"Packed\"\n", true}}));
  // Both engines run a file other than autoexec.cfg from an archive.
  StartRun run = RunAtStart(scripts);
  EXPECT_EQ(run.Of(Q3Engine::Id).name->value, "Packed");
  EXPECT_EQ(run.Of(Q3Engine::Io).name->value, "Packed");
  EXPECT_EQ(Read().first, "Packed");
  EXPECT_THROW(files.WriteConfigFile(files.linesSource.path, "New"), IoError);
  EXPECT_THROW(files.WriteConfigFile(scripts.configPath, "New"), IoError);
  EXPECT_EQ(FileBytes(scripts.configPath), "seta name \"Config\"\nexec scripts/mine\n");
  // The id engines run a configuration file from an archive searched before
  // the loose one; ioquake3 never does.
  Put("missionpack/q3config.cfg", "seta name \"Config\"\n");
  Put("missionpack/mine.pk3", ZipBytes({{"Q3Config.cfg", "seta name \"Boxed\"\n"}}));
  run = RunAtStart(scripts);
  EXPECT_EQ(run.Of(Q3Engine::Id).name->value, "Boxed");
  EXPECT_EQ(run.Of(Q3Engine::Io).name->value, "Config");
  // The Io engines' exception is the name exactly as given.
  Put("missionpack/q3config.cfg", "seta name \"Config\"\nexec /autoexec.cfg\n");
  Put("missionpack/mine.pk3", ZipBytes({{"autoexec.cfg", "seta name \"Given\"\n"}}));
  EXPECT_EQ(RunAtStart(scripts).Of(Q3Engine::Io).name->value, "Given");
  // An archive that cannot be read is named in the refusal to read.
  Put("missionpack/mine.pk3", "PK not really");
  try {
    Read();
    ADD_FAILURE() << "read";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr(dir.Path("missionpack") + kPathSeparator + "mine.pk3"));
  }
}

TEST_F(GameScriptsTest, WolfensteinMultiplayerArchivesAreSearchedByItsOwnNames) {
  scripts = {dir.Path("main/wolfconfig_mp.cfg"), {Folder("main")}, true};
  Put("main/wolfconfig_mp.cfg", "seta name \"Config\"\n");
  auto pack = [&](const std::string& file, const std::string& name) {
    Put("main/" + file, testing::ZipBytes({{"autoexec.cfg", "seta name \"" + name + "\"\n"}}));
  };
  pack("pak0.pk3", "Pak");
  pack("sp_pak1.pk3", "Sp");
  EXPECT_EQ(Read().first, "Pak");  // "sp_..." left out
  pack("mp_pak0.pk3", "Mp");
  EXPECT_EQ(Read().first, "Mp");  // "mp_..." searched as "zz_..."
  scripts.multiplayerArchives = false;
  EXPECT_EQ(Read().first, "Sp");
}

}  // namespace
}  // namespace vexlor
