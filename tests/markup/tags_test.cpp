#include "markup/tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vexlor {
namespace {

constexpr std::size_t kFar = std::numeric_limits<std::size_t>::max();

TEST(ArgumentReaders, HexColor) {
  struct Case {
    const char* text;
    std::size_t from;
    std::int32_t color;
  } cases[] = {
      {"ff0000", 1, static_cast<std::int32_t>(MakeColor(255, 0, 0))},
      {"0000ff", 1, static_cast<std::int32_t>(MakeColor(0, 0, 255))},
      {"ff8000", 1, static_cast<std::int32_t>(MakeColor(255, 128, 0))},
      {"^c00ff00", 3, static_cast<std::int32_t>(MakeColor(0, 255, 0))},  // ends at the end of the text
      {"FFffFF", 1, static_cast<std::int32_t>(MakeColor(255, 255, 255))},
      {"xx123456yy", 3, static_cast<std::int32_t>(MakeColor(0x12, 0x34, 0x56))},
      {"fffff", 1, -1},  // five digits
      {"^c00ff0", 3, -1},
      {"ff 000", 1, -1},
      {"+f0000", 1, -1},
      {"0xff00", 1, -1},
      {"ff000g", 1, -1},
      {"ff0000", 0, -1},
      {"ff0000", 2, -1},
      {"ff0000", 7, -1},
      {"ff0000", kFar, -1},
      {"", 1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHexColor(c.text, c.from), c.color) << c.text << " @" << c.from;
}

TEST(ArgumentReaders, HexByte) {
  struct Case {
    const char* text;
    std::size_t from;
    std::int32_t value;
  } cases[] = {
      {"ff", 1, 255}, {"0A", 1, 10}, {"0g", 1, -1}, {"^a7f", 3, 127}, {"^a7", 3, -1},
      {" f", 1, -1},  {"-1", 1, -1}, {"f", 1, -1},  {"ff", 0, -1},    {"ff", kFar, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHexByte(c.text, c.from), c.value) << c.text << " @" << c.from;
}

TEST(ArgumentReaders, Decimal) {
  struct Case {
    const char* text;
    std::size_t from;
    std::size_t count;
    std::int32_t value;
  } cases[] = {
      {"7", 1, 1, 7},
      {"^f9", 3, 1, 9},
      {" ", 1, 1, -1},
      {"-", 1, 1, -1},
      {"+", 1, 1, -1},
      {"x", 1, 1, -1},
      {"$", 1, 1, -1},
      {"^f", 3, 1, -1},  // nothing left
      {"", 1, 1, -1},
      {"7", 0, 1, -1},
      {"7", kFar, 1, -1},
      {"  42", 1, 4, 42},  // leading blanks
      {"+42", 1, 3, 42},
      {"-42", 1, 3, -42},
      {"42 ", 1, 3, -1},  // trailing blank
      {"4 2", 1, 3, -1},
      {"--4", 1, 3, -1},
      {"$1F", 1, 3, -1},
      {"2147483647", 1, 10, 2147483647},
      {"-2147483648", 1, 11, std::numeric_limits<std::int32_t>::min()},
      {"2147483648", 1, 10, -1},
      {"-2147483649", 1, 11, -1},
      {"99999999999999999999", 1, 20, -1},
      {"123", 1, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseDecimal(c.text, c.from, c.count), c.value) << c.text << " @" << c.from << " x" << c.count;
}

TEST(ArgumentReaders, PadZeros) {
  EXPECT_EQ(PadZeros("f", 2), "0f");
  EXPECT_EQ(PadZeros("", 6), "000000");
  EXPECT_EQ(PadZeros("abcdefg", 6), "abcdefg");  // never shortened
  EXPECT_EQ(PadZeros("ab", 2), "ab");
  EXPECT_EQ(PadZeros("ab", 0), "ab");
}

TEST(Q3Palette, TenFixedColoursWithEightAndNineRepeatingZeroAndOne) {
  const Color expected[10] = {
      MakeColor(0, 0, 0),   MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
      MakeColor(0, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 0, 255), MakeColor(255, 255, 255),
      MakeColor(0, 0, 0),   MakeColor(255, 0, 0),
  };
  for (std::size_t d = 0; d < 10; ++d) EXPECT_EQ(Q3Palette[d], expected[d]) << d;
  EXPECT_EQ(RedOf(Q3Palette[1]), 255u);  // red sits in the low byte
  EXPECT_EQ(Q3Palette[1], 0x0000FFu);
}

// A state with every field away from its reset value, so each tag's effect shows.
TagState Busy() {
  TagState s;
  s.color = MakeColor(1, 2, 3);
  s.opacity = 64;
  s.flashSpeed = 5;
  s.bold = true;
  s.italic = true;
  return s;
}

TEST(DecodeTag, EverySamTagHidesItsLengthAndChangesTheState) {
  struct Case {
    const char* text;
    std::size_t hidden;
    void (*expect)(TagState&);  // turns Busy() into the expected state
  } cases[] = {
      {"^cff8000x", 8, [](TagState& s) { s.color = MakeColor(255, 128, 0); }},
      {"^cFFffFF", 8, [](TagState& s) { s.color = MakeColor(255, 255, 255); }},
      {"^cxyz123Text", 8, [](TagState& s) { s.color = 0; }},  // invalid argument: black, still hidden
      {"^c12", 4, [](TagState& s) { s.color = 0; }},          // truncated: hides the rest
      {"^c", 2, [](TagState& s) { s.color = 0; }},
      {"^b", 2, [](TagState& s) { s.bold = true; }},
      {"^i", 2, [](TagState& s) { s.italic = true; }},
      {"^f9x", 3, [](TagState& s) { s.flashSpeed = 9; }},
      {"^f0", 3, [](TagState& s) { s.flashSpeed = 0; }},
      {"^fHello", 3, [](TagState& s) { s.flashSpeed = -1; }},  // not a digit: no flashing
      {"^f", 2, [](TagState& s) { s.flashSpeed = -1; }},
      {"^a00", 4, [](TagState& s) { s.opacity = 0; }},
      {"^a7Fx", 4, [](TagState& s) { s.opacity = 127; }},
      {"^azz", 4, [](TagState& s) { s.opacity = 255; }},
      {"^a1", 3, [](TagState& s) { s.opacity = 255; }},
      {"^r", 2, [](TagState& s) { s = TagState{}; }},
      {"^C", 2, [](TagState& s) { s.color = 0; }},
      {"^B", 2, [](TagState& s) { s.bold = false; }},
      {"^I", 2, [](TagState& s) { s.italic = false; }},
      {"^F", 2, [](TagState& s) { s.flashSpeed = -1; }},
      {"^A", 2, [](TagState& s) { s.opacity = 255; }},
      {"^R", 2, [](TagState&) {}},  // letters are case-sensitive
      {"^1", 2, [](TagState&) {}},  // Q3 codes mean nothing to Sam names
      {"^^", 2, [](TagState&) {}},
      {"^x", 2, [](TagState&) {}},
      {"^", 1, [](TagState&) {}},
  };
  for (const auto& c : cases) {
    TagState state = Busy();
    TagState expected = Busy();
    c.expect(expected);
    EXPECT_EQ(DecodeTag(c.text, 0, Dialect::Sam, state), c.hidden) << c.text;
    EXPECT_EQ(state, expected) << c.text;
  }
}

TEST(DecodeTag, ReadsTheTagAtTheGivenIndex) {
  TagState state;
  EXPECT_EQ(DecodeTag("ab^f4cd", 2, Dialect::Sam, state), 3u);
  EXPECT_EQ(state.flashSpeed, 4);
  EXPECT_EQ(DecodeTag("ab^c0000", 2, Dialect::Sam, state), 6u);  // hides the rest, never more
  EXPECT_EQ(DecodeTag("ab", 2, Dialect::Sam, state), 0u);
}

TEST(DecodeTag, Q3CodesSetOnlyTheColour) {
  for (int d = 0; d <= 9; ++d) {
    const std::string text{'^', static_cast<char>('0' + d), 'x'};
    TagState state;
    state.color = MakeColor(9, 9, 9);
    EXPECT_EQ(DecodeTag(text, 0, Dialect::Q3, state), 2u) << text;
    TagState expected;
    expected.color = Q3Palette[static_cast<std::size_t>(d)];
    EXPECT_EQ(state, expected) << text;
  }
  // Any other letter, Sam ones included, hides two characters and changes nothing.
  for (const char* text : {"^cff0000", "^b", "^f5", "^aff", "^r", "^^", "^x"}) {
    TagState state;
    state.color = MakeColor(9, 9, 9);
    const TagState before = state;
    EXPECT_EQ(DecodeTag(text, 0, Dialect::Q3, state), 2u) << text;
    EXPECT_EQ(state, before) << text;
  }
  TagState state;
  EXPECT_EQ(DecodeTag("a^", 1, Dialect::Q3, state), 1u);
}

TEST(StripTags, HidesSamTags) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"", ""},
      {"Plain name", "Plain name"},
      {"^cff0000Red^CBlue", "RedBlue"},
      {"^f5Fast^F slow", "Fast slow"},
      {"^aFFSee^A", "See"},
      {"^bBold^B^iIt^I^rEnd", "BoldItEnd"},
      {"^^x", "x"},
      {"a^", "a"},
      {"^", ""},
      {"^c12", ""},
      {"^a", ""},
      {"^1Red^7White", "RedWhite"},
      {"^cool guy", "y"},   // a, c and f take their Sam arguments in a Q3 name too
      {"^fHello", "ello"},  // arguments are skipped, not checked
      {"^cxyz123Text", "Text"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTags(c.text), c.plain) << c.text;
}

// Counted as Serious Sam's name box counts them (the engine's undecorating).
TEST(SamBoxLength, CountsWhatTheEnginesUndecoratingLeaves) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view text;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"Plain name", 10},
      {"^cff0000Red^rSam", 6},
      {"^^Hat", 4},  // one "^" stays
      {"^xHat", 5},  // an unknown code keeps its "^"
      {"Hat^", 4},   // so does a "^" at the end
      {"^", 1},
      {"^f5Fast", 3},  // "^f" hides two characters after it
      {"^aFFSee^A", 3},
      {"^c12", 0},  // a colour cut short hides the rest
      {"^oOver^bB^iI^CC^FF^BB^II", 10},
      {"^1Red", 5},     // no Serious Sam code: "^1" stays
      {"ab\0cd"sv, 2},  // the engine's strings end at a NUL byte
  };
  for (const auto& c : cases) EXPECT_EQ(SamBoxLength(c.text), c.length) << c.text;
}

TEST(StripTags, KeepsEveryOtherByteValue) {
  std::string text;
  for (int b = 0; b < 256; ++b)
    if (b != '^') text += static_cast<char>(b);
  EXPECT_EQ(StripTags(text), text);
  EXPECT_EQ(StripTags("^c" + text), text.substr(6));
}

TEST(Q3ServerName, PassesOnWhatTheServerKeeps) {
  using namespace std::string_view_literals;
  const struct {
    std::string_view name;
    const char* served;
  } cases[] = {
      {"^1 Bob", "^1 Bob"},       // a blank after a colour code is no leading blank
      {"a  ^1  b", "a  ^1 b"},    // colour codes do not end a row of blanks
      {"^^0x", "^^0x"},           // "^^" passes as a code, so "0" stays
      {"^\x80x", "^.x"},          // the byte arrives as ".", colour entry 6
      {"^ x", "x"},               // blank is entry 0: black
      {"a\\b", "UnnamedPlayer"},  // never sent
      {"a\"b", "UnnamedPlayer"},
      {"   ", "UnnamedPlayer"},
      {"", "UnnamedPlayer"},
      {"ab\0cd"sv, "ab"},
      {"0123456789012345678901234567890123^", "0123456789012345678901234567890123"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Q3ServerName(c.name), c.served) << testing::PrintToString(std::string(c.name));
}

}  // namespace
}  // namespace vexlor
