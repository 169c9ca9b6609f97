/*
 * Finds keys and values in the text of a Wine registry file without building a tree of it.
 * KeyStart locates the line after a key's header, KeyValues parses the lines from there to the
 * next header, and FindString and ValueNames pick from that list what they need. Each call scans
 * and parses the text again, since text_ is the only state. A missing key is nullopt throughout,
 * while a key without values gives an empty list.
 */
#include "platform/wine_registry.h"

#include <algorithm>

#include "platform/ansi_codec.h"
#include "platform/letter_case.h"

namespace vexlor {
namespace {

// Reads an escaped text as Wine writes it, from `pos` up to the unescaped
// character `close`, and moves `pos` past that character. Nothing when the
// text does not end.
std::optional<std::u16string> ReadEscaped(std::string_view line, std::size_t& pos, char close) {
  std::u16string out;
  while (pos < line.size()) {
    const char c = line[pos++];
    if (c == close) return out;
    if (c != '\\') {
      // The cast through unsigned char stops sign extension where char is signed: byte 0xE9
      // becomes U+00E9, not U+FFE9.
      out += static_cast<char16_t>(static_cast<unsigned char>(c));
      continue;
    }
    // A backslash as the last character escapes nothing, so the text counts as unterminated.
    if (pos >= line.size()) break;
    const char e = line[pos++];
    switch (e) {
      case 'a': out += u'\a'; break;
      case 'b': out += u'\b'; break;
      case 'e': out += char16_t{0x1B}; break;
      case 'f': out += u'\f'; break;
      case 'n': out += u'\n'; break;
      case 'r': out += u'\r'; break;
      case 't': out += u'\t'; break;
      case 'v': out += u'\v'; break;
      // Takes at most four digits, so "\x20acB" is U+20AC followed by "B". With no digit after it,
      // the "x" stands for itself.
      case 'x': {
        unsigned code = 0;
        int digits = 0;
        for (; digits < 4 && pos < line.size() && HexDigitValue(line[pos]) >= 0; ++digits)
          code = code * 16 + static_cast<unsigned>(HexDigitValue(line[pos++]));
        out += digits ? static_cast<char16_t>(code) : u'x';
        break;
      }
      default:
        // Up to three octal digits, the first of them already in e: "\101" gives (1 * 8 + 0) * 8 +
        // 1 = 65, the letter "A".
        if (e >= '0' && e <= '7') {
          unsigned code = static_cast<unsigned>(e - '0');
          for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7';
               ++digits)
            code = code * 8 + static_cast<unsigned>(line[pos++] - '0');
          out += static_cast<char16_t>(code);
        } else {
          // Any other escaped character stands for itself. This is how a doubled backslash, a
          // quote or a "]" gets into the text without ending it.
          out += static_cast<char16_t>(static_cast<unsigned char>(e));
        }
    }
  }
  return std::nullopt;
}

// "xx,xx,..." as bytes; parsing stops at the first thing that is not one.
std::string ReadHexBytes(std::string_view text) {
  std::string bytes;
  std::size_t pos = 0;
  // Both digits of a pair must be there, so a lone last digit is dropped. "41,00" gives the two
  // bytes 0x41 and 0x00.
  while (pos + 1 < text.size() && HexDigitValue(text[pos]) >= 0 && HexDigitValue(text[pos + 1]) >= 0) {
    bytes += static_cast<char>(HexDigitValue(text[pos]) * 16 + HexDigitValue(text[pos + 1]));
    pos += 2;
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  return bytes;
}

// A type number written as "(n)" after "str" or "hex"; moves `pos` past it.
unsigned ReadTypeNumber(std::string_view line, std::size_t& pos, unsigned fallback) {
  // Every fallback return leaves pos where it was, so the caller goes on parsing at the "(" or at
  // whatever stands in its place.
  if (pos >= line.size() || line[pos] != '(') return fallback;
  const std::size_t close = line.find(')', pos);
  if (close == std::string_view::npos) return fallback;
  unsigned type = 0;
  // "(2)" gives 2 and "(10)" gives 16.
  for (std::size_t i = pos + 1; i < close; ++i) {
    const int digit = HexDigitValue(line[i]);  // Wine writes the type in hexadecimal
    if (digit < 0) return fallback;
    type = type * 16 + static_cast<unsigned>(digit);
  }
  pos = close + 1;
  return type;
}

std::string_view StripRoot(std::string_view keyPath) {
  while (!keyPath.empty() && keyPath.front() == '\\') keyPath.remove_prefix(1);
  return keyPath;
}

bool IsStringType(unsigned type) { return type == 1 || type == 2; }

}  // namespace

std::optional<std::size_t> WineRegistry::KeyStart(std::string_view keyPath) const {
  // Headers in the file have no leading backslash, so the path must lose its own before the
  // comparison.
  const std::string_view wanted = StripRoot(keyPath);
  const auto lineAfter = [this](std::size_t at) {
    const std::size_t lf = text_.find('\n', at);
    return lf == std::string::npos ? text_.size() : lf + 1;
  };
  // Wine writes a key name as it is, except "\" doubled and "]", control
  // and non-ASCII characters escaped. Such a name is found by comparing the
  // header lines as they stand, which is much faster than decoding each.
  bool plain = true;
  for (const char c : wanted)
    if (c == ']' || static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
      plain = false;
  if (plain) {
    // The closing "]" is part of the compared text, so that key "Soft" does not match the header
    // "[Software]". The path a\b is searched as "[a\\b]".
    std::string header = "[";
    for (const char c : wanted) {
      header += c;
      if (c == '\\') header += '\\';
    }
    header += ']';
    // A "[" counts only at the start of a line; one inside a value or a key name is passed over.
    for (std::size_t at = text_.find('['); at != std::string::npos; at = text_.find('[', at + 1))
      if ((at == 0 || text_[at - 1] == '\n') &&
          StartsWithIgnoringCase(std::string_view(text_).substr(at), header))
        return lineAfter(at);
    return std::nullopt;
  }
  // The slow way, for names that may be escaped in the file: each header is decoded and compared
  // in the ANSI code page.
  for (std::size_t at = 0; at < text_.size(); at = lineAfter(at)) {
    if (text_[at] != '[') continue;
    std::size_t pos = 1;
    const std::string_view line(text_.data() + at, lineAfter(at) - at);
    const auto name = ReadEscaped(line, pos, ']');
    // The lengths are compared first to avoid converting most names. This relies on one ANSI byte
    // for each UTF-16 unit, as in Windows-1252.
    if (name && name->size() == wanted.size() && EqualIgnoringCase(UnicodeToAnsi(*name), wanted))
      return lineAfter(at);
  }
  return std::nullopt;
}

std::optional<std::vector<WineRegistry::Value>> WineRegistry::KeyValues(std::string_view keyPath) const {
  const std::optional<std::size_t> start = KeyStart(keyPath);
  if (!start) return std::nullopt;
  std::string_view rest = std::string_view(text_).substr(*start);
  // Takes the next line off rest, without its LF or CR LF. A last line without a line end is
  // returned too, and rest is then empty.
  const auto nextLine = [&rest] {
    const std::size_t lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  // Engaged from the start, so that a key without values differs from a missing key.
  std::optional<std::vector<Value>> values{std::in_place};
  while (!rest.empty()) {
    const std::string_view physical = nextLine();
    if (!physical.empty() && physical.front() == '[') break;  // the key's lines ended
    if (physical.empty()) continue;
    // A line that begins with blanks continues the one before it, which ends
    // with "\" (Wine breaks long byte lists that way).
    std::string line(physical);
    // Both signs are required: the backslash at the end and a blank at the start of the next line.
    // A line ending in "41,\" followed by "  00" is joined to "41,00".
    while (!line.empty() && line.back() == '\\' && !rest.empty() &&
           (rest.front() == ' ' || rest.front() == '\t')) {
      line.pop_back();
      const std::string_view next = nextLine();
      // A line of blanks alone gives npos, which substr would reject by throwing; min turns it
      // into the line's length, and nothing is added.
      line += next.substr(std::min(next.find_first_not_of(" \t"), next.size()));
    }
    std::size_t pos = 0;
    Value value;
    // "@" marks the default value. Its name stays empty, which is how FindString reaches it with
    // an empty valueName and how ValueNames leaves it out.
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() == '"') {
      pos = 1;
      const auto name = ReadEscaped(line, pos, '"');
      if (!name) continue;
      value.name = UnicodeToAnsi(*name);
    } else {
      continue;  // "#time=", "#class=" and other metadata
    }
    if (pos >= line.size() || line[pos] != '=') continue;
    const std::string_view data = std::string_view(line).substr(pos + 1);
    std::size_t at = 0;
    // substr is used instead of front() because nothing may follow the "=".
    if (data.substr(0, 1) == "\"") {
      value.type = 1;
      at = 1;
      // A text without its closing quote becomes empty, but the value is still listed under its
      // name.
      value.text = ReadEscaped(data, at, '"').value_or(std::u16string());
    } else if (data.substr(0, 3) == "str") {
      at = 3;
      value.type = ReadTypeNumber(data, at, 1);
      if (data.substr(at, 2) == ":\"") {
        at += 2;
        value.text = ReadEscaped(data, at, '"').value_or(std::u16string());
      }
    } else if (data.substr(0, 3) == "hex") {
      at = 3;
      value.type = ReadTypeNumber(data, at, 3);
      if (data.substr(at, 1) == ":") ++at;
      // The bytes are paired whatever the type is, so 41,00 becomes U+0041 and an odd last byte is
      // dropped. FindString's type check keeps the text of binary data from being returned.
      const std::string bytes = ReadHexBytes(data.substr(at));
      // A string stored as bytes is UTF-16, low byte first.
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        value.text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8);
    } else if (data.substr(0, 6) == "dword:") {
      // The number itself is not parsed. The type is enough to list the name and to make
      // FindString refuse the value.
      value.type = 4;
    } else {
      continue;
    }
    values->push_back(std::move(value));
  }
  return values;
}

std::optional<std::string> WineRegistry::FindString(std::string_view keyPath,
                                                    std::string_view valueName) const {
  const auto values = KeyValues(keyPath);
  if (!values) return std::nullopt;
  for (const Value& value : *values) {
    if (!EqualIgnoringCase(value.name, valueName)) continue;
    // The first value of that name decides; the search does not go on to a later one of a string
    // type.
    if (!IsStringType(value.type)) return std::nullopt;
    // Without a NUL this is npos, and substr then takes the whole text.
    const std::size_t nul = value.text.find(u'\0');
    return UnicodeToAnsi(std::u16string_view(value.text).substr(0, nul));
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> WineRegistry::ValueNames(std::string_view keyPath) const {
  const auto values = KeyValues(keyPath);
  if (!values) return std::nullopt;
  std::vector<std::string> names;
  for (const Value& value : *values)
    if (!value.name.empty()) names.push_back(value.name);
  return names;
}

}  // namespace vexlor
