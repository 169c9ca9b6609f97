#include "platform/process.h"

#include "platform/letter_case.h"

namespace vexlor {

std::string LastProgramName(const std::vector<std::string>& names) {
  std::string found;
  for (const std::string& name : names) {
    if (LowerAtoZ(name).find(".exe") != std::string::npos) found = name;
  }
  return found;
}

}  // namespace vexlor
