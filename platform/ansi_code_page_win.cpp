#include <windows.h>

#include <algorithm>

#include "platform/ansi_code_page.h"

namespace vexlor {
namespace {

// The table of the system's ANSI code page, when that is a single-byte code
// page whose 256 bytes give 256 different characters; else Windows-1252.
AnsiTable MakeSystemTable() {
  CPINFO info{};
  if (::GetACP() == 1252 || !::GetCPInfo(CP_ACP, &info) || info.MaxCharSize != 1) return Windows1252Table();
  AnsiTable table{};
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t unit = 0;
    if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) != 1)
      unit = static_cast<wchar_t>(b);  // a byte the code page leaves undefined
    table[static_cast<std::size_t>(b)] = static_cast<char16_t>(unit);
  }
  AnsiTable sorted = table;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return Windows1252Table();
  return table;
}

}  // namespace

const AnsiTable& SystemAnsiTable() {
  static const AnsiTable table = MakeSystemTable();
  return table;
}

}  // namespace vexlor
