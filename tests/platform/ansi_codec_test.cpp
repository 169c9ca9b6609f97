#include "platform/ansi_codec.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(AnsiCodec, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string text = AnsiToUnicode(all);
  ASSERT_EQ(text.size(), 256u);
  EXPECT_EQ(UnicodeToAnsi(text), all);
  EXPECT_EQ(text[0x80], u'\u20AC');  // euro sign
  EXPECT_EQ(text[0xE9], u'\u00E9');
}

TEST(AnsiCodec, UnmappableCharactersBecomeQuestionMarks) { EXPECT_EQ(UnicodeToAnsi(u"a\u0416b"), "a?b"); }

}  // namespace
}  // namespace vexlor
