// Steam's key-value text (libraryfolders.vdf, appmanifest_<id>.acf):
//
//   "AppState"
//   {
//     "appid"      "2200"
//     "installdir" "Quake 3 Arena"
//   }
//
// The reader is tolerant: keys and values may be quoted or bare, "//"
// comments and "[$WIN32]" conditions are skipped, escapes (\\ \" \n \t) are
// read, an unclosed quote or block ends at the end of the text, a stray "}"
// is ignored, and blocks nested deeper than kMaxKeyValueDepth are skipped.
// It never fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

inline constexpr int kMaxKeyValueDepth = 32;

struct KeyValue {
  std::string key;
  std::string value;               // the text of a key with a text
  std::vector<KeyValue> children;  // the entries of a key with a block
  bool block = false;

  // The first entry of the block with that key, ignoring the letter case of
  // A to Z; null when there is none.
  const KeyValue* Find(std::string_view name) const;
  // The text of that entry; empty when there is none or it is a block.
  std::string Text(std::string_view name) const;
};

// The entries of the text, as the children of a block without a key.
KeyValue ParseKeyValues(std::string_view text);

}  // namespace vexlor
