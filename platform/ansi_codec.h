// Conversion between the games' 8-bit text (the ANSI code page the games
// write: Windows-1252, or on Windows the system's single-byte ANSI code page)
// and Unicode text for the window.
//
// Every byte 0..255 maps to exactly one UTF-16 code unit and back, so a text
// survives the round trip through the window unchanged. The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the
// C1 control characters of the same value, as Windows does.
// A byte that the system's code page leaves undefined maps to the character
// of the same value.
#pragma once

#include <string>
#include <string_view>

namespace vexlor {

std::u16string AnsiToUnicode(std::string_view bytes);
// Characters that the code page cannot hold become "?".
std::string UnicodeToAnsi(std::u16string_view text);

char16_t AnsiCharToUnicode(unsigned char byte);
// -1 when the character has no byte in the code page.
int UnicodeCharToAnsi(char16_t unit);

}  // namespace vexlor
