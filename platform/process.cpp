#include "platform/process.h"

namespace vexlor {

std::string LastProgramName(const std::vector<std::string>& names) {
  std::string found;
  for (const std::string& name : names) {
    std::string lower = name;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower.find(".exe") != std::string::npos) found = name;
  }
  return found;
}

}  // namespace vexlor
