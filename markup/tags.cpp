#include "markup/tags.h"

#include <limits>

#include "platform/letter_case.h"

namespace vexlor {

const std::array<Color, 10> Q3Palette = {
    MakeColor(0, 0, 0),   MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
    MakeColor(0, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 0, 255), MakeColor(255, 255, 255),
    MakeColor(0, 0, 0),   MakeColor(255, 0, 0),
};

namespace {

// The `count` characters at 1-based position `from`, or false when the text
// holds fewer than that from `from` on (a huge `from` included).
bool Field(std::string_view text, std::size_t from, std::size_t count, std::string_view& field) {
  if (from < 1 || from - 1 > text.size() || text.size() - (from - 1) < count) return false;
  field = text.substr(from - 1, count);
  return true;
}

// The value of `count` hexadecimal digits at 1-based `from`, or -1.
std::int32_t ParseHex(std::string_view text, std::size_t from, std::size_t count) {
  std::string_view field;
  if (!Field(text, from, count, field)) return -1;
  std::int32_t value = 0;
  for (const char c : field) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::int32_t ParseHexColor(std::string_view text, std::size_t from) {
  const std::int32_t value = ParseHex(text, from, 6);
  if (value < 0) return -1;
  // "rrggbb" reads with red in the third byte: swap it into the low byte.
  return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

std::int32_t ParseHexByte(std::string_view text, std::size_t from) { return ParseHex(text, from, 2); }

std::int32_t ParseDecimal(std::string_view text, std::size_t from, std::size_t count) {
  std::string_view field;
  if (!Field(text, from, count, field)) return -1;
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i == field.size()) return -1;
  std::int64_t value = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return -1;
    value = value * 10 + (field[i] - '0');
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return -1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
    return -1;
  return static_cast<std::int32_t>(value);
}

std::string PadZeros(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.insert(0, width - result.size(), '0');
  return result;
}

std::size_t DecodeTag(std::string_view text, std::size_t index, Dialect dialect, TagState& state) {
  if (index >= text.size()) return 0;
  const std::size_t rest = text.size() - index;  // characters from the "^" on
  if (rest < 2) return rest;                     // "^" as the last character
  const char letter = text[index + 1];
  const std::size_t argument = index + 3;  // 1-based position of the first argument character
  auto hidden = [rest](std::size_t length) { return length < rest ? length : rest; };

  if (dialect == Dialect::Q3) {
    if (letter >= '0' && letter <= '9') state.color = Q3Palette[static_cast<std::size_t>(letter - '0')];
    return 2;
  }
  switch (letter) {
    case 'c': {
      const std::int32_t color = ParseHexColor(text, argument);
      state.color = color < 0 ? 0 : static_cast<Color>(color);
      return hidden(8);
    }
    case 'a': {
      const std::int32_t opacity = ParseHexByte(text, argument);
      state.opacity = opacity < 0 ? 255 : opacity;
      return hidden(4);
    }
    case 'f': state.flashSpeed = ParseDecimal(text, argument, 1); return hidden(3);
    case 'b': state.bold = true; break;
    case 'i': state.italic = true; break;
    case 'r': state.Reset(); break;
    case 'C': state.color = 0; break;
    case 'B': state.bold = false; break;
    case 'I': state.italic = false; break;
    case 'F': state.flashSpeed = -1; break;
    case 'A': state.opacity = 255; break;
    default: break;
  }
  return 2;
}

std::string StripTags(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  TagState ignored;
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] != '^') {
      result += text[p++];
    } else {
      p += DecodeTag(text, p, Dialect::Sam, ignored);
    }
  }
  return result;
}

}  // namespace vexlor
