/*
 * Checks the key-values parser by turning parsed text back into one comparable line, by walking
 * the tree and by looking keys up. The tables give exact results for damaged input as well as
 * whole files, so they fix how the parser recovers: text that breaks off still yields the entries
 * read so far.
 */
#include "discovery/key_values.h"

#include <gtest/gtest.h>

#include <string>

namespace vexlor {
namespace {

// The entries as one line: key=value, key{...}.
std::string Show(const KeyValue& block) {
  std::string out;
  for (const KeyValue& child : block.children) {
    if (!out.empty()) out += ' ';
    // The block's own key is not printed, only its children's, so the root adds nothing: "a" { "b"
    // "1" gives a{b=1}. Nothing is quoted, so a missing value and an empty one both show as "b=".
    out += child.block ? child.key + "{" + Show(child) + "}" : child.key + "=" + child.value;
  }
  return out;
}

TEST(KeyValues, ReadsSteamFilesAndToleratesDamage) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  // The binary row passes explicit lengths because a plain literal would end at its first NUL
  // byte.
  const Case cases[] = {
      {"library list, new form",
       "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/sam/.local/share/"
       "Steam\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2200\"\t"
       "\"1\"\n\t\t}\n\t}\n}\n",
       "libraryfolders{0{path=/home/sam/.local/share/Steam apps{2200=1}}}"},
      {"library list, old form with escaped backslashes",
       "\"LibraryFolders\"\r\n{\r\n\t\"TimeNextStatsReport\"\t\"1\"\r\n\t\"1\"\t\t\"D:"
       "\\\\Games\\\\Steam\"\r\n}\r\n",
       "LibraryFolders{TimeNextStatsReport=1 1=D:\\Games\\Steam}"},
      {"bare words, comments and conditions",
       "AppState // the app\n{ appid 2200 [$WIN32] name \"Quake III Arena\" }",
       "AppState{appid=2200 name=Quake III Arena}"},
      {"escapes", "\"k\" \"a\\\"b\\nc\\td\"", "k=a\"b\nc\td"},
      {"empty text", "", ""},
      {"unclosed quote ends at the end", "\"k\" \"open", "k=open"},
      {"unclosed block ends at the end", "\"a\" { \"b\" \"1\"", "a{b=1}"},
      {"stray closing brace at the top", "} \"a\" \"1\" }", "a=1"},
      {"key without value", "\"a\" \"1\" \"b\"", "a=1 b="},
      {"key closed by the block's end", "\"a\" { \"b\" }", "a{b=}"},
      {"block without key", "{ \"a\" \"1\" }", "{a=1}"},
      {"binary bytes", std::string("\0\xFF{\x01\"\0", 6), std::string("\0\xFF{\x01=\0}", 7)},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(ParseKeyValues(c.text)), c.shown) << c.name;
}

TEST(KeyValues, SkipsBlocksNestedTooDeepAndKeepsWhatFollows) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "\"k\" { ";
  text += "\"deep\" \"1\" ";
  // Every skipped block is closed too, so "after" lands beside the first "k" only if the parser
  // still pairs the braces it skips.
  for (int i = 0; i < 100000; ++i) text += "} ";
  text += "\"after\" \"2\"";
  const KeyValue root = ParseKeyValues(text);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.Text("after"), "2");
  int depth = 0;
  // Counts steps down from the first "k", not entries: a limit of 3 would keep k{k{k{}}}, which is
  // 2 steps, hence the minus one.
  for (const KeyValue* b = &root.children[0]; !b->children.empty(); b = &b->children[0]) ++depth;
  EXPECT_EQ(depth, kMaxKeyValueDepth - 1);
}

TEST(KeyValues, FindsKeysInAnyLetterCase) {
  const KeyValue root =
      ParseKeyValues("\"AppState\" { \"AppID\" \"9010\" \"installdir\" \"RTCW\" \"sub\" {} }");
  const KeyValue* state = root.Find("appstate");
  // Stops the test here on a null result, since the next lines dereference it.
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->Text("appid"), "9010");
  EXPECT_EQ(state->Text("INSTALLDIR"), "RTCW");
  EXPECT_EQ(state->Text("sub"), "");  // a block has no text
  EXPECT_EQ(state->Find("missing"), nullptr);
}

}  // namespace
}  // namespace vexlor
