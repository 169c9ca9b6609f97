// A small INI file model that reads and writes as the Windows profile
// functions do: section and key names match ignoring the letter case of A to
// Z, blanks around names and values are ignored, and a write changes only the
// line of its key (or adds it), keeping every other line byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlor {

class IniFile {
 public:
  IniFile() = default;
  // The file's text; any line end (LF or CR LF) is kept as it is.
  explicit IniFile(std::string_view text);

  // The value of the first `key` of the first section `section`, without the
  // blanks around it and without one pair of enclosing quotes; nothing when
  // the key is absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  // Absent key: `fallback`.
  std::string GetString(std::string_view section, std::string_view key, const std::string& fallback) const;
  // A decimal number, or a hexadecimal one after "0x", with an optional sign
  // and within 32 bits; anything else, an empty value included: `fallback`.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;
  // Read as an integer; any value other than 0 means true.
  bool GetBool(std::string_view section, std::string_view key, bool fallback) const;

  // Replaces the value of the key's line, or adds the key at the end of its
  // section, or adds the section at the end of the text. A value that would
  // not read back as it is (blanks at either end, enclosing quotes) is
  // written in double quotes; line breaks in it become blanks.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, int value);
  void SetBool(std::string_view section, std::string_view key, bool value);

  // The whole text; new lines end with CR LF.
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" for a last line without one
  };
  std::vector<Line> lines_;
};

}  // namespace vexlor
