/*
 * Checks the conversion between ANSI bytes and UTF-16 text in both directions, for whole strings
 * and for single characters, and the Windows-1252 table that serves as the system table outside
 * Windows.
 */
#include "platform/ansi_codec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ansi_code_page.h"

namespace vexlor {
namespace {

TEST(AnsiCodec, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string text = AnsiToUnicode(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(UnicodeToAnsi(text), all);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(AnsiCharToUnicode(static_cast<unsigned char>(b)), text[static_cast<std::size_t>(b)]);
    EXPECT_EQ(UnicodeCharToAnsi(text[static_cast<std::size_t>(b)]), b);
  }
}

TEST(AnsiCodec, Windows1252KeepsItsUndefinedBytesAsControls) {
  const AnsiTable& table = Windows1252Table();
  EXPECT_EQ(table[0x80], u'\u20AC');  // euro sign
  EXPECT_EQ(table[0x9F], u'\u0178');
  EXPECT_EQ(table[0xE9], u'\u00E9');
  for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(table[undefined], undefined);
  // Sorting a copy puts equal entries side by side, so finding no adjacent pair proves that no two
  // bytes share a character. A shared character could not be turned back into both bytes.
  AnsiTable sorted = table;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
#ifndef _WIN32
  EXPECT_EQ(SystemAnsiTable(), table);
#endif
}

TEST(AnsiCodec, UnmappableCharactersBecomeQuestionMarks) {
  EXPECT_EQ(UnicodeToAnsi(u"a\uFFFDb"), "a?b");
  // The single-character form reports failure as -1, outside the byte range 0 to 255; the string
  // form puts in a question mark.
  EXPECT_EQ(UnicodeCharToAnsi(u'\uFFFD'), -1);
}

}  // namespace
}  // namespace vexlor
