// How each Quake III engine game reads the "^" colour codes of a name: which
// character after a "^" makes a colour code, and the game's table of colours.
// One row per rule; the games' table (discovery) names the row of each game.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "markup/tags.h"

namespace vexlor {

// Which "^" sequences a game draws as colour codes, and in which colours.
enum class ColourRule {
  AnyCharacter,    // "^" and any character but "^", eight colours (Quake III 1.32, RtCW)
  AnyCharacterEt,  // the same, in Enemy Territory's 32 colours (ET 2.60b)
  PrintableEt,     // "^" and a visible character or a byte from 0x80 on but "^", ET's 32 colours (ET: Legacy)
  Digits,          // "^" and a digit 0 to 9, OpenJK's ten colours
  DigitsUrT,       // "^" and a digit 0 to 9, Urban Terror's ten colours
  DigitsTo8        // "^" and a digit 0 to 8, OpenArena's nine colours
};

// The characters that make a colour code after a "^" (never "^" itself nor
// a 0 byte).
enum class CodeCharacters {
  Any,            // every other byte
  VisibleOrHigh,  // "!" to "~" and every byte from 0x80 on
  Digits,         // "0" to "9"
  DigitsTo8,      // "0" to "8"
};

struct EngineColours {
  ColourRule rule;
  CodeCharacters codes;
  // The game's colour table, entry (character - '0') & indexMask.
  std::span<const Color> table;
  unsigned indexMask;
  // A server of the game passes a name on as Quake III 1.32's does
  // (Q3ServerName).
  bool quake3Server;
};

// The row of a rule.
const EngineColours& ColoursOf(ColourRule rule);

// Whether "^" followed by `code` is a colour code by these colours.
bool IsColourCode(const EngineColours& colours, char code);
// The colour of colour code character `code` (one IsColourCode takes).
Color CodeColour(const EngineColours& colours, char code);

// The text as the game draws it, without its colour codes: every "^" with
// a code character after it goes, every other character stays (a "^" before
// anything else, or at the end, included). The text ends at a 0 byte.
std::string StripColourCodes(std::string_view text, const EngineColours& colours);

}  // namespace vexlor
