#include "markup/tags.h"

#include <algorithm>
#include <limits>

#include "markup/engine_colours.h"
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

namespace {

// The games' chat text colour in Serious Sam: the light blue of the console
// lines at the top of the screen, where chat and messages about players show.
constexpr Color kSamChatColor = MakeColor(0x64, 0xB4, 0xFF);
constexpr Color kQ3White = MakeColor(255, 255, 255);
// The colour a chat message starts in: the game prints it after "^cFFFFFF".
constexpr Color kSamWhite = MakeColor(255, 255, 255);

const TagRules kDocumentSam{};
const TagRules kDocumentQ3{.dialect = Dialect::Q3, .nameSuffix = {}};
const TagRules kEngineSam{.dialect = Dialect::Sam,
                          .defaultColor = kSamChatColor,
                          .argumentsAsC = true,
                          .oddCaretStops = true,
                          .tabsHidden = true,
                          .flash = FlashCurve::Sine,
                          .endsAtZeroByte = true,
                          .nameSuffix = "^r"};
const TagRules kEngineSamTalk = [] {
  TagRules rules = kEngineSam;
  rules.startColor = kSamWhite;
  return rules;
}();
const TagRules kEngineQ3{.dialect = Dialect::Q3,
                         .defaultColor = kQ3White,
                         .q3Colours = &ColoursOf(ColourRule::AnyCharacter),
                         .q3OddCaretDrawn = true,
                         .endsAtZeroByte = true,
                         .nameSuffix = {},
                         .serverCleansName = true};

// Entry (code - '0') & 7 of the games' eight-colour table.
std::size_t Q3ColorIndex(char code) { return (static_cast<unsigned char>(code) - std::size_t{'0'}) & 7u; }

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What C's strtoul(field, ..., 16) returns for a short field, as 32 bits:
// leading blanks skipped, one optional sign, an optional "0x", then hex digits
// up to the first other character; a minus sign negates modulo 2^32.
std::uint32_t ReadAsStrtoul(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && IsCSpace(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  if (i + 2 < field.size() && field[i] == '0' && FoldAtoZ(field[i + 1]) == 'x' &&
      HexDigitValue(field[i + 2]) >= 0)
    i += 2;
  std::uint32_t value = 0;
  for (; i < field.size() && HexDigitValue(field[i]) >= 0; ++i)
    value = value * 16 + static_cast<std::uint32_t>(HexDigitValue(field[i]));
  return negative ? 0u - value : value;
}

// "rrggbb" read as a number (red in the third byte) turned into a Color.
Color SwapRedBlue(std::uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

DecodedTag DecodeQ3Code(std::string_view text, std::size_t index, const TagRules& rules, TagState& state) {
  const std::size_t rest = text.size() - index;
  const char code = rest < 2 ? '\0' : text[index + 1];
  const bool isCode = rules.q3Colours ? IsColourCode(*rules.q3Colours, code) : code >= '0' && code <= '9';
  if (isCode)
    state.color = rules.q3Colours ? CodeColour(*rules.q3Colours, code) : Q3Palette[std::size_t(code - '0')];
  if (rules.q3OddCaretDrawn) {
    // A "^" before a character that makes no code, before a 0 byte or at
    // the end is drawn.
    if (!isCode) return {0, AfterTag::DrawNext};
    return {2, AfterTag::Go};
  }
  return {rest < 2 ? rest : 2, AfterTag::Go};
}

}  // namespace

const TagRules& DocumentRules(Dialect dialect) { return dialect == Dialect::Q3 ? kDocumentQ3 : kDocumentSam; }
const TagRules& EngineRules(Dialect dialect) { return dialect == Dialect::Q3 ? kEngineQ3 : kEngineSam; }
const TagRules& EngineTalkRules() { return kEngineSamTalk; }

Color Q3EngineColor(char code) { return Q3Palette[Q3ColorIndex(code)]; }

DecodedTag DecodeTag(std::string_view text, std::size_t index, const TagRules& rules, TagState& state) {
  if (index >= text.size()) return {};
  if (rules.dialect == Dialect::Q3) return DecodeQ3Code(text, index, rules, state);
  const std::size_t rest = text.size() - index;  // characters from the "^" on
  const AfterTag odd = rules.oddCaretStops ? AfterTag::Stop : AfterTag::Go;
  if (rest < 2) return {rest, odd};  // "^" as the last character
  const char letter = text[index + 1];
  const std::size_t argument = index + 3;  // 1-based position of the first argument character
  // A tag whose argument runs past the end hides the rest; the games then
  // leave the state as it was.
  auto hidden = [rest](std::size_t length) { return length < rest ? length : rest; };
  auto field = [&](std::size_t length) { return text.substr(index + 2, length); };

  switch (letter) {
    case 'c':
      if (!rules.argumentsAsC) {
        const std::int32_t color = ParseHexColor(text, argument);
        state.color = color < 0 ? 0 : static_cast<Color>(color);
      } else if (rest >= 8) {
        state.color = SwapRedBlue(ReadAsStrtoul(field(6)) & 0xFFFFFF);
      }
      return {hidden(8)};
    case 'a':
      if (!rules.argumentsAsC) {
        const std::int32_t opacity = ParseHexByte(text, argument);
        state.opacity = opacity < 0 ? 255 : opacity;
      } else if (rest >= 4) {
        state.opacity = static_cast<int>(ReadAsStrtoul(field(2)) & 0xFF);
      }
      return {hidden(4)};
    case 'f':
      if (!rules.argumentsAsC) {
        state.flashSpeed = ParseDecimal(text, argument, 1);
      } else if (rest >= 3) {
        const int speed = static_cast<unsigned char>(text[index + 2]) - '0';
        state.flashSpeed = speed < 0 ? 0 : speed > 9 ? 9 : speed;
      }
      return {hidden(3)};
    case 'b': state.bold = true; break;
    case 'i': state.italic = true; break;
    case 'r':
      state.Reset();
      state.color = rules.defaultColor;
      break;
    case 'C': state.color = rules.defaultColor; break;
    case 'B': state.bold = false; break;
    case 'I': state.italic = false; break;
    case 'F': state.flashSpeed = -1; break;
    case 'A': state.opacity = 255; break;
    case 'o': break;  // the games' switch for decorated text, on by default
    case '^':
      if (rules.oddCaretStops) return {1, AfterTag::DrawNext};
      break;
    default:
      if (rules.oddCaretStops) return {rest, AfterTag::Stop};
      break;
  }
  return {2};
}

std::size_t DecodeTag(std::string_view text, std::size_t index, Dialect dialect, TagState& state) {
  return DecodeTag(text, index, DocumentRules(dialect), state).hidden;
}

std::string_view NameAsDrawn(std::string_view name, const TagRules& rules, std::string& buffer) {
  if (rules.endsAtZeroByte) name = name.substr(0, name.find('\0'));
  if (rules.serverCleansName) {
    buffer = Q3ServerName(name);
    return buffer;
  }
  if (rules.nameSuffix.empty()) return name;
  buffer.assign(name);
  buffer += rules.nameSuffix;
  return buffer;
}

std::string Q3ServerName(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  // The client leaves a value with these characters out of what it sends.
  if (name.find_first_of("\\;\"") != std::string_view::npos) name = {};
  constexpr std::size_t kLimit = 35;  // the server's name buffer less its closing 0
  std::string out;
  std::size_t visible = 0;
  int blanks = 0;
  auto arrived = [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80 ? '.' : c; };
  for (std::size_t i = 0; i < name.size();) {
    const char c = arrived(name[i++]);
    if (out.empty() && c == ' ') continue;
    if (c == '^') {
      if (i == name.size()) break;
      const char code = arrived(name[i]);
      if (Q3ColorIndex(code) == 0) {  // black
        ++i;
        continue;
      }
      if (out.size() + 2 > kLimit) break;
      out += c;
      out += code;
      ++i;
      continue;
    }
    if (c == ' ') {
      if (++blanks > 3) continue;
    } else {
      blanks = 0;
    }
    if (out.size() + 1 > kLimit) break;
    out += c;
    ++visible;
  }
  if (visible == 0) out = "UnnamedPlayer";
  return out;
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

std::size_t SamBoxLength(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::size_t length = 0;
  for (std::size_t p = 0; p < text.size();) {
    if (text[p] != '^' || p + 1 == text.size()) {
      ++length;
      ++p;
      continue;
    }
    const std::size_t rest = text.size() - p - 2;  // characters after the tag letter
    switch (text[p + 1]) {
      case 'c': p += 2 + std::min<std::size_t>(6, rest); break;
      case 'a':
      case 'f': p += 2 + std::min<std::size_t>(2, rest); break;
      case 'b':
      case 'i':
      case 'r':
      case 'o':
      case 'C':
      case 'A':
      case 'F':
      case 'B':
      case 'I': p += 2; break;
      case '^':
        ++length;
        p += 2;
        break;
      default:
        ++length;  // the "^" stays; the character after it is read on its own
        ++p;
        break;
    }
  }
  return length;
}

}  // namespace vexlor
