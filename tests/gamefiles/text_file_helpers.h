// The game files of the fixtures folder, for the game-file tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/real_failures.h"

namespace vexlor::testing {

// A 32-bit number in the files' little-endian byte order.
inline std::string Le32(std::uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

inline std::string Fixture(const std::string& relative) {
  return filetest::FileBytes(std::string(VEXLOR_FIXTURES) + "/" + relative);
}

}  // namespace vexlor::testing
