/*
 * Answers two questions from constant tables: whether a character after "^" makes a colour code,
 * and which colour it gives. ColoursOf hands out a rule's row, and the other functions take that
 * row as their argument, so none of them depends on a particular game. IsColourCode decides what
 * counts as a code, and StripColourCodes relies on it to drop the codes. The tables live as long
 * as the program, so a row and the span inside it can be kept.
 */
#include "markup/engine_colours.h"

#include <array>

namespace vexlor {
namespace {

// The games keep their colours as four floats from 0 to 1; a channel drawn
// is the float times 255 cut to a whole number (0.5 draws as 127).
constexpr std::array<Color, 8> kQuake3Colours = {
    MakeColor(0, 0, 0),   MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
    MakeColor(0, 0, 255), MakeColor(0, 255, 255), MakeColor(255, 0, 255), MakeColor(255, 255, 255),
};

// Enemy Territory's table, ET: Legacy's alike: "^0" to "^O" (":" to "@"
// between "9" and "A").
constexpr std::array<Color, 32> kEtColours = {
    MakeColor(0, 0, 0),      MakeColor(255, 0, 0),     MakeColor(0, 255, 0),     MakeColor(255, 255, 0),
    MakeColor(0, 0, 255),    MakeColor(0, 255, 255),   MakeColor(255, 0, 255),   MakeColor(255, 255, 255),
    MakeColor(255, 127, 0),  MakeColor(127, 127, 127), MakeColor(191, 191, 191), MakeColor(191, 191, 191),
    MakeColor(0, 127, 0),    MakeColor(127, 127, 0),   MakeColor(0, 0, 127),     MakeColor(127, 0, 0),
    MakeColor(127, 63, 0),   MakeColor(255, 153, 25),  MakeColor(0, 127, 127),   MakeColor(127, 0, 127),
    MakeColor(0, 127, 255),  MakeColor(127, 0, 255),   MakeColor(51, 153, 204),  MakeColor(204, 255, 204),
    MakeColor(0, 102, 51),   MakeColor(255, 0, 51),    MakeColor(178, 25, 25),   MakeColor(153, 51, 0),
    MakeColor(204, 153, 51), MakeColor(153, 153, 51),  MakeColor(255, 255, 191), MakeColor(255, 255, 127),
};

// OpenJK: Quake III's eight, orange and grey.
constexpr std::array<Color, 10> kOpenJkColours = {
    MakeColor(0, 0, 0),     MakeColor(255, 0, 0),     MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
    MakeColor(0, 0, 255),   MakeColor(0, 255, 255),   MakeColor(255, 0, 255), MakeColor(255, 255, 255),
    MakeColor(255, 127, 0), MakeColor(127, 127, 127),
};

// Urban Terror's engine: Quake III's eight, a rust orange and a dark olive.
constexpr std::array<Color, 10> kUrbanTerrorColours = {
    MakeColor(0, 0, 0),     MakeColor(255, 0, 0),   MakeColor(0, 255, 0),   MakeColor(255, 255, 0),
    MakeColor(0, 0, 255),   MakeColor(0, 255, 255), MakeColor(255, 0, 255), MakeColor(255, 255, 255),
    MakeColor(224, 79, 33), MakeColor(73, 76, 48),
};

// OpenArena's engine: Quake III's eight and orange.
constexpr std::array<Color, 9> kOpenArenaColours = {
    MakeColor(0, 0, 0),     MakeColor(255, 0, 0),     MakeColor(0, 255, 0),
    MakeColor(255, 255, 0), MakeColor(0, 0, 255),     MakeColor(0, 255, 255),
    MakeColor(255, 0, 255), MakeColor(255, 255, 255), MakeColor(255, 109, 0),
};

// In the order of ColourRule.
constexpr std::array<EngineColours, 6> kRules = {{
    {ColourRule::AnyCharacter, CodeCharacters::Any, kQuake3Colours, 7, true},
    {ColourRule::AnyCharacterEt, CodeCharacters::Any, kEtColours, 31, false},
    {ColourRule::PrintableEt, CodeCharacters::VisibleOrHigh, kEtColours, 31, false},
    {ColourRule::Digits, CodeCharacters::Digits, kOpenJkColours, 15, false},
    {ColourRule::DigitsUrT, CodeCharacters::Digits, kUrbanTerrorColours, 15, false},
    {ColourRule::DigitsTo8, CodeCharacters::DigitsTo8, kOpenArenaColours, 15, false},
}};

}  // namespace

// The rule's number is the index, with no range check, so a new rule needs its row at the same
// position in kRules as in the enum.
const EngineColours& ColoursOf(ColourRule rule) { return kRules[static_cast<std::size_t>(rule)]; }

bool IsColourCode(const EngineColours& colours, char code) {
  // Stands before the switch so that it holds for every kind of rule, CodeCharacters::Any
  // included.
  if (code == '^' || code == '\0') return false;
  // Where char is signed, a byte such as 0xE9 would be negative and fail the comparison with 0x80.
  const unsigned char byte = static_cast<unsigned char>(code);
  switch (colours.codes) {
    case CodeCharacters::Any: return true;
    case CodeCharacters::VisibleOrHigh: return byte >= 0x80 || (byte > ' ' && byte < 0x7F);
    case CodeCharacters::Digits: return code >= '0' && code <= '9';
    case CodeCharacters::DigitsTo8: return code >= '0' && code <= '8';
  }
  return false;
}

Color CodeColour(const EngineColours& colours, char code) {
  // The mask folds characters beyond the table back into it: "9" with mask 7 gives 9 & 7 = 1, red,
  // and "a" with mask 31 gives 49 & 31 = 17. A character below "0" wraps around in the unsigned
  // subtraction, and the mask brings it back into range too.
  const std::size_t index = (static_cast<unsigned char>(code) - std::size_t{'0'}) & colours.indexMask;
  // Mask 15 lets indexes up to 15 through while those tables hold nine or ten colours; entry 0
  // stands in for the rest. Codes that IsColourCode takes stay inside their table.
  return index < colours.table.size() ? colours.table[index] : colours.table[0];
}

std::string StripColourCodes(std::string_view text, const EngineColours& colours) {
  // Without a 0 byte find gives npos, and substr then keeps the whole text.
  text = text.substr(0, text.find('\0'));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // In "^^1" the first "^" is kept, because "^" is no code character, and the second goes with
    // its digit, which leaves "^".
    if (text[i] == '^' && i + 1 < text.size() && IsColourCode(colours, text[i + 1])) {
      // Steps onto the code character; the loop's own increment then passes it.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace vexlor
