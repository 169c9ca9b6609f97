// Letter case as the program compares names: only the letters A to Z fold;
// every other byte stands for itself.
#pragma once

#include <string>
#include <string_view>

namespace vexlor {

inline char FoldAtoZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string LowerAtoZ(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = FoldAtoZ(c);
  return lower;
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAtoZ(a[i]) != FoldAtoZ(b[i])) return false;
  return true;
}

}  // namespace vexlor
