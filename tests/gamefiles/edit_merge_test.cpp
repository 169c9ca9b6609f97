// Merging an edited part with a file that changed since it was read.
#include "gamefiles/edit_merge.h"

#include <gtest/gtest.h>

namespace vexlor {
namespace {

TEST(EditMergeTest, APartChangedOnOneSideTakesThatSide) {
  struct Case {
    const char *base, *mine, *theirs, *merged;
    bool conflict;
  };
  const Case cases[] = {
      {"Sam", "^1Sam", "Sam", "^1Sam", false},    // only the player's edit
      {"Sam", "Sam", "Other", "Other", false},    // only the other program's
      {"Sam", "^1Sam", "^1Sam", "^1Sam", false},  // both alike
      {"Sam", "^1Sam", "^2Sam", "^1Sam", true},   // both, differently: ask
      {"", "Name", "", "Name", false},            // a name line added by the player
  };
  for (const Case& c : cases) {
    const PartMerge<std::string> merged = MergeEditedPart<std::string>(c.base, c.mine, c.theirs);
    EXPECT_EQ(merged.value, c.merged) << c.base << " " << c.mine << " " << c.theirs;
    EXPECT_EQ(merged.conflict, c.conflict) << c.base << " " << c.mine << " " << c.theirs;
  }
}

TEST(EditMergeTest, TalkBlocksMergeAsAWholeAndKeepTheirKeysFree) {
  const std::vector<TalkBlock> base = {{"QELT Talk Hi", "H", "Hi"}};
  const std::vector<TalkBlock> mine = {{"QELT Talk Hi", "H", "Hi"}, {"QELT Talk Go", "G", "Go"}};
  const std::vector<std::string> free = {"None", "G", "H", "T"};
  // The other program changed only other bindings: the player's actions go in.
  auto merged = MergeTalkBlocks(base, mine, base, free);
  EXPECT_FALSE(merged.conflict);
  EXPECT_EQ(merged.value, mine);
  // It changed the actions too: a conflict.
  const std::vector<TalkBlock> theirs = {{"QELT Talk Hey", "T", "Hey"}};
  EXPECT_TRUE(MergeTalkBlocks(base, mine, theirs, free).conflict);
  // Only it changed them: its actions stay.
  merged = MergeTalkBlocks(base, base, theirs, free);
  EXPECT_FALSE(merged.conflict);
  EXPECT_EQ(merged.value, theirs);
  // The file now binds "G" to another control: the player's new action
  // cannot keep its key without a word. Keys compare without letter case.
  EXPECT_TRUE(MergeTalkBlocks(base, mine, base, {"None", "H"}).conflict);
  EXPECT_FALSE(MergeTalkBlocks(base, mine, base, {"None", "g", "h"}).conflict);
}

}  // namespace
}  // namespace vexlor
