/*
 * Picks a program from a list of names by letting each later match replace the earlier one.
 */
#include "platform/process.h"

#include "platform/letter_case.h"

namespace vexlor {

std::string LastProgramName(const std::vector<std::string>& names) {
  std::string found;
  for (const std::string& name : names) {
    if (FindIgnoringCase(name, ".exe") != std::string_view::npos) found = name;
  }
  return found;
}

}  // namespace vexlor
