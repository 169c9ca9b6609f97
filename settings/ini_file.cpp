/*
 * Holds an INI text as a list of lines, each with its own line end, so that joining them again
 * gives back what was not changed. Get and Set walk the lines from the top, telling headers from
 * key lines with SectionName and SplitKeyLine; the typed getters and setters are built on these
 * two. There is no index, so each call costs one pass over the lines. EncodeValue and Unquote are
 * a pair: what one adds in writing, the other removes in reading.
 */
#include "settings/ini_file.h"

#include <cstdint>

#include "platform/letter_case.h"

namespace vexlor {
namespace {

// CR is not a blank, so the constructor has to take it off the line, or it would end up in the
// values.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The name of a section header line "[name]", or nothing.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // Text after the first "]" is ignored: "[ Editor ] x" names the section "Editor". A header
  // without "]" is treated as an ordinary line.
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> SplitKeyLine(std::string_view line) {
  // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". A line such as ";a=b"
  // has the key ";a" and so does not match "a".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return KeyLine{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

bool EnclosedInQuotes(std::string_view value) {
  // The size check keeps a single quote character from serving as both ends.
  return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
         value.back() == value.front();
}

std::string_view Unquote(std::string_view value) {
  return EnclosedInQuotes(value) ? value.substr(1, value.size() - 2) : value;
}

// The value as it goes into its line so that reading gives it back.
std::string EncodeValue(std::string_view value) {
  std::string text(value);
  // Line breaks go first, because one at either end turns into a blank that then needs the quotes.
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  // A value already in quotes gets a second pair, since reading takes one off: "a" with its quotes
  // is written as ""a"" and reads back as "a", quotes included.
  const bool needsQuotes =
      !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || EnclosedInQuotes(text));
  return needsQuotes ? '"' + text + '"' : text;
}

std::optional<int> ParseInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // At least one character must follow the prefix. A bare "0x" is parsed as decimal and fails at
  // the "x".
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0 || (!hex && digit > 9)) return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    // Checked after each digit, so magnitude cannot overflow its 64 bits however long the text is.
    if (magnitude > 0xFFFFFFFFu) return std::nullopt;
  }
  std::int64_t number;
  if (hex) {
    // Eight hexadecimal digits are the 32 bits of the number, as written by
    // programs that store colours and flags in hexadecimal.
    number = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
  } else {
    number = static_cast<std::int64_t>(magnitude);
  }
  // Done in 64 bits, so that "-2147483648" passes while "2147483648" fails the range check.
  // "0xFFFFFFFF" is -1, and "-0x80000000" becomes +2147483648 and is refused.
  if (negative) number = -number;
  if (number < INT32_MIN || number > INT32_MAX) return std::nullopt;
  return static_cast<int>(number);
}

}  // namespace

IniFile::IniFile(std::string_view text) {
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = lf == std::string_view::npos ? text : text.substr(0, lf);
    std::string end = lf == std::string_view::npos ? "" : "\n";
    // CR belongs to the line end only when LF follows. In a last line without LF it stays in the
    // text.
    if (!end.empty() && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
      end.insert(end.begin(), '\r');
    }
    lines_.push_back(Line{std::string(line), end});
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
  bool inSection = false;
  bool seenSection = false;
  for (const Line& line : lines_) {
    if (const auto name = SectionName(line.text)) {
      // seenSection is set by a matching header alone, so this stops at the next header of
      // whatever name.
      if (seenSection) break;  // only the first section of that name counts
      inSection = EqualIgnoringCase(*name, section);
      seenSection = inSection;
      continue;
    }
    if (!inSection) continue;
    if (const auto entry = SplitKeyLine(line.text); entry && EqualIgnoringCase(entry->key, key))
      return std::string(Unquote(entry->value));
  }
  return std::nullopt;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               const std::string& fallback) const {
  return Get(section, key).value_or(fallback);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const auto text = Get(section, key);
  if (!text) return fallback;
  return ParseInt(*text).value_or(fallback);
}

bool IniFile::GetBool(std::string_view section, std::string_view key, bool fallback) const {
  // Text that is not an integer, such as "true", gives the fallback too.
  return GetInt(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string newLine = std::string(key) + '=' + EncodeValue(value);
  // lines_.size() stands for "section not found yet". That holds because the loop adds no lines.
  std::size_t sectionLine = lines_.size();
  std::size_t insertAt = lines_.size();  // after the last non-blank line of the section
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string& text = lines_[i].text;
    if (const auto name = SectionName(text)) {
      if (sectionLine != lines_.size()) break;
      if (EqualIgnoringCase(*name, section)) {
        sectionLine = i;
        // In a section with no lines of its own, the key goes directly below the header.
        insertAt = i + 1;
      }
      continue;
    }
    if (sectionLine == lines_.size()) continue;
    if (const auto entry = SplitKeyLine(text); entry && EqualIgnoringCase(entry->key, key)) {
      // Only the text is replaced, so the line keeps its own line end. The key takes the caller's
      // spelling.
      lines_[i].text = newLine;
      return;
    }
    // Blank lines before the next header stay below the new key. With the header at 0, a key at 1
    // and a blank line at 2, the insertion is at 2.
    if (!Trim(text).empty()) insertAt = i + 1;
  }
  // A last line without a line end gets one before anything follows it.
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = "\r\n";
  if (sectionLine == lines_.size()) {
    lines_.push_back(Line{'[' + std::string(section) + ']', "\r\n"});
    lines_.push_back(Line{newLine, "\r\n"});
    return;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{newLine, "\r\n"});
}

void IniFile::SetInt(std::string_view section, std::string_view key, int value) {
  Set(section, key, std::to_string(value));
}

void IniFile::SetBool(std::string_view section, std::string_view key, bool value) {
  Set(section, key, value ? "1" : "0");
}

std::string IniFile::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.text + line.end;
  return text;
}

}  // namespace vexlor
