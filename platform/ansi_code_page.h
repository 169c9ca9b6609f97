// The table behind the text conversion of ansi_codec.h: the Unicode character
// of each of the 256 bytes. Every entry differs from the others, so each
// byte comes back from its character.
#pragma once

#include <array>

namespace vexlor {

using AnsiTable = std::array<char16_t, 256>;

// Windows-1252, where the five bytes it leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the C1 control characters of the same value, as
// Windows has it.
const AnsiTable& Windows1252Table();

// The code page of this system's 8-bit texts: on Windows the system's ANSI
// code page when it is a single-byte one, else Windows-1252.
const AnsiTable& SystemAnsiTable();

}  // namespace vexlor
