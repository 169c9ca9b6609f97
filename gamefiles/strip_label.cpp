#include <string>
#include <string_view>

#include "gamefiles/unit_files.h"

namespace vexlor {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsTrimmed(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

std::string StripLabel(std::string_view label, std::string_view text) {
  std::string result(text);
  if (!label.empty() && label.size() <= text.size()) {
    for (std::size_t at = 0; at + label.size() <= text.size(); ++at) {
      std::size_t i = 0;
      while (i < label.size() && Fold(text[at + i]) == Fold(label[i])) ++i;
      if (i == label.size()) {
        result.erase(at, label.size());
        break;
      }
    }
  }
  std::size_t begin = 0, end = result.size();
  while (begin < end && IsTrimmed(result[begin])) ++begin;
  while (end > begin && IsTrimmed(result[end - 1])) --end;
  return result.substr(begin, end - begin);
}

}  // namespace vexlor
