/*
 * Cuts a label out of a text by finding it once and joining the two pieces around it, so that only
 * the outer ends of the result are trimmed.
 */
#include <string>
#include <string_view>

#include "gamefiles/unit_files.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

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
  const std::size_t at = FindIgnoringCase(text, label);
  if (at == std::string_view::npos) return std::string(TrimBack(TrimFront(text)));
  // The text without the label is head + tail; trim that joined text.
  std::string_view head = TrimFront(text.substr(0, at));
  std::string_view tail = TrimBack(text.substr(at + label.size()));
  // An empty piece turns the other's inner edge into an outer one: for label "Name:" in " Name:
  // Bob ", head is empty and tail becomes "Bob".
  if (head.empty()) tail = TrimFront(tail);
  if (tail.empty()) head = TrimBack(head);
  std::string result;
  result.reserve(head.size() + tail.size());
  result.append(head).append(tail);
  return result;
}

}  // namespace vexlor
