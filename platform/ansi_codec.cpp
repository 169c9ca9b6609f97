/*
 * Maps text between bytes and UTF-16 one unit at a time through the 256-entry table that
 * SystemAnsiTable picks, so the length stays the same in both directions. Byte to character is an
 * index into the table; the way back is a search of it.
 */
#include "platform/ansi_codec.h"

#include "platform/ansi_code_page.h"

namespace vexlor {
namespace {

// Bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr AnsiTable Make1252() {
  AnsiTable table{};
  for (int b = 0; b < 256; ++b)
    table[static_cast<std::size_t>(b)] =
        b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80] : static_cast<char16_t>(b);
  return table;
}

constexpr AnsiTable k1252 = Make1252();

}  // namespace

const AnsiTable& Windows1252Table() { return k1252; }

char16_t AnsiCharToUnicode(unsigned char byte) { return SystemAnsiTable()[byte]; }

int UnicodeCharToAnsi(char16_t unit) {
  const AnsiTable& table = SystemAnsiTable();
  // ASCII skips the search, but only when the table keeps it in place, since a system page may
  // give a byte below 0x80 another character.
  if (unit < 0x80 && table[unit] == unit) return unit;
  for (std::size_t b = 0; b < table.size(); ++b)
    if (table[b] == unit) return static_cast<int>(b);
  return -1;
}

std::u16string AnsiToUnicode(std::string_view bytes) {
  const AnsiTable& table = SystemAnsiTable();
  std::u16string text;
  text.reserve(bytes.size());
  // Without the cast, a byte from 0x80 on would be a negative index where char is signed.
  for (const char c : bytes) text += table[static_cast<unsigned char>(c)];
  return text;
}

std::string UnicodeToAnsi(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t unit : text) {
    const int byte = UnicodeCharToAnsi(unit);
    bytes += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return bytes;
}

}  // namespace vexlor
