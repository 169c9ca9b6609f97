#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gamefiles/text_file_helpers.h"
#include "gamefiles/unit_files.h"
#include "platform/io.h"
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

struct TalkView {
  std::string name, key, text;
  bool operator==(const TalkView&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const TalkView& t) {
    return os << "{" << t.name << "|" << t.key << "|" << t.text << "}";
  }
};

class ControlsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys.CreateKeyList();
    keys.CreateTalkList();
  }

  // Reads `bytes` as a controls file.
  void ReadBytes(const std::string& bytes) {
    PutFile(path, bytes);
    ASSERT_TRUE(files.ReadControlsFile(path));
  }
  std::vector<TalkView> Talks() const {
    std::vector<TalkView> talks;
    const TalkList& list = keys.Talks();
    for (std::size_t i = 0; i < list.Count(); ++i)
      talks.push_back({list.Name(i), list.Talk(i).Key, list.Talk(i).Text});
    return talks;
  }
  std::vector<std::string> Lines() const { return {files.OtherLines.begin(), files.OtherLines.end()}; }
  bool KeyFree(const std::string& key) {
    const KeyList& list = keys.Keys();
    return std::find(list.begin(), list.end(), key) != list.end();
  }

  ScratchDir dir;
  std::string path = dir.Path("Controls0.ctl");
  UnitKeys keys;
  UnitFiles files{keys};
};

TEST_F(ControlsFileTest, RealFileReadsAndWritesBackByteForByte) {
  const std::string original = testing::Fixture("serious-sam/Controls0.ctl");
  ReadBytes(original);
  EXPECT_TRUE(Talks().empty());  // "TTRS Talk" ends with the word: not a talk action
  ASSERT_EQ(files.OtherControls.size(), 37u);
  EXPECT_EQ(files.OtherControls[0], (TControl{"TTRS Move Forward", "W", "Arrow Up", "ctl_bMoveForward = 1;",
                                              "ctl_bMoveForward = 0;"}));
  ASSERT_EQ(files.OtherLines.size(), 12u);
  EXPECT_EQ(files.OtherLines[0], "Axis \"move u/d\" \"None\" 50 0 NotInverted Absolute NotSmooth");
  EXPECT_EQ(files.OtherLines[11], "GlobalSensitivity 50");
  EXPECT_FALSE(KeyFree("W"));
  EXPECT_FALSE(KeyFree("Arrow Up"));
  EXPECT_TRUE(KeyFree("None"));
  EXPECT_TRUE(KeyFree("F12"));

  // The game writes exactly the block format of the writer, line ends included.
  files.WriteControlsFile(path);
  EXPECT_EQ(FileBytes(path), original);
}

TEST_F(ControlsFileTest, ShippedPresetGivesTheSameViewsAfterAWrite) {
  ReadBytes(testing::Fixture("serious-sam/00-Default.ctl"));
  const auto controls = files.OtherControls;
  const auto lines = files.OtherLines;
  const auto keyList = keys.Keys();
  EXPECT_EQ(controls.size(), 37u);
  EXPECT_EQ(controls[0].Pressed, "ctl_bMoveForward = 1;");  // uneven spacing trimmed
  EXPECT_EQ(lines.size(), 37u + 12u);                       // the blank lines between blocks

  files.WriteControlsFile(path);
  ASSERT_TRUE(files.ReadControlsFile(path));
  EXPECT_EQ(files.OtherControls, controls);
  EXPECT_EQ(files.OtherLines, lines);
  EXPECT_EQ(keys.Keys(), keyList);
  EXPECT_TRUE(Talks().empty());
}

// Every block takes the line ends of the first block read; every other line
// keeps its own, and the last one stays without one.
TEST_F(ControlsFileTest, WriterPutsTalksFirstThenBlocksThenLinesWithTheirLineEnds) {
  ReadBytes(
      "first line\n"
      "Button\n Name: Fire\n Key1: Left Control\n Key2: \n Pressed: fire=1;\n Released: fire=0;\n"
      "between\r\n"
      "BUTTON\n Name: QELT Talk hi\n Key1: T\n Key2: Y\n Pressed: say(\"hi\");\n Released: x\n"
      "last");
  EXPECT_THAT(Talks(), ElementsAre(TalkView{"QELT Talk hi", "T", "hi"}));
  keys.AddTalk("New", "None", "");
  files.WriteControlsFile(path);
  EXPECT_EQ(FileBytes(path),
            "Button\n Name: QELT Talk hi\n Key1: T\n Key2: None\n Pressed:  say(\"hi\");\n Released: ;\n"
            "Button\n Name: QELT Talk New\n Key1: None\n Key2: None\n Pressed:  say(\"\");\n Released: ;\n"
            "Button\n Name: Fire\n Key1: Left Control\n Key2: \n Pressed:  fire=1;\n Released: fire=0;\n"
            "first line\nbetween\r\nlast");
}

TEST_F(ControlsFileTest, BlockLinesAreClassifiedByTheirLabels) {
  ReadBytes(
      "buttonANYTHING\n"  // any letter case, anything after
      " Name: Crouch\n"
      "x Key1: C\n"  // label not at the start
      "Q\n"          // no label: the whole trimmed line
      "\t Pressed:   a \t\n"
      " Released:\n"
      " Button\n"  // a blank first: an ordinary line
      "Button\n"
      " Name: Jump\n"
      "Button\n"  // a value line, not a new block
      " Key2: Space\n"
      "Pressed: PRESSED: twice\n"
      " Released: j=0;\n");
  EXPECT_EQ(files.OtherControls,
            (std::vector<TControl>{{"Crouch", "x  C", "Q", "a", ""},
                                   {"Jump", "Button", "Space", "PRESSED: twice", "j=0;"}}));
  EXPECT_THAT(Lines(), ElementsAre(" Button"));
  EXPECT_FALSE(KeyFree("Q"));
  EXPECT_FALSE(KeyFree("Space"));
  EXPECT_TRUE(KeyFree("C"));  // "x  C" is no key name
}

TEST_F(ControlsFileTest, TalkActionsAreRecognisedByTheirName) {
  ReadBytes(
      "Button\n Name: QELT tALK  hello \n Key1: t\n Key2: F1\n Pressed:  SAY(\"  hello there  \"); \n "
      "Released: ;\n"
      "Button\n Name: my talk action\n Key1: G\n Key2: H\n Pressed: no wrapper at all\n Released: ;\n"
      "Button\n Name: QELT Talk \n Key1: K\n Key2: None\n Pressed: say(\"\");\n Released: ;\n"
      "Button\n Name: New\n Key1: None\n Key2: L\n Pressed: say(\"\");\n Released: ;\n"
      "Button\n Name: TTRS Talk\n Key1: M\n Key2: None\n Pressed: con_bTalk=1;\n Released: ;\n");
  // The blanks inside the quotes are said, so they are part of the text.
  EXPECT_THAT(Talks(), ElementsAre(TalkView{"QELT tALK  hello", "t", "  hello there  "},
                                   TalkView{"my talk action", "G", "no wrapper at all"},
                                   TalkView{"QELT Talk", "K", ""}));
  // Keys of talk actions stay free; those of every other block are taken.
  EXPECT_TRUE(KeyFree("T"));
  EXPECT_TRUE(KeyFree("G"));
  EXPECT_TRUE(KeyFree("H"));
  EXPECT_TRUE(KeyFree("F1"));
  EXPECT_TRUE(KeyFree("K"));
  for (const char* taken : {"L", "M"}) EXPECT_FALSE(KeyFree(taken)) << taken;
  EXPECT_TRUE(KeyFree("None"));
  EXPECT_EQ(keys.Keys().size(), 94u);
}

// An action added and never typed into, or one whose text is empty or only
// tags, stays a talk action: its key stays free and it can still be edited.
TEST_F(ControlsFileTest, ATalkActionWithNothingToSayReadsBackAsATalkAction) {
  ReadBytes("");
  keys.AddTalk("QELT Talk ", "P", "");  // its text was emptied in the editor
  keys.AddTalk("New", "O", "");         // added, a key chosen, nothing typed
  keys.AddTalk("QELT Talk ", "Q", "^cff0000^b");
  keys.AddTalk(TalkActionName("a\nb"), "R", "a\nb");
  files.WriteControlsFile(path);
  ASSERT_TRUE(files.ReadControlsFile(path));
  EXPECT_THAT(Talks(),
              ElementsAre(TalkView{"QELT Talk", "P", ""}, TalkView{"QELT Talk New", "O", ""},
                          TalkView{"QELT Talk", "Q", "^cff0000^b"}, TalkView{"QELT Talk a b", "R", "a\nb"}));
  EXPECT_TRUE(files.OtherControls.empty());
  for (const char* key : {"O", "P", "Q", "R"}) EXPECT_TRUE(KeyFree(key)) << key;
}

TEST_F(ControlsFileTest, FileEndingInsideABlockCompletesItWithEmptyValues) {
  ReadBytes("Other\r\nButton\n Name: Half\n Key1: U");
  EXPECT_EQ(files.OtherControls, (std::vector<TControl>{{"Half", "U", "", "", ""}}));
  EXPECT_THAT(Lines(), ElementsAre("Other"));
  files.WriteControlsFile(path);
  EXPECT_EQ(FileBytes(path),
            "Button\n Name: Half\n Key1: U\n Key2: \r\n Pressed:  \r\n Released: \r\nOther\r\n");

  ReadBytes("button");
  EXPECT_EQ(files.OtherControls, (std::vector<TControl>{{"", "", "", "", ""}}));
}

TEST_F(ControlsFileTest, EmptyFileAndEmptyPathLeaveEmptyViewsAndAllKeys) {
  ReadBytes("Button\n Name: a talk b\n Key1: A\n Key2: B\n Pressed: \n Released: \nline\n");
  ReadBytes("");
  EXPECT_TRUE(Talks().empty());
  EXPECT_TRUE(files.OtherControls.empty());
  EXPECT_TRUE(files.OtherLines.empty());
  EXPECT_EQ(keys.Keys().size(), 96u);

  ReadBytes("Button\n Name: x\n Key1: A\n Key2: B\n Pressed: \n Released: \nline\n");
  keys.AddTalk("a talk b", "T", "b");
  EXPECT_FALSE(files.ReadControlsFile(""));
  EXPECT_TRUE(Talks().empty());
  EXPECT_TRUE(files.OtherControls.empty());
  EXPECT_TRUE(files.OtherLines.empty());
  EXPECT_EQ(keys.Keys().size(), 96u);
}

TEST_F(ControlsFileTest, MissingFileRaisesAnIoErrorAfterClearingTheViews) {
  ReadBytes("Button\n Name: x\n Key1: A\n Key2: B\n Pressed: \n Released: \nline\n");
  const std::string missing = dir.Path("missing.ctl");
  try {
    files.ReadControlsFile(missing);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("\"" + missing + "\""));
#ifndef _WIN32  // the system's reason is worded differently on Windows
    EXPECT_THAT(e.what(), HasSubstr("No such file"));
#endif
  }
  EXPECT_TRUE(files.OtherControls.empty());
  EXPECT_TRUE(files.OtherLines.empty());
  EXPECT_EQ(keys.Keys().size(), 96u);
}

TEST_F(ControlsFileTest, EveryByteOfOtherLinesSurvives) {
  std::string all;
  for (int c = 0; c < 256; ++c)
    if (c != '\n') all += static_cast<char>(c);
  ReadBytes(all + "\n\x1A\r\n\r\r\n\0\n"s);
  EXPECT_THAT(Lines(), ElementsAre(all, "\x1A", "\r", "\0"s));
  files.WriteControlsFile(path);
  EXPECT_EQ(FileBytes(path), all + "\n\x1A\r\n\r\r\n\0\n"s);
}

TEST_F(ControlsFileTest, HugeAndBinaryInputsReadOrFailCleanly) {
  const std::string longLine(3 * 1024 * 1024, 'x');
  ReadBytes("Button\n Name: " + longLine + "\n\n\n\n\n" + longLine);
  ASSERT_EQ(files.OtherControls.size(), 1u);
  EXPECT_EQ(files.OtherControls[0].Name.size(), longLine.size());
  EXPECT_EQ(files.OtherLines.at(0).size(), longLine.size());

  ReadBytes(std::string(1 << 20, '\0'));
  EXPECT_EQ(files.OtherLines.size(), 1u);

  {  // a sparse file over the size limit is refused before it is read
    std::ofstream big(path, std::ios::binary | std::ios::trunc);
    big.seekp(100 * 1024 * 1024);
    big.put('\n');
  }
  try {
    files.ReadControlsFile(path);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_THAT(e.what(), HasSubstr("too large"));
  }
  EXPECT_TRUE(files.OtherLines.empty());
}

}  // namespace
}  // namespace vexlor
