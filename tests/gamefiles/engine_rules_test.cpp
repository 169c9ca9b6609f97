// Tricky names and talk texts through the writers and back, checked against
// small models of how the games read the files: the game reads what was
// typed, or the save is refused with the file's name and the reason and the
// file stays byte for byte as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gamefiles/engine_rules.h"
#include "gamefiles/q3_engine_model.h"
#include "gamefiles/text_file_helpers.h"
#include "gamefiles/tricky_names.h"
#include "gamefiles/unit_files.h"
#include "markup/tags.h"
#include "platform/io.h"
#include "platform/letter_case.h"
#include "platform/real_failures.h"
#include "platform/scratch_dir.h"

namespace vexlor {
namespace {

using namespace std::string_literals;
using filetest::FileBytes;
using filetest::PutFile;
using ::testing::HasSubstr;
using testing::Q3NameAfterStart;
using testing::ScratchDir;
using testing::TagHeavyName;

// ---------------------------------------------------------------------------
// Serious Sam loading a controls file and running a talk action.

// The lines as the engine reads them: every CR dropped, a line ends at LF, and
// a line of 1,023 bytes is cut there, its rest read as the next line.
std::vector<std::string> SamLines(const std::string& file) {
  std::vector<std::string> lines(1);
  for (char c : file) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
      if (lines.back().size() == SamLineLimit + 1) lines.emplace_back();
    }
  }
  return lines;
}

std::string SamTrim(std::string s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The value of a block line: its keyword at its start, or "???".
std::string SamValue(const std::string& line, std::string_view keyword) {
  const std::string trimmed = SamTrim(line);
  if (trimmed.compare(0, keyword.size(), keyword) != 0) return "???";
  return SamTrim(trimmed.substr(keyword.size()));
}

// What a command says: it must be Say("...") and nothing more; the string is
// the longest run to a double quote in which every inner quote has a
// backslash before it, and its escapes are resolved. nullopt when the command
// is not such a call (a syntax error, or more commands after it) or the
// message is over the chat limit.
std::optional<std::string> SamSays(const std::string& command) {
  if (command.size() < 4 || !EqualIgnoringCase(command.substr(0, 4), "say(") || command[4] != '"')
    return std::nullopt;
  // The string closes at the last quote reached while every quote before it
  // had a backslash before it.
  std::size_t close = std::string::npos;
  for (std::size_t q = 5; q < command.size(); ++q) {
    if (command[q] != '"') continue;
    close = q;
    if (command[q - 1] != '\\' || q == 5) break;
  }
  if (close == std::string::npos || command.substr(close + 1) != ");") return std::nullopt;
  std::string said;
  for (std::size_t i = 5; i < close; ++i) {
    char c = command[i];
    if (c == '\\') {
      c = command[++i];
      if (c == 'n') c = '\n';
      if (c == 'r') c = '\r';
    }
    if (c == '\0') break;  // the engine's strings end at a NUL
    said += c;
  }
  if (said.size() > SamChatLimit) return std::nullopt;
  return said;
}

// What the talk action named `action` says in the game, or nullopt.
std::optional<std::string> SamTalkSays(const std::string& file, const std::string& action) {
  const std::vector<std::string> lines = SamLines(file);
  for (std::size_t i = 0; i + 5 < lines.size(); ++i) {
    const std::string first = SamTrim(lines[i]);
    if (!EqualIgnoringCase(first.substr(0, first.find_first_of(" \t")), "Button")) continue;
    if (SamValue(lines[i + 1], "Name:") == action) return SamSays(SamValue(lines[i + 4], "Pressed:"));
    i += 5;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Serious Sam loading a player profile.

// The name the game has after loading the profile, or nullopt when it does
// not load it: the chunk id "PLC4", then the name and the team name, each a
// signed 32-bit length and that many bytes, then 16 bytes of GUID and 32 of
// appearance; a file that ends before them is not loaded. The name is used
// as a C string.
std::optional<std::string> SamProfileName(const std::string& file) {
  if (file.compare(0, 4, "PLC4") != 0) return std::nullopt;
  std::size_t at = 4;
  auto string = [&]() -> std::optional<std::string> {
    if (file.size() - at < 4) return std::nullopt;
    std::uint32_t length = 0;
    for (int i = 3; i >= 0; --i)
      length = (length << 8) | static_cast<unsigned char>(file[at + std::size_t(i)]);
    at += 4;
    if (static_cast<std::int32_t>(length) < 0 || file.size() - at < length) return std::nullopt;
    at += length;
    return file.substr(at - length, length);
  };
  const std::optional<std::string> name = string();
  const std::optional<std::string> team = string();
  if (!name || !team || file.size() - at < 16 + 32) return std::nullopt;
  return name->substr(0, name->find('\0'));
}

// ---------------------------------------------------------------------------

struct Entry {
  std::string text;
  bool q3Accepted;       // the Quake III engines take it as a player name
  bool samAccepted;      // Serious Sam says it as typed
  bool samNameAccepted;  // Serious Sam takes it as a player name
};

const std::vector<Entry>& TrickyTexts() {
  static const std::vector<Entry> entries = {
      {"^1Plain ^7Name", true, true, true},
      {"", true, true, true},
      {"say \"hi\"", false, true, true},
      {"a\");b", false, true, true},
      {"\");Quit();Say(\"", false, true, true},
      {"\"", false, true, true},
      {"C:\\Games\\", false, true, true},
      {"\\", false, true, true},
      {"\\\"", false, true, true},
      {"a;b", false, true, true},
      {"a; unbindall", false, true, true},
      {"line\\nbreak", false, true, true},  // typed with a backslash
      {"a\rb", false, true, false},         // a talk text says it as \r
      {"a\r", false, true, false},
      {"a\nb", false, true, false},
      {"a\0b"s, false, false, false},
      {"caf\xE9 \x80\xFF\xA0", true, true, true},
      {"// not a comment /* nor this */", true, true, true},
      {"  blanks  around  ", true, true, true},
      {"^^Hat", true, true, true},
      {"^xHat a^", true, true, true},
      {TagHeavyName(), true, false, true},  // over the chat limit; an ordinary name
      {std::string(Q3NameLimit, 'n'), true, true, true},
      {std::string(Q3NameLimit + 1, 'n'), true, true, true},  // cut in play; the indicator says so
      {std::string(Q3LineLimit - 12, 'n'), true, false,
       true},  // its name line is as long as a command may be
      {std::string(Q3LineLimit - 12, 'n') + "unbindall", false, false, true},
      {std::string(SamChatLimit, 't'), true, true, true},
      {std::string(SamChatLimit + 1, 't'), true, false, true},
      {std::string(SamChatLimit, '"'), false, true, true},  // twice as long once escaped
      {std::string(SamChatLimit - 1, 'x') + "\\", false, true, true},
  };
  return entries;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) {
      static const char digits[] = "0123456789ABCDEF";
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.size() > 60 ? out.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)" : out;
}

class EngineRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys.CreateKeyList();
    keys.CreateTalkList();
  }
  // Runs `write`; on a refusal checks the message and that the file is
  // unchanged, and returns false.
  template <class Write>
  bool WrittenOrRefused(const std::string& target, Write write) {
    const std::string before = FileBytes(target);
    try {
      write();
      return true;
    } catch (const IoError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Cannot write \"" + target + "\""));
      EXPECT_EQ(FileBytes(target), before);
      EXPECT_EQ(dir.Names().size(), 1u);  // nothing beside it either
      return false;
    }
  }

  ScratchDir dir;
  UnitKeys keys;
  UnitFiles files{keys};
};

TEST_F(EngineRulesTest, QuakeConfigNamesReachTheGameAsTypedOrAreRefused) {
  const std::string path = dir.Path("q3config.cfg");
  const std::string game = testing::Fixture("quake3/q3config.cfg");
  std::string crLf;  // the same file as an editor with CR LF line ends would leave it
  for (char c : game) crLf += c == '\n' ? "\r\n" : std::string(1, c);
  for (const std::string& original : {game, crLf, "seta sensitivity 5"s}) {
    for (const Entry& entry : TrickyTexts()) {
      SCOPED_TRACE(Printable(entry.text) + (original == crLf ? " (CR LF)" : ""));
      PutFile(path, original);
      std::string read;
      ASSERT_TRUE(files.ReadConfigFile(path, read));
      const bool written = WrittenOrRefused(path, [&] { files.WriteConfigFile(path, entry.text); });
      EXPECT_EQ(written, entry.q3Accepted);
      if (!written || entry.text.empty()) continue;  // an empty name leaves the game's default
      EXPECT_EQ(Q3NameAfterStart(FileBytes(path)), entry.text);
      ASSERT_TRUE(files.ReadConfigFile(path, read));
      EXPECT_EQ(read, entry.text);  // the edit box shows what the game has
    }
  }
}

TEST_F(EngineRulesTest, QuakeConfigNearTheCommandBufferLimit) {
  const std::string path = dir.Path("q3config.cfg");
  const std::string original = testing::Fixture("quake3/q3config_16k.cfg");
  ASSERT_EQ(Q3NameAfterStart(original), "UnnamedPlayer");  // it still runs
  const std::size_t room = Q3ConfigLimit - original.size();
  const std::string fits = "UnnamedPlayer" + std::string(room, '!');
  const std::string over = fits + "!";
  std::string read;
  PutFile(path, original);
  ASSERT_TRUE(files.ReadConfigFile(path, read));
  EXPECT_FALSE(WrittenOrRefused(path, [&] { files.WriteConfigFile(path, over); }));
  try {
    files.CheckConfigFileWrite(path, over);
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr(std::to_string(Q3ConfigLimit + 1) + " bytes"));
  }
  ASSERT_TRUE(WrittenOrRefused(path, [&] { files.WriteConfigFile(path, fits); }));
  EXPECT_EQ(FileBytes(path).size(), Q3ConfigLimit);
  EXPECT_EQ(Q3NameAfterStart(FileBytes(path)), fits);

  // A file over the limit already is no file those engines run: it is
  // written as before.
  PutFile(path, original + std::string(Q3ConfigLimit, '\n'));
  ASSERT_TRUE(files.ReadConfigFile(path, read));
  EXPECT_TRUE(WrittenOrRefused(path, [&] { files.WriteConfigFile(path, over); }));
}

TEST_F(EngineRulesTest, QuakeConfigRoundTripsByteForByteWhenTheNameStays) {
  const std::string path = dir.Path("q3config.cfg");
  for (const char* fixture : {"quake3/q3config.cfg", "quake3/wolfconfig_mp.cfg", "quake3/q3config_16k.cfg"}) {
    SCOPED_TRACE(fixture);
    const std::string original = testing::Fixture(fixture);
    PutFile(path, original);
    std::string name;
    ASSERT_TRUE(files.ReadConfigFile(path, name));
    files.WriteConfigFile(path, name);
    EXPECT_EQ(FileBytes(path), original);
  }
}

TEST_F(EngineRulesTest, TalkTextsAreSaidAsTypedOrAreRefused) {
  const std::string path = dir.Path("Controls0.ctl");
  const std::string original = testing::Fixture("serious-sam/Controls0.ctl");
  for (const Entry& entry : TrickyTexts()) {
    SCOPED_TRACE(Printable(entry.text));
    PutFile(path, original);
    ASSERT_TRUE(files.ReadControlsFile(path));
    keys.AddTalk("QELT Talk x", "T", entry.text);
    const bool written = WrittenOrRefused(path, [&] { files.WriteControlsFile(path); });
    EXPECT_EQ(written, entry.samAccepted);
    if (!written) continue;
    EXPECT_EQ(SamTalkSays(FileBytes(path), "QELT Talk x"), entry.text);
    ASSERT_TRUE(files.ReadControlsFile(path));
    ASSERT_EQ(keys.Talks().Count(), 1u);
    EXPECT_EQ(keys.Talks().Talk(0).Text, entry.text);  // the edit box shows what the game says
  }
}

TEST_F(EngineRulesTest, ProfileNamesReachTheGameAsTypedOrAreRefused) {
  const std::string path = dir.Path("Player0.plr");
  const std::string original =
      "PLC4" + testing::Le32(3) + "Sam" + testing::Le32(4) + "Team" + std::string(48, 'g');
  ASSERT_EQ(SamProfileName(original), "Sam");
  for (const Entry& entry : TrickyTexts()) {
    SCOPED_TRACE(Printable(entry.text));
    PutFile(path, original);
    std::string read;
    ASSERT_TRUE(files.ReadPlayerFile(path, read));
    const bool written = WrittenOrRefused(path, [&] { files.WritePlayerFile(path, entry.text); });
    EXPECT_EQ(written, entry.samNameAccepted);
    if (!written) continue;
    EXPECT_EQ(SamProfileName(FileBytes(path)), entry.text);
    ASSERT_TRUE(files.ReadPlayerFile(path, read));  // what the program wrote opens again
    EXPECT_EQ(read, entry.text);
  }
}

// What the Serious Engine's undecorating leaves of a name, which its name
// box counts: the name as a C string; after "^", c hides up to six more
// characters, a and f up to two, b i r o C A F B I nothing more, "^^" leaves
// one "^", and any other "^" stays with what follows read on its own.
std::string SamUndecorated(const std::string& text) {
  const std::string in = text.substr(0, text.find('\0'));
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    const char next = i + 1 < in.size() ? in[i + 1] : '\0';
    const std::size_t arguments = next == 'c' ? 6 : next == 'a' || next == 'f' ? 2 : 0;
    if (in[i] != '^') {
      out += in[i++];
    } else if (arguments > 0) {
      i = std::min(in.size(), i + 2 + arguments);
    } else if (next != '\0' && std::string_view("biroCAFBI").find(next) != std::string_view::npos) {
      i += 2;
    } else if (next == '^') {
      out += '^';
      i += 2;
    } else {
      out += in[i++];
    }
  }
  return out;
}

TEST_F(EngineRulesTest, TheLengthShownIsTheOneTheGamesNameBoxCounts) {
  for (const Entry& entry : TrickyTexts()) {
    SCOPED_TRACE(Printable(entry.text));
    EXPECT_EQ(SamBoxLength(entry.text), SamUndecorated(entry.text).size());
  }
  // The undecorating takes two characters after "^f" (the drawing takes
  // one), so the box does not count a letter right after a flash tag.
  EXPECT_EQ(SamBoxLength(TagHeavyName()), 0u);
  EXPECT_EQ(SamBoxLength("^f5Ab^^"), 2u);
}

TEST_F(EngineRulesTest, TalkLinesOverTheEnginesLineBufferAreRefused) {
  // A talk action's name comes from its text; a name that long would cut its line.
  const std::string path = dir.Path("Controls0.ctl");
  PutFile(path, testing::Fixture("serious-sam/Controls0.ctl"));
  ASSERT_TRUE(files.ReadControlsFile(path));
  const std::string head = " Name: ";
  keys.AddTalk("QELT Talk " + std::string(SamLineLimit - head.size() - 10, 'n'), "T", "hi");
  EXPECT_TRUE(WrittenOrRefused(path, [&] { files.WriteControlsFile(path); }));
  EXPECT_EQ(SamTalkSays(FileBytes(path), keys.Talks().Name(0)), "hi");

  ASSERT_TRUE(files.ReadControlsFile(path));
  keys.UpdateTalk(0, keys.Talks().Name(0) + "n", NotChangeMarker, NotChangeMarker);
  EXPECT_FALSE(WrittenOrRefused(path, [&] { files.WriteControlsFile(path); }));
}

TEST_F(EngineRulesTest, SaidTextReadsTheShellStringOrFallsBackToTheWrapper) {
  struct Case {
    std::string pressed, said;
  };
  const std::vector<Case> cases = {
      {"say(\"a\\\\b \\\"q\\\" \\n\\r\\x\");", "a\\b \"q\" \n\rx"},
      {"SAY(\"  blanks  \");", "  blanks  "},
      {"say(\"\");", ""},
      // Not one well-formed string: the text between the wrappers, trimmed.
      {"say(\"a\"b\");", "a\"b"},
      {"say(\"end\\\");", "end\\"},
      {"Say(\"x\"); Other();", "x Other();"},
      {"no wrapper at all", "no wrapper at all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pressed);
    EXPECT_EQ(SaidText(c.pressed), c.said);
  }
  EXPECT_EQ(EscapeSaidText("a\\b\"c\xFF"), "a\\\\b\\\"c\xFF");
}

}  // namespace
}  // namespace vexlor
