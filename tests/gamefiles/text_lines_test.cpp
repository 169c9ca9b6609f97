/*
 * Checks the line handling under the game-file readers: cutting text into lines, taking a label
 * off a line, and storing the lines that are kept. The reader and the label function are checked
 * on literal text alone. The last test joins reader and list: views the reader hands out over a
 * file's bytes go back to the list that has taken over those bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamefiles/text_lines.h"
#include "gamefiles/unit_files.h"

namespace vexlor {
namespace {

using namespace std::string_literals;

// Asks HasText before each Next, so empty text yields no line and a final LF adds no empty one.
// Each line is copied into a string of its own.
std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  for (LineReader reader(text); reader.HasText();) lines.emplace_back(reader.Next());
  return lines;
}

TEST(LineReader, SplitsAtLfAndDropsOnlyTheCrDirectlyBeforeIt) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(Split(""), Lines{});
  EXPECT_EQ(Split("\n"), Lines{""});
  EXPECT_EQ(Split("a"), Lines{"a"});
  EXPECT_EQ(Split("a\n"), Lines{"a"});
  EXPECT_EQ(Split("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
  // Of the two CRs before the LF one stays, and the CR at the end stays because no LF follows it.
  EXPECT_EQ(Split("a\rb\r\r\n\r"), (Lines{"a\rb\r", "\r"}));
  EXPECT_EQ(Split("\x1A\n\0\n"s), (Lines{"\x1A", "\0"s}));

  LineReader reader("x");
  EXPECT_EQ(reader.Next(), "x");
  EXPECT_FALSE(reader.HasText());
  EXPECT_EQ(reader.Next(), "");  // reading on at the end gives empty lines
}

TEST(StripLabel, RemovesTheFirstFoldedOccurrenceThenTrims) {
  struct Case {
    std::string label, text, result;
  };
  // A label cut from the middle leaves the spaces on both sides of it, hence two in "x  y". NUL is
  // not trimmed, so in the last case it also shields the spaces inside it.
  const std::vector<Case> cases = {
      {"Name:", " Name: TTRS Fire", "TTRS Fire"},
      {"Name:", "x NAME: y", "x  y"},             // anywhere, any case
      {"Name:", "Name: a Name: b", "a Name: b"},  // the first only
      {"Key1:", "\t\r\n F1 \t\r\n", "F1"},        // no label: the whole trimmed text
      {"Key1:", " Key1:", ""},
      {"Pressed:", "  Pressed:   ", ""},
      {"say(\"", "SAY(\"  hi  \");", "hi  \");"},
      {"\");", "hi  \");", "hi"},
      {"\");", "a\");b\");", "ab\");"},
      {"name", "NAMENAME", "NAME"},
      {"Name:", "Nam", "Nam"},  // label longer than the text
      {"", " x ", "x"},
      {"\xC4:", "\xE4: \xC4: v", "\xE4:  v"},  // only A-Z fold
      {"Name:", "\0 Name: \0"s, "\0  \0"s},
  };
  for (const Case& c : cases) EXPECT_EQ(StripLabel(c.label, c.text), c.result) << c.label << " / " << c.text;
}

TEST(TextLines, KeepsEveryLineExactly) {
  TextLines lines{"a", "", "\0\r"s};
  lines.push_back(std::string(70000, 'x'));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "\0\r"s);
  EXPECT_EQ(lines.at(3).size(), 70000u);
  EXPECT_THROW(lines.at(4), ListIndexError);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()).size(), 4u);
  // The right side lacks only the fourth, long line.
  EXPECT_NE(lines, (TextLines{"a", "", "\0\r"s}));
  lines.clear();
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(lines, TextLines{});
}

TEST(TextLines, KeepsLinesInPlaceInAnAdoptedBuffer) {
  const std::string text = "keep\ndrop\r\nalso\n";
  FileBytes bytes(text.size());
  text.copy(bytes.Data(), text.size());
  bytes.SetSize(text.size());
  // Taken before the move and read after it, so adopting must leave the bytes at the same address.
  const std::string_view view = bytes.View();

  TextLines lines{"old"};
  lines.AdoptFileBytes(std::move(bytes));
  EXPECT_TRUE(lines.empty());
  LineReader reader(view);
  lines.KeepInPlace(reader.Next());
  // "drop" is read but not kept, which leaves a gap between the two kept lines.
  reader.Next();
  lines.KeepInPlace(reader.Next());
  EXPECT_EQ(lines, (TextLines{"keep", "also"}));
  EXPECT_THROW(lines.KeepInPlace(view.substr(0, 1)), std::logic_error);  // behind the kept lines
  EXPECT_THROW(lines.KeepInPlace("elsewhere"), std::logic_error);

  const TextLines copy = lines;
  lines.push_back("more");  // grows out of the adopted buffer
  EXPECT_EQ(copy, (TextLines{"keep", "also"}));
  EXPECT_EQ(lines, (TextLines{"keep", "also", "more"}));
}

}  // namespace
}  // namespace vexlor
