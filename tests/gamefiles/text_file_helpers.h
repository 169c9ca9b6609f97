// The game files of the fixtures folder, for the game-file tests.
#pragma once

#include <string>

#include "platform/real_failures.h"

namespace vexlor::testing {

inline std::string Fixture(const std::string& relative) {
  return filetest::FileBytes(std::string(VEXLOR_FIXTURES) + "/" + relative);
}

}  // namespace vexlor::testing
