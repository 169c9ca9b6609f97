// An edit applied to a file that another program rewrote since the editor
// read it. The editor changes one part of each file (the name bytes of a
// profile, the name line of a configuration file, the talk blocks of a
// controls file) and writes every other part back as it read it; so the
// player's edit can be applied to the file as it is now: its other parts as
// they are now, the edited part merged from what was read (base), what the
// player made of it (mine) and what the file holds now (theirs). Only when
// both sides changed the same part differently is there a conflict to ask
// about.
#pragma once

#include <string>
#include <vector>

namespace vexlor {

// One talk action of a controls file as the editor sees it.
struct TalkBlock {
  std::string name;
  std::string key;
  std::string text;
  bool operator==(const TalkBlock&) const = default;
};

template <class Part>
struct PartMerge {
  Part value;     // what to write: mine or theirs (mine when in conflict)
  bool conflict;  // both sides changed the part, and differently
};

// Mine where only the player changed the part (or both alike), theirs where
// only the other program did, a conflict where both did differently.
template <class Part>
PartMerge<Part> MergeEditedPart(const Part& base, const Part& mine, const Part& theirs) {
  if (theirs == base || mine == theirs) return {mine, false};
  if (mine == base) return {theirs, false};
  return {mine, true};
}

// The talk blocks of a controls file: as a whole, as the editor writes them
// as a whole; besides, a merged action whose key the file now binds to
// another control is a conflict too (`freeKeys`: the keys the file as it is
// now leaves free, "None" among them).
PartMerge<std::vector<TalkBlock>> MergeTalkBlocks(const std::vector<TalkBlock>& base,
                                                  const std::vector<TalkBlock>& mine,
                                                  const std::vector<TalkBlock>& theirs,
                                                  const std::vector<std::string>& freeKeys);

}  // namespace vexlor
