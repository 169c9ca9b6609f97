/*
 * Merges the talk blocks as one value by the general three-way rule of MergeEditedPart, then looks
 * for clashes between the merged keys and the keys the file now leaves free.
 */
#include "gamefiles/edit_merge.h"

#include <algorithm>

#include "platform/letter_case.h"

namespace vexlor {

PartMerge<std::vector<TalkBlock>> MergeTalkBlocks(const std::vector<TalkBlock>& base,
                                                  const std::vector<TalkBlock>& mine,
                                                  const std::vector<TalkBlock>& theirs,
                                                  const std::vector<std::string>& freeKeys) {
  PartMerge<std::vector<TalkBlock>> merged = MergeEditedPart(base, mine, theirs);
  const auto isFree = [&freeKeys](const std::string& key) {
    return std::any_of(freeKeys.begin(), freeKeys.end(),
                       [&key](const std::string& free) { return EqualIgnoringCase(free, key); });
  };
  // A key that is not free only raises the flag. The merged value stays as it is, and a conflict
  // found by the first merge is never cleared.
  for (const TalkBlock& talk : merged.value)
    if (!isFree(talk.key)) merged.conflict = true;
  return merged;
}

}  // namespace vexlor
