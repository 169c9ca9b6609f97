// Names the tests of the files and of the window share.
#pragma once

#include <string>

namespace vexlor::testing {

// 25 letters, each with a colour and a flash tag of its own (300 bytes): a
// name Serious Sam's name box lets a player make, as its 25 characters do not
// count tags.
inline std::string TagHeavyName() {
  std::string name;
  for (int i = 0; i < 25; ++i) {
    static const char digits[] = "0123456789abcdef";
    name += "^c";
    for (int d = 0; d < 6; ++d) name += digits[(i * 7 + d * 3) % 16];
    name += "^f" + std::to_string(i % 10);
    name += static_cast<char>('A' + i);
  }
  return name;
}

}  // namespace vexlor::testing
