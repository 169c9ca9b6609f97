/*
 * Checks the list of key names and the list of talk actions, both in memory with no file involved.
 * The key tests call FillKeyList and RemoveKey on a plain KeyList and compare the whole list
 * afterwards. The talk tests change the list through UnitKeys and look at the result through
 * Talks(). That list has to be created first, and once it is freed Talks() throws. Talks are
 * addressed by position, so a deletion changes the index of the talks behind it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamefiles/unit_keys.h"

namespace vexlor {
namespace {

// The list starts with two entries of its own. Had they been kept, the size would be 98 and the
// front "stale".
TEST(KeyList, FillReplacesTheListWithAllNamesInTableOrder) {
  KeyList list{"stale", "T"};
  FillKeyList(list);
  ASSERT_EQ(list.size(), 96u);
  EXPECT_EQ(list.front(), "None");
  EXPECT_EQ(list.back(), "Num Enter");
  // The spots are mostly the ends of runs, which pins the names between them: "A" at 13 and "Z" at
  // 38 leave room for exactly 26 letters.
  const std::vector<std::pair<int, std::string>> spots = {
      {1, "F1"},     {12, "F12"},      {13, "A"},     {38, "Z"},      {39, "0"},         {48, "9"},
      {49, "-"},     {55, "\\"},       {58, "/"},     {59, "Insert"}, {64, "Page Down"}, {68, "Arrow Right"},
      {72, "Space"}, {78, "Left Alt"}, {79, "Num 0"}, {88, "Num 9"},  {89, "Num Lock"},  {94, "Num ."}};
  for (const auto& [index, name] : spots) EXPECT_EQ(list[index], name) << index;
}

TEST(KeyList, RemoveKeyFoldsOnlyLettersAndNeverRemovesNone) {
  struct Case {
    std::string key;
    std::string removed;  // empty: nothing is removed
  };
  // "PAGE DOWN" finds its name in spite of the case, while "Page  Down" with two blanks does not,
  // and "Right Alt" is not in the table.
  const std::vector<Case> cases = {
      {"none", ""},       {"NONE", ""},      {"None", ""}, {"t", "T"},         {"PAGE DOWN", "Page Down"},
      {"num +", "Num +"}, {"Right Alt", ""}, {"", ""},     {"Page  Down", ""}, {"\\", "\\"}};
  for (const Case& c : cases) {
    KeyList list;
    FillKeyList(list);
    RemoveKey(list, c.key);
    KeyList expected;
    FillKeyList(expected);
    // The expected list loses the exact table name, so comparing whole lists also shows that the
    // order and all other names are untouched.
    if (!c.removed.empty()) std::erase(expected, c.removed);
    EXPECT_EQ(list, expected) << "key \"" << c.key << "\"";
  }
}

TEST(KeyList, RemoveKeyTakesOnlyTheFirstMatch) {
  // "t" would match "T" too, so the list holds three candidates and one call takes the one at
  // index 1.
  KeyList list{"A", "T", "t", "T"};
  RemoveKey(list, "T");
  EXPECT_EQ(list, (KeyList{"A", "t", "T"}));
  RemoveKey(list, "Q");
  EXPECT_EQ(list, (KeyList{"A", "t", "T"}));
}

class TalkListTest : public ::testing::Test {
 protected:
  void SetUp() override { keys.CreateTalkList(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < keys.Talks().Count(); ++i) names.push_back(keys.Talks().Name(i));
    return names;
  }
  UnitKeys keys;
};

TEST_F(TalkListTest, AddAppendsInOrderAndReturnsTheIndex) {
  EXPECT_EQ(keys.AddTalk("New", "None", ""), 0);
  EXPECT_EQ(keys.AddTalk("QELT Talk hi", "T", "hi"), 1);
  EXPECT_EQ(keys.AddTalk("New", "None", ""), 2);  // equal names are allowed
  EXPECT_EQ(Names(), (std::vector<std::string>{"New", "QELT Talk hi", "New"}));
  EXPECT_EQ(keys.Talks().Talk(1).Key, "T");
  EXPECT_EQ(keys.Talks().Talk(1).Text, "hi");
}

TEST_F(TalkListTest, UpdateChangesOnlyTheFieldsNotGivenTheMarker) {
  keys.AddTalk("name", "K", "text");
  keys.UpdateTalk(0, NotChangeMarker, NotChangeMarker, NotChangeMarker);
  EXPECT_EQ(Names()[0], "name");
  EXPECT_EQ(keys.Talks().Talk(0).Key, "K");
  EXPECT_EQ(keys.Talks().Talk(0).Text, "text");

  keys.UpdateTalk(0, NotChangeMarker, "", NotChangeMarker);  // empty is a value like any other
  EXPECT_EQ(keys.Talks().Talk(0).Key, "");
  keys.UpdateTalk(0, "QELT Talk x", NotChangeMarker, "x");
  EXPECT_EQ(Names()[0], "QELT Talk x");
  EXPECT_EQ(keys.Talks().Talk(0).Text, "x");
  // Another letter case or a trailing blank makes the marker an ordinary value, which is stored.
  keys.UpdateTalk(0, "@@notchange@@", "@@NotChange@@ ", NotChangeMarker);  // exact match only
  EXPECT_EQ(Names()[0], "@@notchange@@");
  EXPECT_EQ(keys.Talks().Talk(0).Key, "@@NotChange@@ ");
}

TEST_F(TalkListTest, DeleteMovesLaterEntriesUpAndEmptiesTheLastOne) {
  keys.AddTalk("a", "A", "");
  keys.AddTalk("b", "B", "");
  keys.AddTalk("c", "C", "");
  keys.DeleteTalk(1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
  // The key moved up together with its name: "c" was at index 2 and is now at 1.
  EXPECT_EQ(keys.Talks().Talk(1).Key, "C");
  keys.DeleteTalk(0);
  // The same index again, because the first deletion moved "c" to 0.
  keys.DeleteTalk(0);
  EXPECT_EQ(keys.Talks().Count(), 0u);
}

TEST_F(TalkListTest, IndexOutsideTheListRaisesAListIndexError) {
  EXPECT_THROW(keys.DeleteTalk(0), ListIndexError);
  keys.AddTalk("a", "A", "");
  // The indexes are one below the list, one past its single entry, and a value whose low 32 bits
  // are 0. Cut to 32 bits, the last would pass for the valid index 0.
  for (std::ptrdiff_t index : {std::ptrdiff_t{-1}, std::ptrdiff_t{1}, std::ptrdiff_t{1} << 40}) {
    EXPECT_THROW(keys.Talks().Name(index), ListIndexError) << index;
    EXPECT_THROW(keys.Talks().Talk(index), ListIndexError) << index;
    EXPECT_THROW(keys.UpdateTalk(index, "x", "x", "x"), ListIndexError) << index;
    EXPECT_THROW(keys.DeleteTalk(index), ListIndexError) << index;
  }
  // The updates and deletions that threw left the one entry as it was.
  EXPECT_EQ(Names(), std::vector<std::string>{"a"});
  try {
    keys.DeleteTalk(7);
  } catch (const ListIndexError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (7)");
  }
}

TEST_F(TalkListTest, ClearEmptiesTheListAndFreeDestroysIt) {
  keys.AddTalk("a", "A", "");
  keys.AddTalk("b", "B", "");
  keys.ClearTalkList();
  EXPECT_EQ(keys.Talks().Count(), 0u);
  // A cleared list still takes new talks, unlike a freed one.
  keys.AddTalk("c", "C", "");
  keys.FreeTalkList();
  EXPECT_FALSE(keys.HasTalkList());
  EXPECT_THROW(keys.Talks(), std::logic_error);
}

}  // namespace
}  // namespace vexlor
