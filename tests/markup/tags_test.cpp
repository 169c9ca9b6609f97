#include "markup/tags.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(StripTags, HidesSamTags) {
  struct Case {
    const char* text;
    const char* plain;
  } cases[] = {
      {"^cff0000Red^CBlue", "RedBlue"},
      {"^f5Fast^F slow", "Fast slow"},
      {"^aFFSee^A", "See"},
      {"^^x", "x"},
      {"a^", "a"},
      {"^c12", ""},
      {"^1Red^7White", "RedWhite"},
      {"^cool guy", "y"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTags(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace vexlor
