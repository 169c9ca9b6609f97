#include <string>
#include <string_view>

#include "gamefiles/unit_files.h"

namespace vexlor {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Where the label first occurs in the text, letters A-Z folded; npos if not.
std::size_t FindFolded(std::string_view text, std::string_view label) {
  if (label.empty() || label.size() > text.size()) return std::string_view::npos;
  for (std::size_t at = 0; at + label.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < label.size() && Fold(text[at + i]) == Fold(label[i])) ++i;
    if (i == label.size()) return at;
  }
  return std::string_view::npos;
}

std::string_view TrimFront(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimBack(std::string_view s) {
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string StripLabel(std::string_view label, std::string_view text) {
  const std::size_t at = FindFolded(text, label);
  if (at == std::string_view::npos) return std::string(TrimBack(TrimFront(text)));
  // The text without the label is head + tail; trim that joined text.
  std::string_view head = TrimFront(text.substr(0, at));
  std::string_view tail = TrimBack(text.substr(at + label.size()));
  if (head.empty()) tail = TrimFront(tail);
  if (tail.empty()) head = TrimBack(head);
  std::string result;
  result.reserve(head.size() + tail.size());
  result.append(head).append(tail);
  return result;
}

}  // namespace vexlor
