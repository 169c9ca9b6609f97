// Letter case as the program compares names: only the letters A to Z fold;
// every other byte stands for itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexlor {

inline char FoldAtoZ(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value 0..15 of a hexadecimal digit of either letter case; -1 for any
// other character.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = FoldAtoZ(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

inline std::string LowerAtoZ(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = FoldAtoZ(c);
  return lower;
}

inline bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (FoldAtoZ(text[i]) != FoldAtoZ(prefix[i])) return false;
  return true;
}

inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// Where `needle` first occurs in `text` ignoring letter case; npos when it
// does not, or when it is empty.
inline std::size_t FindIgnoringCase(std::string_view text, std::string_view needle) {
  if (needle.empty() || needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + needle.size() <= text.size(); ++at)
    if (StartsWithIgnoringCase(text.substr(at), needle)) return at;
  return std::string_view::npos;
}

}  // namespace vexlor
