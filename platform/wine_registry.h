// The machine registry of a Wine prefix, as Wine keeps it in the text file
// "system.reg":
//
//   [Software\\Croteam\\SeriousSam] 1700000000
//   #time=1da2b3c4d5e6f70
//   "Path"="C:\\Games\\Serious Sam"
//   "Icon"=str(2):"%ProgramFiles%\\Sam\\Sam.exe"
//   "Flags"=dword:00000001
//
// Key and value names are matched ignoring the letter case of A to Z. Texts
// are returned in the Windows-1252 code page, as the ANSI registry functions
// of Windows return them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

class WineRegistry {
 public:
  // The text of a "system.reg" file.
  explicit WineRegistry(std::string text) : text_(std::move(text)) {}

  // The string value (plain or expandable) up to its first NUL; nothing when
  // the key or the value is missing or the value is of another type. A key
  // path may begin with "\".
  std::optional<std::string> FindString(std::string_view keyPath, std::string_view valueName) const;
  // The value names of the key in the file's order; nothing when the key is
  // missing. The default value, which has no name, is not listed.
  std::optional<std::vector<std::string>> ValueNames(std::string_view keyPath) const;

 private:
  struct Value {
    std::string name;
    unsigned type = 0;    // 1 string, 2 expandable string, 4 number, 3 and others bytes
    std::u16string text;  // the data of a string type
  };
  std::optional<std::vector<Value>> KeyValues(std::string_view keyPath) const;
  // Where the lines after the key's header start; nothing when the key is
  // missing.
  std::optional<std::size_t> KeyStart(std::string_view keyPath) const;

  std::string text_;
};

#ifndef _WIN32
// The Wine prefix of the user: $WINEPREFIX, else ~/.wine, ending with "/".
// Empty when neither names a folder.
std::string WinePrefix();

// A Windows path as a path under the prefix: the drive link
// "<prefix>dosdevices/<letter>:" is followed to its folder, the rest of the
// path has "/" in place of "\" and its Windows-1252 letters as UTF-8, and
// its folders are matched ignoring letter case. Empty when the path has no
// drive letter or the prefix no such drive.
std::string WindowsPathInPrefix(const std::string& prefix, const std::string& windowsPath);
#endif

}  // namespace vexlor
